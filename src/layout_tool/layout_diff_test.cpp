/*
 * Runs the layout tool's --diff command on the reference records files of several releases and on
 * small files written for one case, and checks output, error text and status. RunDiff calls the
 * tool's entry function within the test process, while the last test starts the built program. The
 * expected status is 0 for no difference, 1 for some and 2 for a refusal. Line checks go through
 * Lines for the whole output or HasLine for one line, and Summary builds the closing line from its
 * counts.
 */
#include "layout_tool/layout_diff.h"

#include <gtest/gtest.h>

#include <sstream>

#include "layout/record_catalog.h"
#include "layout_tool/layout_tool.h"
#include "support/command.h"
#include "support/installation_checks.h"
#include "support/mutated_records.h"
#include "support/platform_facts.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

using testing::Lines;

// The offsets expected below are those of these files in the source tree, so editing a reference
// file changes what the tests must expect.
std::string Reference(const std::string& release) {
  return testing::SourceTreePath("qualification/" + release + "/records.112");
}

// Puts --diff before the operands, so callers pass just the files and type names, or too few of
// them to provoke the usage error.
testing::CommandResult RunDiff(const Arguments& operands) {
  Arguments args{"--diff"};
  args.insert(args.end(), operands.begin(), operands.end());
  return testing::RunEntry(
      [&](Output& out, Output& err) { return RunLayoutTool(args, {}, out, err); });
}

// The added line break in front lets the first line match too, and the breaks on both sides rule
// out a match on part of a longer line.
bool HasLine(const testing::CommandResult& result, const std::string& line) {
  return ("\r\n" + result.out).find("\r\n" + line + "\r\n") != std::string::npos;
}

// Arguments follow the order of the printed items; the last four default to 0 because most cases
// don't touch them.
std::string Summary(std::int64_t types, std::int64_t types_removed, std::int64_t types_added,
                    std::int64_t types_resized, std::int64_t removed, std::int64_t added,
                    std::int64_t moved, std::int64_t resized = 0, std::int64_t kind = 0,
                    std::int64_t capacity = 0, std::int64_t setrange = 0) {
  std::ostringstream line;
  line << "Summary=types " << types << ",types-removed " << types_removed << ",types-added "
       << types_added << ",types-resized " << types_resized << ",fields-removed " << removed
       << ",fields-added " << added << ",fields-moved " << moved << ",fields-resized " << resized
       << ",fields-kind " << kind << ",fields-capacity " << capacity << ",fields-setrange "
       << setrange;
  return line.str();
}

// Loads with the same symbol as the command, so that conditional declarations give the same number
// of types.
std::size_t DeclaredTypeCount(const std::string& path) {
  TRecordCatalog catalog(8);
  catalog.LoadFromFile(path, {"WINDOWS"});
  return catalog.DeclaredTypes().size();
}

TEST(LayoutDiff, AFileAgainstItselfPrintsOnlyTheSummaryAndExitsZero) {
  for (const std::string release : {"A44", "A49"}) {
    const auto result = RunDiff({Reference(release), Reference(release)});
    EXPECT_EQ(result.status, 0) << release;
    EXPECT_EQ(result.err, "");
    // Counted from the file instead of written down, so the test holds for whatever number of
    // types a release declares.
    const auto types = static_cast<std::int64_t>(DeclaredTypeCount(Reference(release)));
    EXPECT_EQ(result.out, Lines({Summary(types, 0, 0, 0, 0, 0, 0)})) << release;
  }
}

