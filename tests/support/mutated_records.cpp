/*
 * Derives altered records texts from the A49 reference by exact text replacement. Each mutation
 * starts from a fresh reading of the file and goes through ReplacedOnce; two of them chain a
 * second replacement to keep a dependent size in step.
 */
#include "support/mutated_records.h"

#include <stdexcept>

#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace corvane::testing {

std::string ReferenceRecordsText(const std::string& release) {
  return ReadFileTextForTest(SourceTreePath("qualification/" + release + "/records.112"));
}

std::string ReplacedOnce(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  // Searching again from at + 1, not from the end of the match, also catches overlapping
  // occurrences: "aa" in "aaa" is refused.
  if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) {
    throw std::invalid_argument("not exactly one occurrence of " + from);
  }
  return text.substr(0, at) + to + text.substr(at + from.size());
}

namespace {

std::string A49() { return ReferenceRecordsText("A49"); }

}  // namespace

std::string A49WithSysopNameMoved() {
  const std::string gap =
      ReplacedOnce(A49(), "    SysopName     : TUserName;",
                   "    Gap           : Byte;\r\n    SysopName     : TUserName;");
  // The Gap byte takes the used part from 4935 to 4936 bytes, so the constant has to follow.
  return ReplacedOnce(gap, "CfgUsedBytes   = 4935;", "CfgUsedBytes   = 4936;");
}

std::string A49WithLongerConfig() {
  return ReplacedOnce(A49(), "CfgRecordSize  = $2000;", "CfgRecordSize  = $2001;");
}

std::string A49WithWideSslPort() {
  const std::string wide =
      ReplacedOnce(A49(), "    SSLPort      : Word;", "    SSLPort      : LongWord;");
  // LongWord takes 4 bytes where Word takes 2, so the filler drops from 11 bytes to 9 and the
  // record keeps its size.
  return ReplacedOnce(wide, "Reserved     : Array[1..11] of Byte;        // ofs 373",
                      "Reserved     : Array[1..9] of Byte;");
}

std::string A49WithArchiveDescriptionRenamed() {
  return ReplacedOnce(A49(), "    Description  : String[30];                  // ofs 2",
                      "    Summary      : String[30];");
}

std::string A49WithUnstorableSecurity() {
  return ReplacedOnce(A49(), "  RecSecurity = Packed Record\r\n",
                      "  RecSecurity = Packed Record\r\n    Notes        : AnsiString;\r\n");
}

}  // namespace corvane::testing
