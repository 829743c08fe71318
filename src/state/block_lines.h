#pragma once

#include <deque>
#include <string>
#include <vector>

#include "request/request_file.h"
#include "state/state_document.h"

namespace corvane {

// The lines of a block's request as the plan reads them: split once
// (ReadRequestLine) for both the check of missing fields and set-record's
// request parse, and their ROOT-relative path values (path_fields.h)
// resolved against the root the plan plans.

// Appends the block's request lines to `lines`, which is reused from block
// to block.
void SplitBlockLines(const StateBlock& block, std::vector<RequestLine>& lines);

// The catalogued file whose path fields a block's entries may set: the
// file of set-record, velkor.dat for set-config, servers.dat for
// set-server; empty for a command that sets none.
std::string PathFileOf(const StateBlock& block);

// The ROOT-relative values of blocks' path fields, resolved against `root`.
class RootRelativeValues {
 public:
  explicit RootRelativeValues(const std::string& root) : root_(root) {}

  // A set-record block's lines, whose values are value texts: each such
  // entry is pointed at its resolved text, which lives as long as this
  // object.
  void Resolve(const StateBlock& block, std::vector<RequestLine>& lines);

  // The request text of a block its command reads as a file, whose values
  // are stored as written: its lines, each followed by CR LF, with each such
  // value replaced in its line.
  std::string Request(const StateBlock& block) const;

 private:
  const std::string& root_;
  std::deque<std::string> texts_;
};

}  // namespace corvane
