/*
 * Finds, prints and edits the fixed-size records of archive.dat in a byte buffer held by the
 * caller. A record is identified by its OS type and extension together, and FindArchiveRecord
 * serves both lookup and editing, returning a byte offset. The offsets and the kArchiveTexts table
 * drive printing, editing and the published layout alike, so a change there affects all three.
 */
#include "edits/archive_records.h"

#include "native/native_codecs.h"
#include "platform/ascii.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

constexpr std::int32_t kTypeOffset = 0;
constexpr std::int32_t kActiveOffset = 1;
// A text takes one length byte plus its capacity, which chains the offsets: 2 + 1 + 30 = 33 for
// the extension, 33 + 1 + 4 = 38 for Pack, then steps of 81 to 119 and 200.
constexpr std::int32_t kDescriptionOffset = 2;
constexpr std::int32_t kDescriptionCapacity = 30;
constexpr std::int32_t kExtensionOffset = 33;
constexpr std::int32_t kExtensionCapacity = 4;
constexpr std::int32_t kCommandCapacity = 80;

// The index is the value stored in the record, so the order must not change.
constexpr const char* kOSTypeNames[] = {"Windows", "Linux", "macOS", "All"};

struct ArchiveText {
  const char* key;
  std::int32_t offset;
  std::int32_t capacity;
};

// The short-string fields a request may set, in the order get-archive prints
// them after the active flag.
constexpr ArchiveText kArchiveTexts[] = {
    {"Description", kDescriptionOffset, kDescriptionCapacity},
    {"Pack", 38, kCommandCapacity},
    {"Unpack", 119, kCommandCapacity},
    {"View", 200, kCommandCapacity},
};

bool IsUpperLetterOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string FieldText(const Bytes& bytes, std::size_t start, std::int32_t offset,
                      std::int32_t capacity) {
  return DisplayText(ReadNativeString(bytes, static_cast<std::int32_t>(start) + offset, capacity));
}

std::string OSTypeName(std::uint8_t os_type) {
  if (os_type < 4) return kOSTypeNames[os_type];
  return std::to_string(os_type);  // never found by a lookup, which knows only the four
}

}  // namespace

CommandLayout ArchiveRecordLayout() {
  CommandLayout layout{.Commands = "get-archive set-archive",
                       .RecordTypeName = "RecArchive",
                       .RecordBytes = static_cast<std::int32_t>(kArchiveRecordBytes),
                       .Fields = {
                           UnsignedLeaf("OSType", kTypeOffset, 1),
                           BooleanLeaf("Active", kActiveOffset),
                           ShortStringLeaf("Extension", kExtensionOffset, kExtensionCapacity),
                       }};
  for (const ArchiveText& field : kArchiveTexts) {
    layout.Fields.push_back(ShortStringLeaf(field.key, field.offset, field.capacity));
  }
  return layout;
}

// Letters are raised before the check, so "zip" becomes "ZIP" and passes. Empty text and five or
// more characters are refused.
std::string NormalizeArchiveExtension(std::string_view text) {
  std::string ext;
  for (char c : text) ext.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  if (ext.empty() || ext.size() > 4) {
    throw ToolError("Archive extensions have one to four characters.");
  }
  for (char c : ext) {
    if (!IsUpperLetterOrDigit(c))
      throw ToolError("Archive extensions accept letters and digits only.");
  }
  return ext;
}

std::uint8_t ParseOSType(std::string_view text) {
  for (std::uint8_t os_type = 0; os_type < 4; ++os_type) {
    if (EqualsIgnoreAsciiCase(text, kOSTypeNames[os_type])) return os_type;
  }
  throw ToolError("Use OSType Windows, Linux, macOS or All.");
}

// An empty buffer gives no match, while a size that is not a whole number of records throws.
std::optional<std::size_t> FindArchiveRecord(const Bytes& bytes, std::string_view ext,
                                             std::uint8_t os_type) {
  if (bytes.size() % kArchiveRecordBytes != 0) throw ToolError("Unknown archive record size.");
  std::optional<std::size_t> found;
  for (std::size_t start = 0; start < bytes.size(); start += kArchiveRecordBytes) {
    if (bytes[start + kTypeOffset] != os_type) continue;
    const std::string stored = ReadNativeString(
        bytes, static_cast<std::int32_t>(start) + kExtensionOffset, kExtensionCapacity);
    if (!EqualsIgnoreAsciiCase(stored, ext)) continue;
    // The scan goes on after a match to the end of the buffer, so a second record with the same
    // key is an error and not silently ignored.
    if (found) throw ToolError("Ambiguous native archive record.");
    found = start;
  }
  return found;
}

void PrintArchiveRecord(const Bytes& bytes, std::size_t start, Output& out) {
  out.Line("Found=true");
  // Records are numbered from 1: offset 0 prints 1, and the next record prints 2.
  out.Line("Record=" + std::to_string(start / kArchiveRecordBytes + 1));
  out.Line("OSType=" + OSTypeName(bytes.at(start + kTypeOffset)));
  out.Line("Extension=" + FieldText(bytes, start, kExtensionOffset, kExtensionCapacity));
  out.Line(std::string("Active=") + (bytes.at(start + kActiveOffset) != 0 ? "true" : "false"));
  for (const ArchiveText& field : kArchiveTexts) {
    out.Line(std::string(field.key) + "=" + FieldText(bytes, start, field.offset, field.capacity));
  }
}

// Entries are written in turn, so an exception halfway leaves the earlier ones in the buffer.
// Callers should pass a copy they can discard.
void ApplyArchiveRequest(Bytes& bytes, std::string_view ext, std::uint8_t os_type,
                         const EntryList& request) {
  std::optional<std::size_t> found = FindArchiveRecord(bytes, ext, os_type);
  if (!found) {
    if (!request.Contains("Active") || !request.Contains("Description")) {
      throw ToolError("A new archive record needs Active and Description.");
    }
    found = bytes.size();
    // The old size is a multiple of the record size, so the new record starts on a boundary. Zero
    // filling leaves texts absent from the request empty.
    bytes.resize(*found + kArchiveRecordBytes, 0);
    bytes[*found + kTypeOffset] = os_type;
    WriteNativeString(bytes, static_cast<std::int32_t>(*found) + kExtensionOffset,
                      kExtensionCapacity, ext);
  } else if (bytes[*found + kActiveOffset] > 1) {
    // Printing shows any nonzero flag as true, but editing accepts only 0 or 1 in the stored
    // record, even if the request would overwrite it.
    throw ToolError("Invalid native archive Active value.");
  }
  const auto at = static_cast<std::int32_t>(*found);
  for (const EntryList::Entry entry : request) {
    OnEntry("fields", entry, [&] {
      if (EqualsIgnoreAsciiCase(entry.key, "Active")) {
        WriteNativeNumber(bytes, at + kActiveOffset, 1, 1, entry.value, true);
        return;
      }
      const ArchiveText* text = nullptr;
      for (const ArchiveText& field : kArchiveTexts) {
        if (EqualsIgnoreAsciiCase(entry.key, field.key)) text = &field;
      }
      // The extension and OS type are not in the table, so a request cannot change a record's key.
      if (text == nullptr) throw ToolError("Unqualified native archive field.");
      WriteNativeString(bytes, at + text->offset, text->capacity, entry.value);
    });
  }
}

}  // namespace corvane
