/*
 * Writes a Pascal records file as text. RecordsText starts with Header, appends numbered blocks
 * that cycle through FileAreas, NetNodes, Events and MessageAreas until the next would not fit,
 * then pads with comment lines and closes with a footer. Each block is built in a Text of its own,
 * so one that is too long is dropped whole. In a block the Const section comes before the Type
 * section that uses its names, and the varying sizes come from the block number and a Numbers
 * seeded with it.
 */
#include "bench/records_text.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace corvane::bench {
namespace {

// The same text on every run, so that figures of two runs compare.
class Numbers {
 public:
  // The multiplication spreads consecutive block numbers over the 32-bit range, so neighbouring
  // blocks do not start from neighbouring states.
  explicit Numbers(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
  // Gives 0 to bound - 1; the bound must be positive. Every call advances the state, so adding,
  // removing or reordering draws changes the later figures of the block.
  int Below(int bound) {
    state_ = state_ * 1664525u + 1013904223u;
    // The lowest 8 bits are dropped because, in a generator that wraps at a power of two, the low
    // bits repeat with short periods.
    return static_cast<int>((state_ >> 8) % static_cast<std::uint32_t>(bound));
  }

 private:
  std::uint32_t state_;
};

class Text {
 public:
  // One line with its CR LF.
  Text& operator<<(std::string_view line) {
    text_.append(line);
    text_.append("\r\n");
    return *this;
  }
  // Hands out the buffer itself, so that RecordsText and Pad can append text that already carries
  // its line ends.
  std::string& Get() { return text_; }

