/*
 * Parses records texts held in memory and turns the outcome, a catalog, a refusal or a type's
 * leaves, into something a test can compare.
 */
#include "support/parsed_records.h"

#include <gtest/gtest.h>

#include "layout/parser.h"
#include "layout/records_file.h"
#include "platform/tool_error.h"

namespace corvane::testing {

namespace {

// Indexed by leaf.Kind, so the order has to match the values of the kind enumeration from 0.
const char* const kKindNames[] = {"unsigned", "signed", "boolean", "char",
                                  "string",   "set",    "pointer"};

}  // namespace

std::unique_ptr<TRecordCatalog> ParseRecordsText(const std::string& text,
                                                 std::uint64_t leaf_memory_limit) {
  auto catalog = std::make_unique<TRecordCatalog>(8);
  ReadRecordsText(text, {"WINDOWS"}, *catalog,
                  leaf_memory_limit == 0 ? TParser::kLeafMemoryLimit : leaf_memory_limit);
  return catalog;
}

std::string RecordsTextFailure(const std::string& text, std::uint64_t leaf_memory_limit) {
  try {
    // Only a ToolError counts as a refusal; an exception of another type passes through to the
    // test.
    ParseRecordsText(text, leaf_memory_limit);
  } catch (const ToolError& e) {
    return e.what();
  }
  // Records the failure without stopping, so the caller still gets an empty string.
  ADD_FAILURE() << "accepted: " << text;
  return "";
}

std::vector<std::string> DescribeLeaves(const TRecordType& type) {
  std::vector<std::string> lines;
  for (const TLeaf& leaf : type.Leaves) {
    // A leaf with path Name, offset 2, size 31 and capacity 30 becomes "Name=2,31,string,30".
    std::string line = leaf.Path + "=" + std::to_string(leaf.Offset) + "," +
                       std::to_string(leaf.Size) + "," + kKindNames[leaf.Kind];
    if (leaf.Kind == lkString) line += "," + std::to_string(leaf.Capacity);
    if (leaf.Kind == lkSet) {
      line += "," + std::to_string(leaf.SetLow) + "-" + std::to_string(leaf.SetHigh);
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace corvane::testing
