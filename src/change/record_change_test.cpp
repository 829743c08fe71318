/*
 * Checks the printed change between two record images, first on hand-built images of one small
 * packed record and then on random ones. The fixture parses its own type declaration, writes
 * values through ParseLeafValue and compares the printed lines with the expected ones. Every
 * change that its helper prints also goes through CheckPrintedChange, which must answer with an
 * empty text. The last test draws its types from an installed catalog as well, and builds its
 * images from one generator whose state runs on from round to round.
 */
#include "change/record_change.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "layout/leaf_fields.h"
#include "layout/leaf_value.h"
#include "layout/load_catalog.h"
#include "layout/record_catalog.h"
#include "platform/tool_error.h"
#include "support/change_check.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/installation_checks.h"
#include "support/parsed_records.h"
#include "support/record_bytes.h"

namespace corvane {
namespace {

using testing::Concatenate;
using testing::Lines;

// 32 bytes: Id 0 (Word), Flags 2 (set of 1..12, 4 bytes), Active 6,
// Name 7 (String[8]), UserPass 16 (String[6]), Res[1..2] 23, Owner.Name 25
// (String[4]), Owner.Reserved 30 (Word).
constexpr const char* kRecords =
    "Type\n"
    "  TOwner = Packed Record Name : String[4]; Reserved : Word; End;\n"
    "  TSample = Packed Record\n"
    "    Id : Word; Flags : Set of 1..12; Active : Boolean; Name : String[8];\n"
    "    UserPass : String[6]; Res : Array[1..2] of Byte; Owner : TOwner;\n"
    "  End;\n";

// Holds the parsed catalog and the sample type for one test. The value texts go in through the
// same leaf lookup and parser for each image, so a test names a path and not a byte offset, except
// where it means to touch a byte that no value shows.
class RecordChange : public ::testing::Test {
 protected:
  RecordChange() : catalog_(testing::ParseRecordsText(kRecords)), type_(*Sample()) {}

  const TRecordType* Sample() const { return catalog_->FindType("TSample"); }

  // One record with the given value texts, every other byte zero.
  Bytes Record(const std::vector<std::pair<std::string, std::string>>& values) const {
    // The zero fill gives leaves that a test does not name a defined value: an empty string, an
    // empty set or false. The appended-record test below relies on this.
    Bytes record(static_cast<std::size_t>(type_.Size), 0);
    for (const auto& [path, text] : values)
      ParseLeafValue(record, 0, RequireLeaf(type_, path), text);
    return record;
  }

  // The texts fit their capacities with room to spare in Name (five of eight characters), which
  // leaves stale bytes to play with, while the six characters of UserPass fill it.
  Bytes First() const {
    return Record({{"Id", "7"},
                   {"Flags", "1,3"},
                   {"Active", "true"},
                   {"Name", "alpha"},
                   {"UserPass", "s3cret"},
                   {"Owner.Name", "ann"}});
  }

  // The change as printed, checked independently of the printer as well.
  std::string Change(const Bytes& before, const Bytes& after) const {
    // The independent check is an EXPECT and not an ASSERT, so the text is still returned and the
    // caller's own comparison reports too.
    StringOutput out;
    PrintRecordChange(out, type_, before, after);
    EXPECT_EQ(testing::CheckPrintedChange(type_, before, after, out.Text()), "");
    return out.Text();
  }