TEST(LayoutDiff, TheConfigurationRecordGrowsAndItsProfileFieldsMoveFromA46ToA47) {
  const auto result = RunDiff({Reference("A46"), Reference("A47"), "RecConfig"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = testing::SplitLines(result.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front(), "Type.RecConfig=resized,5282,8192");
  // Pairing goes by path, so a new name at the same place isn't seen as a rename: ScriptPath is
  // removed at 422 and Python2Lib added there. Likewise AttachPath is added at 908, the offset
  // OutboundPath has left.
  for (const std::string line : {
           "Field.RecConfig.UnsecurePath=moved,4646,746",
           "Field.RecConfig.OutboundPath=moved,908,827",
           "Field.RecConfig.Python2Lib=added,422,81,string,80",
           "Field.RecConfig.AttachPath=added,908,81,string,80",
           "Field.RecConfig.ScriptPath=removed,422,81,string,80",
           "Field.RecConfig.SysopName=moved,1020,1051",
       }) {
    EXPECT_TRUE(HasLine(result, line)) << line;
  }
  // Fields that stay where they were print nothing.
  EXPECT_EQ(result.out.find("Field.RecConfig.DataPath="), std::string::npos);
  // Checks just the start of the summary, the part that follows from naming one type which both
  // files declare.
  EXPECT_TRUE(
      lines.back().starts_with("Summary=types 1,types-removed 0,types-added 0,"
                               "types-resized 1,"));
}

TEST(LayoutDiff, A48ToA49AddsTheCodePageFieldsAndTheArchiveType) {
  const auto result = RunDiff({Reference("A48"), Reference("A49")});
  EXPECT_EQ(result.status, 1);
  // OSType goes in at offset 0, which pushes Active to 1 and makes RecArchive one byte longer.
  // LocalCodePage takes over the byte at 1247 that was Res[38], so RecConfig needs no extra room.
  for (const std::string line : {
           "Type.RecArchive=resized,280,281",
           "Field.RecArchive.OSType=added,0,1,unsigned",
           "Field.RecArchive.Active=moved,0,1",
           "Field.RecConfig.LocalCodePage=added,1247,1,unsigned",
           "Field.RecConfig.Res[38]=removed,1247,1,unsigned",
           "Type.TCodePage=added,1",
       }) {
    EXPECT_TRUE(HasLine(result, line)) << line;
  }
  // The configuration record keeps its size and its profile fields.
  EXPECT_EQ(result.out.find("Type.RecConfig="), std::string::npos);
  for (const char* field : {"SystemPath", "DataPath", "UnsecurePath", "SysopName", "AttachPath"}) {
    // The equals sign ends the name, so a longer field name with the same beginning can't match.
    EXPECT_EQ(result.out.find(std::string("Field.RecConfig.") + field + "="), std::string::npos);
  }
}

// Lines are ordered by type name, then by path with indexes compared as
// numbers, so Res[9] comes before Res[10] and a script can merge two runs.
TEST(LayoutDiff, FactsComeInTypeThenPathOrder) {
  const auto result = RunDiff({Reference("A48"), Reference("A49")});
  const std::vector<std::string> lines = testing::SplitLines(result.out);
  // Gives the index of the first equal line. A line that isn't there fails the test at once and
  // returns the line count, so the lambda still has a value to compare.
  const auto position = [&](const std::string& line) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == line) return i;
    }
    ADD_FAILURE() << "no line " << line;
    return lines.size();
  };
  // A type's own line comes before the lines of its fields.
  EXPECT_LT(position("Type.RecArchive=resized,280,281"),
            position("Field.RecArchive.Active=moved,0,1"));
  EXPECT_LT(position("Field.RecArchive.View=moved,199,200"),
            position("Field.RecConfig.AskCodePage=added,2007,1,unsigned"));
  // Plain text order would put Res[10] first, since 1 sorts before 9.
  EXPECT_LT(position("Field.RecConfig.Logging.Res[9]=removed,4584,1,unsigned"),
            position("Field.RecConfig.Logging.Res[10]=removed,4585,1,unsigned"));
  EXPECT_TRUE(lines.back().starts_with("Summary="));
}

// A one-byte Gap before SysopName shifts what follows, and the reserved bytes at the end give one
// up, so there is one field added and one removed.
TEST(LayoutDiff, ASingleFieldMovedIsNamedWithWhatFollowsIt) {
  testing::TempDir dir;
  const std::string moved = dir.File("moved.112");
  testing::WriteFileText(moved, testing::A49WithSysopNameMoved());
  const auto result = RunDiff({Reference("A49"), moved});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(HasLine(result, "Field.RecConfig.SysopName=moved,1051,1052"));
  EXPECT_TRUE(HasLine(result, "Field.RecConfig.Gap=added,1051,1,unsigned"));
  EXPECT_TRUE(HasLine(result, "Field.RecConfig.Reserved[3257]=removed,8191,1,unsigned"));
  // BBSLocation lies at 1020, before the gap, and must not be reported.
  EXPECT_FALSE(HasLine(result, "Field.RecConfig.BBSLocation=moved,1020,1021"));

  // Every leaf from SysopName on moves by one byte; the record keeps its size.
  TRecordCatalog reference(8);
  reference.LoadFromFile(Reference("A49"), {"WINDOWS"});
  std::int64_t later = 0;
  for (const TLeaf& leaf : reference.FindType("RecConfig")->Leaves) later += leaf.Offset >= 1051;
  const auto types = static_cast<std::int64_t>(reference.DeclaredTypes().size());
  // The leaf at 8191 is among those counted in later but is removed, not moved, hence later - 1.
  EXPECT_EQ(testing::SplitLines(result.out).back(), Summary(types, 0, 0, 0, 1, 1, later - 1));
}

