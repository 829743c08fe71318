#pragma once

// The installation both report test files work on: a root holding a 64-byte
// velkor.dat of 'a' bytes and a write that would make it 64 'b' bytes.

#include <gtest/gtest.h>

#include <filesystem>

#include "install/root.h"
#include "platform/path_text.h"
#include "support/command.h"
#include "support/temp_dir.h"
#include "write/report.h"

namespace corvane::testing {

class ReportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    write_.root = ResolveRoot(dir_.File(""));
    write_.target = platform::JoinPath(write_.root, "velkor.dat");
    write_.current = Bytes(64, 'a');
    write_.updated = Bytes(64, 'b');
    WriteFileBytes(write_.target, write_.current);
    report_.operation = "set-thing";
    report_.unchanged_lines = {{"Record", "3"}};
    report_.plan_lines = {{"Record", "New"}};
    report_.applied_lines = {{"Record", "4"}};
  }

  // Whether the report touched the root at all.
  bool RootUntouched() const {
    return !std::filesystem::exists(dir_.Path() / "backups") &&
           !std::filesystem::exists(dir_.Path() / ".corvane.lock") &&
           ReadFileBytesForTest(write_.target) == Bytes(64, 'a');
  }

  TempDir dir_;
  DatWrite write_;
  WriteReport report_;
};

}  // namespace corvane::testing