  // Must stay declared before type_: members are initialized in declaration order, and Sample()
  // reads catalog_ to bind that reference.
  std::unique_ptr<TRecordCatalog> catalog_;
  const TRecordType& type_;
};

TEST_F(RecordChange, ChangedLeavesPrintTheirListValuesInRecordThenOffsetOrder) {
  Bytes before = Concatenate({First(), First()});
  Bytes after = before;
  // Offset 32 is the start of record 1, as one record takes 32 bytes. The edits are made in
  // neither record nor offset order, so the order of the expected lines can only come from the
  // printer. The carriage return is written and printed as the four characters \x0D, which keeps a
  // value on its line.
  ParseLeafValue(after, 32, RequireLeaf(type_, "Name"), "beta\\x0D");
  ParseLeafValue(after, 0, RequireLeaf(type_, "Owner.Name"), "bob");
  ParseLeafValue(after, 0, RequireLeaf(type_, "Flags"), "");
  ParseLeafValue(after, 0, RequireLeaf(type_, "Id"), "65535");
  EXPECT_EQ(Change(before, after),
            Lines({"RecordsBefore=2", "RecordsAfter=2", "Before.0.Id=7", "After.0.Id=65535",
                   "Before.0.Flags=1,3", "After.0.Flags=", "Before.0.Owner.Name=ann",
                   "After.0.Owner.Name=bob", "Before.1.Name=alpha", "After.1.Name=beta\\x0D",
                   "HiddenBytesChanged=0", "ChangedFields=4"}));
}

TEST_F(RecordChange, EqualImagesPrintNoLeaf) {
  EXPECT_EQ(Change(First(), First()), Lines({"RecordsBefore=1", "RecordsAfter=1",
                                             "HiddenBytesChanged=0", "ChangedFields=0"}));
  // Two empty images are valid input: the four count lines are still printed, all zero.
  EXPECT_EQ(Change({}, {}), Lines({"RecordsBefore=0", "RecordsAfter=0", "HiddenBytesChanged=0",
                                   "ChangedFields=0"}));
}

TEST_F(RecordChange, ACredentialThatChangesShowsNoValue) {
  Bytes after = First();
  // The password shrinks from six characters to three, yet the hidden count stays 0, because all
  // bytes of a reported leaf count as covered by its line.
  ParseLeafValue(after, 0, RequireLeaf(type_, "UserPass"), "n3w");
  const std::string text = Change(First(), after);
  EXPECT_EQ(text, Lines({"RecordsBefore=1", "RecordsAfter=1", "SecretChanged.0.UserPass=true",
                         "HiddenBytesChanged=0", "ChangedFields=1"}));
  // Searched for on their own, so the rule that neither the old nor the new text appears stays
  // checked even if the expected lines above are changed.
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  EXPECT_EQ(text.find("n3w"), std::string::npos);
}

// Reserved filler, stale bytes behind a string's length and set bits
// outside the range change no value text: they are counted, not shown.
TEST_F(RecordChange, BytesNoValueShowsAreCountedAsHidden) {
  Bytes after = First();
  after[23] = 1;       // Res[1]
  after[24] = 2;       // Res[2]
  after[31] = 9;       // Owner.Reserved, high byte
  after[7 + 8] = 'z';  // behind Name's five characters
  // Or-ed in, because this byte also holds members 1 and 3; assigning it would drop them and turn
  // a hidden change into a shown one. The six edits hit six different bytes, hence the count of 6.
  after[2] |= 1;       // bit 0 of Flags, outside 1..12
  after[5] = 0x80;     // bit 31 of Flags
  EXPECT_EQ(Change(First(), after), Lines({"RecordsBefore=1", "RecordsAfter=1",
                                           "HiddenBytesChanged=6", "ChangedFields=0"}));
}

TEST_F(RecordChange, AnAppendedRecordShowsWholeAndARemovedOneGoesWhole) {
  const Bytes one = First();
  // Record 0 is the same in both images and prints nothing. Record 1 sets only Id and Name.
  const Bytes two = Concatenate({First(), Record({{"Id", "8"}, {"Name", "new"}})});
  // A leaf of an appended record is reported even when it is zero or empty, since there is no old
  // value to equal. The empty UserPass is reported as a secret for the same reason.
  const std::vector<std::string> appended = {"After.1.Id=8",
                                             "After.1.Flags=",
                                             "After.1.Active=false",
                                             "After.1.Name=new",
                                             "SecretChanged.1.UserPass=true",
                                             "After.1.Owner.Name="};
  // The six reported leaves take 2 + 4 + 1 + 9 + 7 + 5 = 28 of the record's 32 bytes, where a
  // string counts its length byte.
  std::vector<std::string> expected = {"RecordsBefore=1", "RecordsAfter=2"};
  expected.insert(expected.end(), appended.begin(), appended.end());
  // Res[1..2] and Owner.Reserved: four bytes that came into being unseen.
  expected.insert(expected.end(), {"HiddenBytesChanged=4", "ChangedFields=6"});
  EXPECT_EQ(testing::SplitLines(Change(one, two)), expected);

  // The same pair the other way round. The line ends are part of the searched text, so it also
  // proves that nothing about record 0 stands between the counts and Before.1.Id.
  const std::string removed = Change(two, one);
  EXPECT_NE(removed.find("RecordsBefore=2\r\nRecordsAfter=1\r\nBefore.1.Id=8\r\n"),
            std::string::npos)
      << removed;
  EXPECT_NE(removed.find("Before.1.Name=new\r\nSecretChanged.1.UserPass=true\r\n"),
            std::string::npos)
      << removed;
}

TEST_F(RecordChange, BytesAfterTheLastWholeRecordAreHidden) {
  Bytes before = First();
  Bytes after = First();
  // The images are now 35 and 34 bytes long, which is one whole record each. Byte 32 holds 1 in
  // both and does not count.
  before.insert(before.end(), {1, 2, 3});
  after.insert(after.end(), {1, 9});
  // 9 against 2, and the 3 that only `before` reaches.
  EXPECT_EQ(Change(before, after), Lines({"RecordsBefore=1", "RecordsAfter=1",
                                          "HiddenBytesChanged=2", "ChangedFields=0"}));
}

TEST_F(RecordChange, AValueListCannotPrintEndsTheChangeWithListsMessage) {
  Bytes after = First();
  after[7] = 9;  // Name's length above its capacity of 8
  // PrintRecordChange is called directly here, because the exception would destroy the output
  // inside Change and with it the lines already printed.
  StringOutput out;
  try {
    PrintRecordChange(out, type_, First(), after);
    ADD_FAILURE() << "printed " << out.Text();
  } catch (const ToolError& e) {
    EXPECT_STREQ(e.what(), "Invalid Pascal short-string length in Name.");
  }
  // Id, Flags and Active lie before Name and are unchanged, so only the two record counts were out
  // when the exception came.
  EXPECT_EQ(out.Text(), Lines({"RecordsBefore=1", "RecordsAfter=1"}));
}

// Random image pairs of every catalogued A49 record type and of the sample:
// the printed leaves and the hidden count cover exactly the changed bytes,
// and every printed value is list's and writes back its bytes.
class RandomImages {
 public:
  explicit RandomImages(std::uint32_t seed) : random_(seed) {}