TEST(LayoutDiff, TypeArgumentsChooseTheTypesInNameOrderEachOnce) {
  testing::TempDir dir;
  const std::string wide = dir.File("wide.112");
  testing::WriteFileText(wide, testing::A49WithWideSslPort());
  // The two files differ in ServerInfoRecord, which isn't named here, so the status is 0 although
  // the files aren't equal.
  const auto same = RunDiff({Reference("A49"), wide, "RecEvent", "recarchive"});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, Lines({Summary(2, 0, 0, 0, 0, 0, 0)}));

  // The same type is named twice in different case and yet counts once, which makes two types with
  // RecEvent. The output uses the declared spelling, not the one typed.
  const auto changed =
      RunDiff({Reference("A49"), wide, "serverinforecord", "RecEvent", "ServerInfoRecord"});
  EXPECT_EQ(changed.status, 1);
  // SSLPort grows from 2 to 4 bytes, so what follows it moves by 2 and the reserved array loses
  // its last two elements. The record's size stays the same, so no Type line appears. Three key
  // and certificate fields and nine reserved bytes make the 12 moves.
  EXPECT_EQ(changed.out, Lines({"Field.ServerInfoRecord.CertFile=moved,180,182",
                                "Field.ServerInfoRecord.KeyFile=moved,261,263",
                                "Field.ServerInfoRecord.KeyPass=moved,342,344",
                                "Field.ServerInfoRecord.Reserved[1]=moved,373,375",
                                "Field.ServerInfoRecord.Reserved[2]=moved,374,376",
                                "Field.ServerInfoRecord.Reserved[3]=moved,375,377",
                                "Field.ServerInfoRecord.Reserved[4]=moved,376,378",
                                "Field.ServerInfoRecord.Reserved[5]=moved,377,379",
                                "Field.ServerInfoRecord.Reserved[6]=moved,378,380",
                                "Field.ServerInfoRecord.Reserved[7]=moved,379,381",
                                "Field.ServerInfoRecord.Reserved[8]=moved,380,382",
                                "Field.ServerInfoRecord.Reserved[9]=moved,381,383",
                                "Field.ServerInfoRecord.Reserved[10]=removed,382,1,unsigned",
                                "Field.ServerInfoRecord.Reserved[11]=removed,383,1,unsigned",
                                "Field.ServerInfoRecord.SSLPort=resized,2,4",
                                Summary(2, 0, 0, 0, 2, 0, 12, 1)}));
}

