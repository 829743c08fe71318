/*
 * Checks the layout output at three levels: the text of one field line, the block-wise type
 * printer against those lines, and the whole tool, both in this process and as a child process.
 * The second level leans on the first, as its expected text is built with SchemaFieldLine. The
 * tool tests share a fixture that writes a small records file into a temporary directory and
 * captures status, output and error text.
 */
#include "layout_tool/layout_tool.h"

#include <gtest/gtest.h>

#include "layout/layout_lines.h"
#include "support/command.h"
#include "support/parsed_records.h"
#include "support/platform_facts.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

using testing::Lines;
using testing::TempDir;

// The trailing arguments default to 0, so kinds that print no capacity or range leave them out; a
// set passes capacity 0 to reach its bounds.
TLeaf Leaf(std::string path, std::int32_t offset, std::int32_t size, std::int32_t kind,
           std::int32_t capacity = 0, std::int32_t low = 0, std::int32_t high = 0) {
  TLeaf leaf;
  leaf.Path = std::move(path);
  leaf.Offset = offset;
  leaf.Size = size;
  leaf.Kind = kind;
  leaf.Capacity = capacity;
  leaf.SetLow = low;
  leaf.SetHigh = high;
  return leaf;
}

TEST(SchemaFieldLine, PrintsPlaceKindAndTheExtrasOfEachKind) {
  // A string adds its capacity and a set its bounds. The secret mark follows the name and not the
  // kind: SysopPW is a string, Node[2].UserPass an unsigned. An empty path stands for a type that
  // is itself one leaf, and its line keeps the dot.
  const std::pair<TLeaf, std::string> cases[] = {
      {Leaf("SysopPW", 40, 21, lkString, 20), "Field.SysopPW=40,21,string,20,secret"},
      {Leaf("Access", 61, 32, lkSet, 0, 0, 255), "Field.Access=61,32,set,0-255"},
      {Leaf("Days", 0, 4, lkSet, 0, 1, 7), "Field.Days=0,4,set,1-7"},
      {Leaf("Port", 75, 2, lkUnsigned), "Field.Port=75,2,unsigned"},
      {Leaf("Zone", 3, 2, lkSigned), "Field.Zone=3,2,signed"},
      {Leaf("Active", 0, 1, lkBoolean), "Field.Active=0,1,boolean"},
      {Leaf("Flags[3]", 9, 1, lkChar), "Field.Flags[3]=9,1,char"},
      {Leaf("Next", 8, 8, lkPointer), "Field.Next=8,8,pointer"},
      {Leaf("Node[2].UserPass", 100, 8, lkUnsigned),
       "Field.Node[2].UserPass=100,8,unsigned,secret"},
      {Leaf("", 0, 2, lkUnsigned), "Field.=0,2,unsigned"},
  };
  for (const auto& [leaf, line] : cases) EXPECT_EQ(SchemaFieldLine(leaf), line);
}

// The schema printer walks a type as declared, reuses the tail of the line
// before and gathers the lines in blocks; it must print exactly the field
// line of every made leaf. The type crosses many blocks, alternates tails
// (credentials among them) and holds a line longer than a block.
TEST(PrintTypeLayout, PrintsTheFieldLineOfEveryMadeLeaf) {
  // The 300 entries give the bulk of the text, the name beginning with 5000 letters L makes the
  // over-long line, and the array from -2 brings in negative indexes.
  const std::string text =
      "Type TEntry = record Id: Word; SysPass: Word; Code: String[3]; Seen: array[0..2] of Byte "
      "end;\n  T = packed record Entries: array[1..300] of TEntry; " +
      std::string(5000, 'L') +
      "Pw: Byte; Flags: set of 1..40; Tail: array[-2..2] of LongInt end;\n";
  // One catalog makes the leaves; the printer gets the other's type as declared.
  const auto made = testing::ParseRecordsText(text);
  const auto declared = testing::ParseRecordsText(text);
  std::string expected =
      "Type=T\r\nRecordBytes=" + std::to_string(made->FindType("T")->Size) + "\r\n";
  for (const TLeaf& leaf : made->FindType("T")->Leaves) expected += SchemaFieldLine(leaf) + "\r\n";
  StringOutput out;
  PrintTypeLayout(out, "T", *declared->ShareType("T"));
  // These two checks guard the test itself: if the text became short or lost its secret lines, the
  // comparison below would still pass but prove less.
  EXPECT_GT(expected.size(), 40000u);
  EXPECT_NE(expected.find(",secret\r\n"), std::string::npos);
  EXPECT_EQ(out.Text(), expected);
}

