/*
 * Checks which leaves a listing chooses and what text it writes for them. The selection tests
 * parse a small record type and compare the paths or the refusal that come back. The printing
 * tests build zero-filled images by hand, set single bytes at known offsets and collect the lines
 * in a RecordingOutput, which can also drop all but the tail of a large listing.
 */
#include "layout/record_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/command.h"
#include "support/errors.h"
#include "support/installation.h"
#include "support/parsed_records.h"
#include "support/record_bytes.h"

namespace corvane {
namespace {

using testing::ErrorOf;
using testing::Lines;

// Credentials, reserved filler and a pointer beside ordinary leaves.
const char* const kRecords =
    "Type RecMixed = record\n"
    "  Name: String[5];\n"
    "  Next: Pointer;\n"
    "  Res: Byte;\n"
    "  SysopPW: String[4];\n"
    "  Info: record unused: Byte; Flag: Boolean end;\n"
    "  Codes: Array[1..2] of Char;\n"
    "end;\n";

// Parses kRecords anew for each test; the catalog member owns the type that Type() refers to, so
// the reference is good for the length of the test.
class ListedLeavesTest : public ::testing::Test {
 protected:
  ListedLeavesTest() : catalog_(testing::ParseRecordsText(kRecords)) {}

  std::vector<std::string> Paths(const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const TLeaf& leaf : ListedLeaves(Type(), names)) paths.push_back(leaf.Path);
    return paths;
  }
  const TRecordType& Type() const { return *catalog_->FindType("RecMixed"); }

  std::unique_ptr<TRecordCatalog> catalog_;
};

// Four leaves drop out: Next as a pointer, Res and Info.unused as reserved filler, and SysopPW as
// a credential.
TEST_F(ListedLeavesTest, ByDefaultHidesCredentialsReservedLeavesAndPointers) {
  EXPECT_EQ(Paths({}), (std::vector<std::string>{"Name", "Info.Flag", "Codes[1]", "Codes[2]"}));
}

TEST_F(ListedLeavesTest, NamesSelectLeavesInLayoutOrderOnceEach) {
  // The request runs backwards and names Name twice, yet the result follows the declaration, and
  // the paths carry its spelling instead of the request's.
  EXPECT_EQ(Paths({"codes[2]", "info.UNUSED", "res", "NAME", "Name"}),
            (std::vector<std::string>{"Name", "Res", "Info.unused", "Codes[2]"}));
}

// The first bad name decides the message: SysopPW before Bogus reports the credential, the reverse
// order the unknown field. Codes is refused because an array has leaves for its elements but none
// for itself.
TEST_F(ListedLeavesTest, EveryNameIsCheckedInTheOrderGiven) {
  const struct {
    std::vector<std::string> names;
    const char* message;
  } cases[] = {
      {{"Name", "sysoppw"}, "SysopPW is a credential and is never printed."},
      {{"SysopPW", "Bogus"}, "SysopPW is a credential and is never printed."},
      {{"Bogus", "SysopPW"}, "Unknown field Bogus in RecMixed."},
      {{"Codes"}, "Unknown field Codes in RecMixed."},
      {{"next"}, "next is not stored in the file."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { ListedLeaves(Type(), c.names); }), c.message) << c.names.back();
  }
}

// Keeps the text, or only its total and its tail, and the largest single
// write.
class RecordingOutput : public Output {
 public:
  static constexpr std::size_t kTail = 64;

  void Write(std::string_view bytes) override {
    largest_write_ = std::max(largest_write_, bytes.size());
    total_ += bytes.size();
    text_.append(bytes);
    // The total is counted before this trim, so dropping the front of the text does not disturb
    // it.
    if (!keep_text_ && text_.size() > kTail) text_.erase(0, text_.size() - kTail);
  }
  bool keep_text_ = true;
  std::size_t largest_write_ = 0;
  std::size_t total_ = 0;
  std::string text_;
};