 private:
  std::string text_;
};

std::string N(long long value) { return std::to_string(value); }

// "Msg0012": the subsystem word and the block number, which keeps every
// name of the file unique.
std::string Tag(const char* word, int block) {
  // Four digits are a minimum, not a limit: block 12345 gives "Msg12345". The buffer holds any
  // 32-bit int.
  char number[16];
  std::snprintf(number, sizeof number, "%04d", block);
  return std::string(word) + number;
}

// A field line with its name padded as a developer would align it.
std::string Field(std::string_view names, std::string_view type, std::string_view comment = {}) {
  std::string line = "    " + std::string(names);
  // Pads only, since a resize of a longer line would cut it. "ListLevel, DlLevel, UlLevel" already
  // passes column 21, so its colon follows at once. The comment column at 52 works the same way.
  if (line.size() < 21) line.resize(21, ' ');
  line += ": " + std::string(type) + ";";
  if (!comment.empty()) {
    if (line.size() < 52) line.resize(52, ' ');
    line += comment;
  }
  return line;
}

// Both texts land inside one brace comment that closes on the fourth line, so neither may contain
// a closing brace.
void Banner(Text& t, const std::string& file, const std::string& what) {
  t << "{ ------------------------------------------------------------------------";
  t << "  " + file + " -- " + what;
  t << "  Records are packed; strings are short strings with a length byte.";
  t << "  ------------------------------------------------------------------------ }";
  t << "";
}

// Expects an open Type section and the constants of CommonConsts under the same tag, because the
// set and string types below refer to them by name.
void CommonTypes(Text& t, const std::string& tag, Numbers& n) {
  t << "  T" + tag + "Level    = 0.." + N(100 + n.Below(156)) + ";";
  t << "  T" + tag + "Zone     = -12 * 60..14 * 60;        // minutes from UTC";
  t << "  T" + tag + "Count    = 0..99999999;";
  t << "  T" + tag + "Bytes    = 0..$FFFFFFFFFF;";
  // The upper bound is 20 to 31, so this set has no member above 31, while MaxNodes is at least 32
  // and the Nodes set always has one. Each block thus covers both set sizes that the PACKSET note
  // in Header tells apart.
  t << "  T" + tag + "Flags    = Set of 1.." + N(20 + n.Below(12)) + ";";
  t << "  T" + tag + "Nodes    = Set of 1.." + tag + "MaxNodes;";
  t << "  T" + tag + "Minute   = 0..24 * 60 - 1;";
  t << "  T" + tag + "Name     = String[" + tag + "NameLen];";
  t << "  T" + tag + "Path     = String[" + tag + "PathLen];";
  t << "  T" + tag + "Addr     = Packed Record           // zone:net/node.point";
  t << "    Zone, Net, Node, Point : Word;";
  t << "  End;";
  t << "";
}

// Several values are written as expressions, so a reader has to evaluate them before it can size a
// type. PathLen, for one, comes to 80, 120 or 160, within the 255 characters of a short string.
void CommonConsts(Text& t, const std::string& tag, int block, Numbers& n) {
  t << "Const";
  t << "  " + tag + "NameLen  = " + N(25 + n.Below(4) * 5) + ";";
  t << "  " + tag + "PathLen  = 2 * " + N(40 + n.Below(3) * 20) + ";";
  t << "  " + tag + "MaxAkas  = " + N(2 + n.Below(5)) + ";";
  t << "  " + tag + "MaxNodes = " + N(32 + n.Below(200)) + ";";
  // Lies between (128 - 15) div 2 = 56 and 191 div 2 = 95, so the Res array is never empty.
  t << "  " + tag + "ResBytes = (" + N(128 + n.Below(64)) + " - " + N(block % 16) + ") div 2;";
  t << "  " + tag + "Version  = $0100 + " + N(block % 256) + ";";
  t << "  " + tag + "Title    = 'Block " + N(block) + "';           // text, not a size";
  t << "  " + tag + "Default  : Word = " + N(block % 1000) + ";";
  // The shift is 1 to 30, which keeps the result within a signed 32-bit integer: block 29 gives 1
  // shl 30 - 1 = 1073741823.
  t << "  " + tag + "Mask     = 1 shl " + N(1 + block % 30) + " - 1;";
  t << "";
}

void MessageAreas(Text& t, int block, Numbers& n) {
  const std::string tag = Tag("Msg", block);
  Banner(t, tag + ".DAT", "message areas of conference " + N(block) + ", one per area.");
  CommonConsts(t, tag, block, n);
  t << "Type";
  CommonTypes(t, tag, n);
  t << "  Rec" + tag + " = Packed Record";
  t << Field("Index", "Word");
  t << Field("Name", "T" + tag + "Name");
  t << Field("QwkName", "String[13]");
  t << Field("EchoTag", "String[40]");
  t << Field("Path", "T" + tag + "Path");
  t << Field("BaseType", "Byte", "// 0 local, 1 echo, 2 net, 3 news");
  t << Field("ReadLevel, PostLevel", "T" + tag + "Level");
  t << Field("Flags", "T" + tag + "Flags");
  t << Field("Nodes", "T" + tag + "Nodes");
  t << Field("TimeZone", "T" + tag + "Zone");
  t << Field("Akas", "Array[1.." + tag + "MaxAkas] of T" + tag + "Addr");
  t << Field("Access", "Array[1..4] of String[30]");
  t << Field("Colors", "Array[0..1, 0..7] of Byte");
  t << "    Stats              : Packed Record";
  t << "      Posts, Reads     : LongWord;";
  t << "      Stored           : T" + tag + "Bytes;";
  t << "      LastPost         : LongInt;";
  t << "    End;";
  // The branches differ by 40 bytes, so the record's size depends on which is taken. The units
  // from WritePascalUnits define WINDOWS and take the first, and the size check holds only if the
  // reader does too.
  t << "  {$IFDEF WINDOWS}";
  t << Field("Editor", "String[160]");
  t << "  {$ELSE}";
  t << Field("Editor", "String[120]");
  t << "  {$ENDIF}";
  t << Field("Active", "Boolean");
  t << Field("Created", "Int64");
  t << Field("MaxMsgs, MaxAge", "System.Word");
  t << Field("Sponsor", "String[30]");
  t << Field("SysopPW", "String[20]", "(* asked by the message editor *)");
  t << Field("Res", "Array[1.." + tag + "ResBytes] of Byte");
  t << "  End;";
  t << "";
}

void FileAreas(Text& t, int block, Numbers& n) {
  const std::string tag = Tag("Fil", block);
  Banner(t, tag + ".DAT", "file areas of library " + N(block) + ", one per area.");
  CommonConsts(t, tag, block, n);
  t << "Type";
  CommonTypes(t, tag, n);
  // CommonTypes ends with a blank line and opens no new section, so this declaration still belongs
  // to the Type section above.
  t << "  T" + tag + "Credits  = 0..99999999;";
  t << "";
  t << "  Rec" + tag + " = Packed Record";
  t << Field("Index", "Word");
  t << Field("Name", "T" + tag + "Name");
  t << Field("Path", "T" + tag + "Path");
  t << Field("ListFile", "String[80]");
  t << Field("Echo", "Char", "// file echo group letter");
  t << Field("ListLevel, DlLevel, UlLevel", "T" + tag + "Level");
  t << Field("Flags", "T" + tag + "Flags");
  t << Field("Cost", "T" + tag + "Credits");
  t << Field("Uploads, Downloads", "LongWord");
  t << Field("Stored", "T" + tag + "Bytes");
  // Three dimensions make 2 * 3 * 2 = 12 bytes. The declaration already reaches past column 52, so
  // its comment follows the semicolon directly.
  t << Field("Grid", "Array[1..2, 1..3, 0..1] of Byte", "{ sort keys by view }");
  t << Field("Password", "String[15]");
  t << Field("Free", "Boolean");
  t << Field("Res", "Array[1.." + tag + "ResBytes] of Byte");
  t << "  End;";
  t << "";
}

void NetNodes(Text& t, int block, Numbers& n) {
  const std::string tag = Tag("Net", block);
  Banner(t, tag + ".DAT", "network nodes of zone " + N(block) + ", one per node.");
  CommonConsts(t, tag, block, n);
  t << "Type";
  CommonTypes(t, tag, n);
  t << "  T" + tag + "Days     = Set of 0..6;            // 0 is Sunday";
  t << "  T" + tag + "Hours    = Packed Record";
  t << "    Start, Stop : T" + tag + "Minute;";
  t << "  End;";
  t << "";
  t << "  Rec" + tag + " = Packed Record";
  t << Field("Address", "T" + tag + "Addr");
  t << Field("Akas", "Array[1.." + tag + "MaxAkas] of T" + tag + "Addr");
  t << Field("SystemName", "T" + tag + "Name");
  t << Field("Host", "String[60]");
  t << Field("IPv4", "String[15]");
  t << Field("IPv6", "String[39]");
  t << Field("Port", "Word");
  t << Field("Days", "T" + tag + "Days");
  t << Field("Hours", "Array[0..6] of T" + tag + "Hours");
  t << Field("Inbound, Outbound", "T" + tag + "Path");
  t << Field("Compression", "Byte", "// archive.dat record of the packer");
  t << Field("SessionPass", "String[8]");
  t << Field("Polled", "Int64");
  t << Field("Res", "Array[1.." + tag + "ResBytes] of Byte");
  t << "  End;";
  t << "";
  // Live state of a node: pointers, never stored in a DAT file.
  t << "  P" + tag + "Live  = ^Rec" + tag + "Live;";
  // The pointer type above names this record before it is declared, which Pascal allows within one
  // Type section; keep the two together. Without Packed, its alignment comes from the PACKRECORDS
  // line in Header.
  t << "  Rec" + tag + "Live = Record";
  t << Field("Caption", "AnsiString");
  t << Field("Data", "Pointer");
  t << Field("Next", "P" + tag + "Live");
  t << "  End;";
  t << "";
}

void Events(Text& t, int block, Numbers& n) {
  const std::string tag = Tag("Evt", block);
  Banner(t, tag + ".DAT", "scheduled events of node group " + N(block) + ".");
  CommonConsts(t, tag, block, n);
  t << "Type";
  CommonTypes(t, tag, n);
  // One byte plus a length byte and 60 characters make 62 bytes, so the three Warnings of a record
  // take 186.
  t << "  T" + tag + "Warning  = Packed Record";
  t << "    Minutes : Byte;";
  t << "    Text    : String[60];";
  t << "  End;";
  t << "";
  t << "  Rec" + tag + " = Packed Record";
  t << Field("Uid", "LongWord");
  t << Field("Active", "Boolean");
  t << Field("Name", "String[60]");
  t << Field("Kind", "Byte", "// 0 shell, 1 semaphore, 2 mail poll");
  t << Field("Shell", "String[160]");
  t << Field("Days", "Set of 0..6");
  t << Field("StartAt", "T" + tag + "Minute");
  t << Field("Options", "LongWord");
  t << Field("Nodes", "T" + tag + "Nodes");
  t << Field("Warnings", "Array[1..3] of T" + tag + "Warning");
  t << Field("LastRun", "Int64");
  t << Field("Offset", "ShortInt");
  t << Field("Res", "Array[1.." + tag + "ResBytes] of Byte");
  t << "  End;";
  t << "";
}

void Header(Text& t) {
  t << "{ ==========================================================================";
  t << "  DEVELOPER RECORDS -- layouts of the data files of a large installation.";
  t << "";
  t << "  Every record on disk is packed: no alignment, no padding. Strings are";
  t << "  short strings: one length byte, then the characters. Fields named Res";
  t << "  are filler for later releases.";
  t << "  ========================================================================== }";
  t << "";
  t << "{$IFDEF FPC}";
  t << "  {$PACKSET DEFAULT}   // a set with no member above 31 takes 4 bytes, others 32";
  t << "{$ENDIF}";
  t << "{$PACKRECORDS 1}";
  t << "";
  // WritePascalUnits does not define this symbol, so its units skip RecTrace; the lines make a
  // reader pass over an inactive branch.
  t << "{$IFDEF VELKOR_DEBUG}";
  t << "Type";
  t << "  RecTrace = Packed Record";
  t << "    Stamp : Int64;";
  t << "    Text  : String[200];";
  t << "  End;";
  t << "{$ENDIF}";
  t << "";
}

// Comment lines that bring the text up to `limit`.
void Pad(std::string& text, std::size_t limit) {
  // The shortest line is 4 characters, "//" with CR LF, so a gap of 1 to 3 stays open and the text
  // ends that much short of the limit.
  while (limit >= text.size() + 4) {
    std::size_t room = limit - text.size();
    std::size_t line = room < 80 ? room : 80;
    // Leaves no remainder that is too small for a line of its own. With 82 characters of room, a
    // line of 80 would leave 2, so this one takes 76 and the next takes 6.
    if (room - line > 0 && room - line < 4) line -= 4;
    text += "//" + std::string(line - 4, '.') + "\r\n";
  }
}

}  // namespace

std::string RecordsText(std::size_t limit) {
  Text t;
  Header(t);
  const std::string footer = "{ End of the developer records. }\r\n";
  for (int block = 1;; ++block) {
    // A fresh generator for each block makes its figures independent of the blocks before it, so a
    // larger limit keeps the same blocks and adds more.
    Numbers n(static_cast<std::uint32_t>(block));
    Text next;
    switch (block % 4) {
      case 0:
        MessageAreas(next, block, n);
        break;
      case 1:
        FileAreas(next, block, n);
        break;
      case 2:
        NetNodes(next, block, n);
        break;
      default:
        Events(next, block, n);
        break;
    }
    // Counts the footer in advance, and stops at the first block that does not fit even if a
    // shorter kind would follow.
    if (t.Get().size() + next.Get().size() + footer.size() > limit) break;
    t.Get() += next.Get();
  }
  // The subtraction is unsigned, so the limit must be at least the footer's length; it must also
  // hold the header, which is written without a check.
  Pad(t.Get(), limit - footer.size());
  t.Get() += footer;
  return t.Get();
}

}  // namespace corvane::bench