  // Gives a number from 0 to n - 1. For n = 0 it gives 0 and draws nothing, which avoids a
  // division by zero.
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : random_() % n; }

  // Random bytes, with every string length kept within its capacity so
  // that the values print.
  Bytes Records(const TRecordType& type, std::size_t count) {
    Bytes image(count * static_cast<std::size_t>(type.Size));
    // About three bytes in four stay zero, so images are sparse and hold short or empty strings as
    // well as filled ones.
    for (std::uint8_t& byte : image)
      byte = static_cast<std::uint8_t>(Below(4) == 0 ? random_() : 0);
    for (std::size_t r = 0; r < count; ++r) FixLengths(type, image, r);
    return image;
  }

  void FixLengths(const TRecordType& type, Bytes& image, std::size_t record) {
    // A string leaf's offset is that of its length byte. The remainder brings that byte into
    // 0..Capacity: with a capacity of 8, a random 200 becomes 200 % 9 = 2.
    for (const TLeaf& leaf : type.Leaves) {
      if (leaf.Kind != lkString) continue;
      std::uint8_t& length = image[record * static_cast<std::size_t>(type.Size) +
                                   static_cast<std::size_t>(leaf.Offset)];
      length = static_cast<std::uint8_t>(length % (leaf.Capacity + 1));
    }
  }

