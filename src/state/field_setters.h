#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "layout/record_type.h"
#include "platform/bytes.h"
#include "state/state_document.h"

namespace corvane {

// The blocks of a plan that set fields of each record, so that a document
// that sets one field of one record to two different values is refused
// rather than applying the last one silently. Equal values are allowed.
//
// A set-record block is compared with the earlier set-record blocks that
// changed the same record of the same file, by the field's stored value: the
// record as the later block left it must still hold the earlier block's
// value text (LeafValueMatches). A block of another command is compared with
// the earlier blocks of the same command and arguments (without regard to
// case), by the trimmed value text of each Fields entry.
//
// A contradiction raises ToolError("DOCUMENT line N: FIELD: line M sets this
// field of this record to another value."), N the later entry's line, M the
// earlier one's.
class FieldSetters {
 public:
  explicit FieldSetters(const std::string& document_name) : document_name_(document_name) {}

  // After the set-record `block` changed `record` of `image`, the file at
  // `target` laid out as `type`.
  void CheckRecord(const StateBlock& block, const std::string& target, const TRecordType& type,
                   std::int64_t record, const Bytes& image);

  // After `block` of another command ran.
  void CheckCommand(const StateBlock& block);

 private:
  // The set-record blocks that changed the records of one file: by record,
  // the first one (a document mostly changes a record once), and the later
  // ones apart.
  struct FileSetters {
    std::vector<const StateBlock*> first;
    std::multimap<std::int64_t, const StateBlock*> later;
  };

  const std::string& document_name_;
  std::map<std::string, FileSetters> files_;  // by target
  const std::string* last_target_ = nullptr;  // the key of last_file_
  FileSetters* last_file_ = nullptr;
  // command and arguments in lower case -> the blocks
  std::map<std::string, std::vector<const StateBlock*>> commands_;
};

}  // namespace corvane
