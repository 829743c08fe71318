#include "layout/layout_lines.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>

#include "layout/leaf_fields.h"
#include "layout/leaf_walk.h"

namespace corvane {

namespace {

// The most characters WritePlace writes: four numbers of up to eleven
// characters, the longest kind word, the separators and ",secret".
constexpr std::size_t kPlaceMost = 4 * 11 + 8 + 5 + 7;

// The field lines are written into plain character blocks: a schema prints
// one per leaf, and appending each piece to a std::string, with its checks
// of capacity, cost more than the walk that finds the leaves.
char* WriteText(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

char* WriteNumber(char* at, std::int32_t value) {
  return std::to_chars(at, at + 11, value).ptr;  // "-2147483648" at most
}

// The place after its offset: size, kind and what the kind adds.
char* WritePlaceTail(char* at, const TLeaf& leaf, bool credential) {
  at = WriteNumber(at, leaf.Size);
  *at++ = ',';
  at = WriteText(at, KindWord(leaf.Kind));
  if (leaf.Kind == lkString) {
    *at++ = ',';
    at = WriteNumber(at, leaf.Capacity);
  }
  if (leaf.Kind == lkSet) {
    *at++ = ',';
    at = WriteNumber(at, leaf.SetLow);
    *at++ = '-';
    at = WriteNumber(at, leaf.SetHigh);
  }
  if (credential) at = WriteText(at, ",secret");
  return at;
}

char* WritePlace(char* at, const TLeaf& leaf, bool credential) {
  at = WriteNumber(at, leaf.Offset);
  *at++ = ',';
  return WritePlaceTail(at, leaf, credential);
}

// The tail of the last field line, its CR LF included, kept for the next:
// the elements of an array differ only in their paths and offsets, so the
// rest of their lines is written once for all of them.
class LineTail {
 public:
  std::string_view Of(const TLeaf& leaf, bool credential) {
    if (size_ == 0 || leaf.Size != leaf_.Size || leaf.Kind != leaf_.Kind ||
        leaf.Capacity != leaf_.Capacity || leaf.SetLow != leaf_.SetLow ||
        leaf.SetHigh != leaf_.SetHigh || credential != credential_) {
      leaf_.Size = leaf.Size;
      leaf_.Kind = leaf.Kind;
      leaf_.Capacity = leaf.Capacity;
      leaf_.SetLow = leaf.SetLow;
      leaf_.SetHigh = leaf.SetHigh;
      credential_ = credential;
      char* at = WritePlaceTail(text_, leaf, credential);
      *at++ = '\r';
      *at++ = '\n';
      size_ = static_cast<std::size_t>(at - text_);
    }
    return {text_, size_};
  }

 private:
  TLeaf leaf_;  // its path stays empty
  bool credential_ = false;
  char text_[kPlaceMost + 2];
  std::size_t size_ = 0;
};

constexpr std::string_view kFieldPrefix = "Field.";

// The characters the field line of `leaf` may take, its CR LF included.
std::size_t FieldLineMost(const TLeaf& leaf) {
  return kFieldPrefix.size() + leaf.Path.size() + 1 + kPlaceMost + 2;
}

// The text before a field line's tail: "Field.", the path, "=", the offset
// and ",".
char* WriteFieldLineHead(char* at, const TLeaf& leaf) {
  at = WriteText(at, kFieldPrefix);
  at = WriteText(at, leaf.Path);
  *at++ = '=';
  at = WriteNumber(at, leaf.Offset);
  *at++ = ',';
  return at;
}

}  // namespace

void AppendLeafPlace(std::string& line, const TLeaf& leaf) {
  char place[kPlaceMost];
  char* const end = WritePlace(place, leaf, IsCredentialField(leaf.Path));
  line.append(place, static_cast<std::size_t>(end - place));
}

std::string LeafPlaceText(const TLeaf& leaf) {
  std::string text;
  AppendLeafPlace(text, leaf);
  return text;
}

std::string SchemaFieldLine(const TLeaf& leaf) {
  std::string line;
  AppendSchemaFieldLine(line, leaf);
  return line;
}

void AppendSchemaFieldLine(std::string& line, const TLeaf& leaf) {
  const std::size_t start = line.size();
  line.resize(start + FieldLineMost(leaf));
  char* const head_end = WriteFieldLineHead(line.data() + start, leaf);
  char* const end = WritePlaceTail(head_end, leaf, IsCredentialField(leaf.Path));
  line.resize(static_cast<std::size_t>(end - line.data()));
}

void PrintTypeLayout(Output& out, const std::string& type_name, const TRecordType& type) {
  out.Line("Type=" + type_name);
  out.Line("RecordBytes=" + std::to_string(type.Size));
  // The lines are gathered in blocks, each written at once: a write per line
  // cost the schema of a large record a twentieth of its time. A line too
  // long for a block goes out on its own.
  constexpr std::size_t kBlock = std::size_t{1} << 12;
  const std::unique_ptr<char[]> block(new char[kBlock]);  // left uncleared
  std::size_t used = 0;
  std::string long_line;
  LineTail tail;
  WalkLeaves(type, [&](const TLeaf& leaf, bool credential) {
    const std::size_t most = FieldLineMost(leaf);
    if (used + most > kBlock) {
      out.Write(std::string_view(block.get(), used));
      used = 0;
    }
    if (most > kBlock) {
      long_line.clear();
      AppendSchemaFieldLine(long_line, leaf);
      long_line += "\r\n";
      out.Write(long_line);
      return;
    }
    char* const at =
        WriteText(WriteFieldLineHead(block.get() + used, leaf), tail.Of(leaf, credential));
    used = static_cast<std::size_t>(at - block.get());
  });
  if (used > 0) out.Write(std::string_view(block.get(), used));
}

}  // namespace corvane