  // `before` with a few bytes changed, records appended or dropped, and now
  // and then a partial record at the end.
  Bytes Mutated(const TRecordType& type, const Bytes& before) {
    const auto size = static_cast<std::size_t>(type.Size);
    Bytes after = before;
    const std::size_t edits = Below(6);
    // An empty image has no byte to edit, and indexing it would be out of range.
    for (std::size_t i = 0; i < edits && !after.empty(); ++i) {
      after[Below(after.size())] = static_cast<std::uint8_t>(random_());
    }
    // An edit may have hit a length byte, which would make the printer throw. Records appended
    // below arrive from Records with their lengths already in range.
    for (std::size_t r = 0; r < after.size() / size; ++r) FixLengths(type, after, r);
    switch (Below(5)) {
      case 0: {
        const Bytes more = Records(type, 1 + Below(2));
        after.insert(after.end(), more.begin(), more.end());
        break;
      }
      case 1:
        // The smaller of the two sizes is dropped, so removing two records from an image of one
        // empties it instead of wrapping the unsigned size.
        after.resize(after.size() - std::min(after.size(), size * (1 + Below(2))));
        break;
      case 2:
        // Adds fewer bytes than one record to a whole number of records, so the tail stays partial
        // and its unfixed length bytes are never formatted.
        after.resize(after.size() + Below(size), static_cast<std::uint8_t>(random_()));
        break;
      default:
        break;
    }
    return after;
  }

 private:
  std::mt19937 random_;
};

TEST(RecordChangeProperty, PrintedLeavesAndHiddenBytesCoverExactlyTheChangedBytes) {
  testing::Installation install;
  // Both catalogs must outlive the loop, since types keeps plain pointers to what they returned.
  const std::unique_ptr<TRecordCatalog> a49 = LoadRecordCatalog(install.Root());
  const std::unique_ptr<TRecordCatalog> sample = testing::ParseRecordsText(kRecords);
  std::vector<const TRecordType*> types = {sample->FindType("TSample")};
  for (const char* name :
       {"RecConfig", "ServerInfoRecord", "RecEvent", "RecArchive", "RecSecurity", "RecMessageBase",
        "RecGroup", "RecProtocol", "RecEchoMailNode", "RecQwkNetwork", "RecHistory"}) {
    types.push_back(a49->FindType(name));
    ASSERT_NE(types.back(), nullptr) << name;
  }
  RandomImages random(20261219);
  int shown = 0;
  // The twelve types take turns, so each gets 50 of the 600 rounds.
  for (int round = 0; round < 600; ++round) {
    const TRecordType& type = *types[static_cast<std::size_t>(round) % types.size()];
    const Bytes before = random.Records(type, random.Below(4));
    // One round in eight compares two unrelated images; the others start from a copy, so that most
    // bytes agree and single changes stand out.
    const Bytes after =
        random.Below(8) == 0 ? random.Records(type, random.Below(4)) : random.Mutated(type, before);
    StringOutput out;
    PrintRecordChange(out, type, before, after);
    ASSERT_EQ(testing::CheckPrintedChange(type, before, after, out.Text()), "")
        << type.Name << " round " << round << ":\n"
        << out.Text();
    // Adds at most one per round. The search text ends in a dot, so the RecordsAfter= line, which
    // is always there, does not match; nor does a round that only removes records or changes
    // secrets count.
    shown += out.Text().find("After.") != std::string::npos;
  }
  // The rounds reach real changes, not only equal images.
  EXPECT_GT(shown, 200);
}

}  // namespace
}  // namespace corvane
