/*
 * Writes small records files into temporary directories, loads them and compares the resulting
 * types or the exact error text. The LoadFromFile tests name the file and the symbols themselves.
 * The fixture tests lay out a root directory and call LoadRecordCatalog, which has to choose
 * between docs/records.112 and records.112 and supply the symbols on its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "layout/load_catalog.h"
#include "layout/record_catalog.h"
#include "platform/tool_error.h"
#include "support/errors.h"
#include "support/platform_facts.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

using testing::TempDir;

using testing::ErrorOf;

// Gives an empty string when the load succeeds. Each call uses a new catalog, so no type carries
// over from one case to the next.
std::string LoadFailure(const std::string& path) {
  return ErrorOf([&] { TRecordCatalog(8).LoadFromFile(path, {"WINDOWS"}); });
}

// The limit of 1,048,576 characters is itself accepted. In the case of empty lines, 262,144 of
// them become 524,288 characters and the blanks with their added break another 524,288, exactly
// the limit; one more LF adds two characters and is refused. The long lines begin with "//", so
// the parser finds nothing in them to reject.
TEST(LoadFromFile, LimitsTheJoinedTextNotTheFile) {
  TempDir dir;
  const std::string path = dir.File("records.112");
  struct Case {
    std::string text;
    bool accepted;
  };
  // A line without its break still gains CR LF; every LF becomes CR LF.
  const Case cases[] = {
      {"//" + std::string(1048572, 'a'), true},   // 1,048,574 + 2
      {"//" + std::string(1048573, 'a'), false},  // 1,048,575 + 2
      {"//" + std::string(1048572, 'a') + "\r\n", true},
      {"//" + std::string(1048572, 'a') + "\n", true},
      // 786,430 bytes: 262,144 empty lines and one of 524,286 blanks.
      {std::string(262144, '\n') + std::string(524286, ' '), true},
      {std::string(262145, '\n') + std::string(524286, ' '), false},
  };
  for (const Case& c : cases) {
    testing::WriteFileText(path, c.text);
    EXPECT_EQ(LoadFailure(path), c.accepted ? "" : "records.112 is unexpectedly large.")
        << c.text.size();
  }
}

TEST(LoadFromFile, DecodesByteOrderMarksAndAllLineEnds) {
  TempDir dir;
  const std::string path = dir.File("records.112");
  // Holds for ASCII text only, since the high byte of each unit is written as zero.
  auto utf16 = [](const std::string& text, bool big_endian) {
    std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : text) {
      // The braces build the string from a list of characters, which keeps the zero byte; a C
      // string would end at it.
      bytes += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return bytes;
  };
  // Holds a lone CR, a lone LF, a CR LF and a last line without a break.
  const std::string text = "Type\rA = Byte;\nB = Word;\r\nC = Char;";
  for (const std::string& file :
       {text, "\xEF\xBB\xBF" + text, utf16(text, false), utf16(text, true)}) {
    testing::WriteFileText(path, file);
    TRecordCatalog catalog(8);
    catalog.LoadFromFile(path, {"WINDOWS"});
    EXPECT_EQ(catalog.DeclaredTypes().size(), 3u);
    EXPECT_EQ(catalog.FindType("C")->Leaves.at(0).Kind, lkChar);
  }
  testing::WriteFileText(path, "Type\rA = Byte;\n\nB = Integer;");
  EXPECT_EQ(LoadFailure(path), "records.112 line 4: unknown type Integer");
  testing::WriteFileText(path, "\xEF\xBB\xBFType\r\nA = Byte\r\nB = Word;");
  EXPECT_EQ(LoadFailure(path), "records.112 line 3: expected ;, found B");
}

TEST(LoadFromFile, PassesTheSymbolsToTheConditions) {
  TempDir dir;
  const std::string path = dir.File("records.112");
  // Byte takes 1 byte and Word 2, so the size of A tells which branch was kept.
  testing::WriteFileText(path, "Type {$IFDEF WINDOWS} A = Byte; {$ELSE} A = Word; {$ENDIF}");
  TRecordCatalog windows(8);
  windows.LoadFromFile(path, {"WINDOWS"});
  EXPECT_EQ(windows.FindType("A")->Size, 1);
  TRecordCatalog other(8);
  other.LoadFromFile(path, {"LINUX", "CPU64"});
  EXPECT_EQ(other.FindType("A")->Size, 2);
}

// The reason text comes from a helper because its wording depends on the system.
TEST(LoadFromFile, AMissingFileFailsWithThePlatformMessage) {
  TempDir dir;
  const std::string path = dir.File("absent.112");
  EXPECT_EQ(LoadFailure(path),
            "Unable to open file \"" + path + "\": " + testing::MissingFileText());
}

class LoadRecordCatalogTest : public ::testing::Test {
 protected:
  void Write(const std::string& relative, const std::string& text) {
    const std::filesystem::path path = dir_.Path() / relative;
    std::filesystem::create_directories(path.parent_path());
    testing::WriteFileText(path.string(), text);
  }
  std::string Root() const { return dir_.Path().string(); }
  // With any number of types but one it gives the count in parentheses, such as "(0)", which
  // cannot equal a type name.
  static std::string Only(const TRecordCatalog& catalog) {
    const auto declared = catalog.DeclaredTypes();
    return declared.size() == 1 ? declared[0]->Name : "(" + std::to_string(declared.size()) + ")";
  }

  TempDir dir_;
};

// The two files declare different names, so the name found tells which file was read.
TEST_F(LoadRecordCatalogTest, PrefersTheDocsDirectory) {
  Write("docs/records.112", "Type InDocs = Byte;");
  Write("records.112", "Type InRoot = Byte;");
  EXPECT_EQ(Only(*LoadRecordCatalog(Root())), "InDocs");
}

TEST_F(LoadRecordCatalogTest, FallsBackToRootWhenDocsHoldsNoSuchFile) {
  // The declaration counts only if LoadRecordCatalog defines WINDOWS; otherwise the catalog would
  // be empty and Only would give "(0)".
  Write("records.112", "Type {$IFDEF WINDOWS} InRoot = Byte; {$ENDIF}");
  EXPECT_EQ(Only(*LoadRecordCatalog(Root())), "InRoot");
  std::filesystem::create_directories(dir_.Path() / "docs" / "records.112");
  EXPECT_EQ(Only(*LoadRecordCatalog(Root())), "InRoot") << "a directory of that name is no file";
}

// With both places empty, the message names the second one tried.
TEST_F(LoadRecordCatalogTest, ReportsTheRootPlaceWhenNeitherExists) {
  const std::string path = (dir_.Path() / "records.112").string();
  EXPECT_EQ(ErrorOf([&] { LoadRecordCatalog(Root()); }),
            "Unable to open file \"" + path + "\": " + testing::MissingFileText());
}

TEST_F(LoadRecordCatalogTest, ParserFailuresPassThroughUnchanged) {
  Write("docs/records.112", "Unit records;");
  EXPECT_EQ(ErrorOf([&] { LoadRecordCatalog(Root()); }), "records.112 line 1: unexpected Unit");
  // Replaces the first text in the same file. This message carries no line number, unlike the one
  // before.
  Write("docs/records.112", "{$PACKRECORDS 4}");
  EXPECT_EQ(ErrorOf([&] { LoadRecordCatalog(Root()); }),
            "Only {$PACKRECORDS 1} layouts are supported.");
}

}  // namespace
}  // namespace corvane