TEST(LayoutDiff, EveryKindOfChangeHasItsOwnLine) {
  testing::TempDir dir;
  const std::string old_path = dir.File("old.112");
  const std::string new_path = dir.File("new.112");
  // The old layout is Name at 0 with 11 bytes, Flag at 11, Days at 12 with 4, Zone at 16 with 2
  // and UserPW at 18 with 5, 23 bytes in all.
  testing::WriteFileText(old_path,
                         "Type\r\n"
                         "  Gone = Byte;\r\n"
                         "  RecA = Packed Record\r\n"
                         "    Name: String[10]; Flag: Byte; Days: Set of 0..31;\r\n"
                         "    Zone: SmallInt; UserPW: String[4];\r\n"
                         "  End;\r\n");
  // Name now takes 9 bytes, so Flag, Days and Zone each start 2 bytes earlier. The two strings of
  // 5 bytes at 16 and 21 bring the size to 26. RECA still pairs with RecA, because case is
  // ignored.
  testing::WriteFileText(new_path,
                         "Type\r\n"
                         "  RECA = Packed Record\r\n"
                         "    Name: String[8]; Flag: Boolean; Days: Set of 1..31;\r\n"
                         "    Zone: Word; Secret: String[4]; SysPass: String[4];\r\n"
                         "  End;\r\n"
                         "  Fresh = Word;\r\n");
  const auto result = RunDiff({old_path, new_path});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  // Days gives a setrange line but no resized one, since both ranges take 4 bytes. The secret mark
  // shows on SysPass and UserPW but not on the field called Secret.
  EXPECT_EQ(result.out, Lines({
                            "Type.Fresh=added,2",
                            "Type.Gone=removed,1",
                            "Type.RECA=resized,23,26",
                            "Field.RECA.Days=moved,12,10",
                            "Field.RECA.Days=setrange,0-31,1-31",
                            "Field.RECA.Flag=moved,11,9",
                            "Field.RECA.Flag=kind,unsigned,boolean",
                            "Field.RECA.Name=resized,11,9",
                            "Field.RECA.Name=capacity,10,8",
                            "Field.RECA.Secret=added,16,5,string,4",
                            "Field.RECA.SysPass=added,21,5,string,4,secret",
                            "Field.RECA.UserPW=removed,18,5,string,4,secret",
                            "Field.RECA.Zone=moved,16,14",
                            "Field.RECA.Zone=kind,signed,unsigned",
                            Summary(3, 1, 1, 1, 1, 2, 3, 1, 2, 1, 1),
                        }));
}

TEST(LayoutDiff, RefusesWithOneErrorLineAndStatusTwo) {
  testing::TempDir dir;
  const std::string broken = dir.File("broken.112");
  testing::WriteFileText(broken, "Type\r\n  A = Packed Record\r\n  B: Integer;\r\n  End;\r\n");
  const std::string missing = dir.File("absent.112");
  const std::string a48 = Reference("A48");
  const std::string a49 = Reference("A49");
  struct Case {
    Arguments operands;
    std::string message;
  };
  const std::string usage =
      "Use corvane-layout FILE [TYPE ...], corvane-layout --diff OLD NEW [TYPE ...] or "
      "corvane-layout --qualify ROOT.";
  // A known name beside an unknown one doesn't help: the whole request is refused. Word is refused
  // as well, because neither file declares it itself. The broken and the missing file are tried on
  // both sides, as either load can fail.
  const Case cases[] = {
      {{}, usage},
      {{a49}, usage},
      {{a48, a49, "RecConfig", "NoSuchType"}, a48 + " and " + a49 + " declare no type NoSuchType."},
      {{a48, a49, "Word"}, a48 + " and " + a49 + " declare no type Word."},
      {{a49, broken}, "records.112 line 3: unknown type Integer"},
      {{broken, a49}, "records.112 line 3: unknown type Integer"},
      {{missing, a49}, "Unable to open file \"" + missing + "\": " + testing::MissingFileText()},
      {{a49, missing}, "Unable to open file \"" + missing + "\": " + testing::MissingFileText()},
  };
  for (const Case& c : cases) {
    const auto result = RunDiff(c.operands);
    EXPECT_EQ(result.status, 2) << c.message;
    // An empty output shows that the refusal came before the first fact was printed.
    EXPECT_EQ(result.out, "") << c.message;
    EXPECT_EQ(result.err, "corvane-layout: " + c.message + "\r\n");
  }
}

// Covers what the in-process tests can't: that the program passes its arguments on and hands the
// status back as its exit code. Naming one type keeps the expected output short.
TEST(LayoutDiff, TheProgramExitsWithTheDiffStatus) {
  const auto same = testing::RunChild("corvane-layout",
                                      {"--diff", Reference("A49"), Reference("A49"), "RecEvent"});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, Lines({Summary(1, 0, 0, 0, 0, 0, 0)}));
  EXPECT_EQ(same.err, "");
  const auto differ = testing::RunChild(
      "corvane-layout", {"--diff", Reference("A48"), Reference("A49"), "RecArchive"});
  EXPECT_EQ(differ.status, 1);
  EXPECT_TRUE(differ.out.starts_with("Type.RecArchive=resized,280,281\r\n"));
  EXPECT_EQ(differ.err, "");
}

}  // namespace
}  // namespace corvane