class LayoutToolTest : public ::testing::Test {
 protected:
  LayoutToolTest() : path_(dir_.File("records.112")) {
    // The first declaration gives the name Byte to a Word, so the tests also see a declared type
    // take over a built-in name, with 2 bytes instead of 1.
    testing::WriteFileText(path_,
                           "Type\r\n"
                           "  Byte = Word;\r\n"
                           "  TName = String[8];\r\n"
                           "  RecUser = Packed Record\r\n"
                           "    Name: TName; Password: String[4];\r\n"
                           "    Next: ^RecUser;\r\n"
                           "  End;\r\n"
                           "  Flags = Set of 0..9;\r\n");
  }

  // Passes no command layouts, which is enough here because printing and comparing do not read
  // them.
  testing::CommandResult Run(Arguments args) {
    StringOutput out;
    StringOutput err;
    testing::CommandResult result;
    result.status = RunLayoutTool(args, {}, out, err);
    result.out = out.Text();
    result.err = err.Text();
    return result;
  }

  static const std::string& RecUserLines() {
    // Packed fields follow each other without gaps: Name is a length byte and 8 characters, so it
    // ends at 9; Password takes 5 and ends at 14; the 8-byte pointer ends at 22, the record size.
    static const std::string lines =
        Lines({"Type=RecUser", "RecordBytes=22", "Field.Name=0,9,string,8",
               "Field.Password=9,5,string,4,secret", "Field.Next=14,8,pointer"});
    return lines;
  }

  // Must stay declared before path_, whose initializer asks dir_ for a file name.
  TempDir dir_;
  std::string path_;
};

TEST_F(LayoutToolTest, PrintsEveryDeclaredTypeInDeclarationOrder) {
  const auto result = Run({path_});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, Lines({"Type=Byte", "RecordBytes=2", "Field.=0,2,unsigned", "Type=TName",
                               "RecordBytes=9", "Field.=0,9,string,8"}) +
                            RecUserLines() +
                            Lines({"Type=Flags", "RecordBytes=4", "Field.=0,4,set,0-9"}));
}

TEST_F(LayoutToolTest, PrintsTheNamedTypesInTheOrderNamed) {
  // Names match without regard to case, and naming Flags twice prints it twice, since ChosenTypes
  // keeps the order and the duplicates.
  const auto result = Run({path_, "flags", "RECUSER", "Flags"});
  EXPECT_EQ(result.status, 0);
  const std::string flags = Lines({"Type=Flags", "RecordBytes=4", "Field.=0,4,set,0-9"});
  EXPECT_EQ(result.out, flags + RecUserLines() + flags);
}

TEST_F(LayoutToolTest, RefusesWithOneErrorLineAndStatusTwo) {
  testing::WriteFileText(dir_.File("broken.112"), "Type\r\n  A = Integer;\r\n");
  const std::string missing = dir_.File("absent.112");
  struct Case {
    Arguments args;
    std::string message;
  };
  // RecUser is valid in the second case, yet the output must stay empty, which proves that names
  // are resolved before printing starts. The parse error says records.112 although the file is
  // called broken.112.
  const Case cases[] = {
      {{"--diff", path_},
       "Use corvane-layout FILE [TYPE ...], corvane-layout --diff OLD NEW [TYPE ...] or "
       "corvane-layout --qualify ROOT."},
      {{path_, "RecUser", "Missing"}, path_ + " declares no type Missing."},
      {{path_, "Word"}, path_ + " declares no type Word."},  // built-ins are not the file's
      {{dir_.File("broken.112")}, "records.112 line 2: unknown type Integer"},
      {{missing}, "Unable to open file \"" + missing + "\": " + testing::MissingFileText()},
  };
  for (const Case& c : cases) {
    const auto result = Run(c.args);
    EXPECT_EQ(result.status, 2) << c.message;
    EXPECT_EQ(result.out, "") << c.message;
    EXPECT_EQ(result.err, "corvane-layout: " + c.message + "\r\n");
  }
}

TEST_F(LayoutToolTest, TheProgramWritesTheSameBytes) {
  // A child process also covers main and its stream setup, so the CR LF line ends must pass
  // through the real standard output unchanged.
  const auto ok = testing::RunChild("corvane-layout", {path_, "RecUser"});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, RecUserLines());
  EXPECT_EQ(ok.err, "");

  const auto refused = testing::RunChild("corvane-layout", {path_, "Nope"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "corvane-layout: " + path_ + " declares no type Nope.\r\n");
}

}  // namespace
}  // namespace corvane