TEST(PrintRecordValues, PrintsEveryLeafOfEveryRecordAsValueText) {
  const std::unique_ptr<TRecordCatalog> catalog = testing::ParseRecordsText(kRecords);
  const TRecordType& type = *catalog->FindType("RecMixed");
  ASSERT_EQ(type.Size, 24);
  // Zero filling gives record 1 its two \x00 codes without setting them.
  Bytes image(2 * 24, 0);
  // The C++ literal is the five characters ab\xc. The backslash itself prints as \x5C and xc
  // follows as plain text, so the output cannot be mistaken for an escape in the data.
  testing::PutString(image, 0, 5, "ab\\xc");
  image[21] = 1;    // Info.Flag
  image[22] = 'x';  // Codes[1]
  image[23] = 9;    // Codes[2]
  testing::PutString(image, 24, 5, "\r\n");
  // A Boolean byte that is neither 0 nor 1 prints as its number instead of true.
  image[24 + 21] = 2;
  RecordingOutput out;
  PrintRecordValues(out, image, type.Size, ListedLeaves(type, {}));
  EXPECT_EQ(out.text_,
            Lines({"0.Name=ab\\x5Cxc", "0.Info.Flag=true", "0.Codes[1]=x", "0.Codes[2]=\\x09",
                   "1.Name=\\x0D\\x0A", "1.Info.Flag=2", "1.Codes[1]=\\x00", "1.Codes[2]=\\x00"}));
}

TEST(PrintRecordValues, AFailureKeepsTheLinesAlreadyWritten) {
  const std::unique_ptr<TRecordCatalog> catalog = testing::ParseRecordsText(kRecords);
  const TRecordType& type = *catalog->FindType("RecMixed");
  Bytes image(3 * 24, 0);
  // The length byte says 6 where String[5] allows 5. Record 0 is all zeros and prints both lines
  // before record 1 fails at its first leaf.
  image[24] = 6;  // record 1: a Name longer than its capacity
  RecordingOutput out;
  EXPECT_EQ(ErrorOf([&] {
              PrintRecordValues(out, image, type.Size,
                                ListedLeaves(type, std::vector<std::string>{"Name", "Info.Flag"}));
            }),
            "Invalid Pascal short-string length in Name.");
  EXPECT_EQ(out.text_, Lines({"0.Name=", "0.Info.Flag=false"}));
}

TEST(PrintRecordValues, StreamsALargeFileLineByLine) {
  // 16 MiB of 111-byte group records: each line reaches the sink on its own.
  const Bytes text = testing::SourceFile("qualification/A49/records.112");
  const std::unique_ptr<TRecordCatalog> catalog =
      testing::ParseRecordsText(std::string(text.begin(), text.end()));
  const TRecordType& type = *catalog->FindType("RecGroup");
  ASSERT_EQ(type.Size, 111);
  // This gives 151146 whole records, so the last index, 151145, has six digits.
  const std::size_t records = (std::size_t{16} << 20) / 111;
  Bytes image(records * 111, 0);
  testing::PutString(image, (records - 1) * 111, 30, "Last group");
  RecordingOutput out;
  out.keep_text_ = false;
  PrintRecordValues(out, image, type.Size, ListedLeaves(type, std::vector<std::string>{"Name"}));
  EXPECT_TRUE(out.text_.ends_with("\r\n" + std::to_string(records - 1) + ".Name=Last group\r\n"))
      << out.text_;
  // The longest line, 151145.Name=Last group with CR LF, is 24 bytes; a larger write would mean
  // that lines were gathered before being written.
  EXPECT_LE(out.largest_write_, RecordingOutput::kTail);
  // "N.Name=" and CR LF per record, plus the one name.
  std::size_t expected = 0;
  // The 8 is the six characters of .Name= plus CR LF; the 10 added below is the length of Last
  // group.
  for (std::size_t i = 0; i < records; ++i) expected += std::to_string(i).size() + 8;
  EXPECT_EQ(out.total_, expected + 10);
}

}  // namespace
}  // namespace corvane
