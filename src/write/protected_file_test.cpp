/*
 * Runs the two file functions against real files in a temporary directory and checks contents,
 * error texts and access rights. Each test gets its own fixture, so the path it starts with is
 * free unless the test fills it. Checks that depend on links, permission bits or access lists skip
 * themselves where the platform has none.
 */
#include "write/protected_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/tool_error.h"
#include "support/errors.h"
#include "support/fault_disk.h"
#include "support/platform_facts.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

using testing::ErrorOf;

class ProtectedFileTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialised in declaration
  // order.
  std::string path_ = dir_.File("new.dat");
};

TEST_F(ProtectedFileTest, WritesTheWholeDataIntoANewFile) {
  for (const Bytes& data : {Bytes{}, BytesOf("x"), Bytes(70000, 0xA5)}) {
    // The size goes into the name because an existing path is refused; each round needs a fresh
    // one.
    const std::string path = dir_.File("file-" + std::to_string(data.size()));
    WriteProtectedNewFile(path, data);
    EXPECT_EQ(testing::ReadFileBytesForTest(path), data) << data.size();
  }
}

TEST_F(ProtectedFileTest, NeverOpensAnExistingFile) {
  WriteProtectedNewFile(path_, BytesOf("first"));

  EXPECT_EQ(ErrorOf([&] { WriteProtectedNewFile(path_, BytesOf("second")); }),
            "Cannot create a protected new file.");
  // The old bytes show that the refused call neither truncated nor overwrote the file.
  EXPECT_EQ(testing::ReadFileBytesForTest(path_), BytesOf("first"));
}

TEST_F(ProtectedFileTest, NeverWritesThroughALink) {
  const std::string elsewhere = dir_.File("elsewhere.dat");
  std::error_code error;
  fs::create_symlink(elsewhere, path_, error);  // dangling: O_CREAT alone would follow it
  if (error) GTEST_SKIP() << "no file links here: " << error.message();

  EXPECT_EQ(ErrorOf([&] { WriteProtectedNewFile(path_, BytesOf("data")); }),
            "Cannot create a protected new file.");
  // Had the link been followed, the write would have created this file.
  EXPECT_FALSE(fs::exists(elsewhere));
}

TEST_F(ProtectedFileTest, IsReadableAndWritableByItsOwnerOnlyWhateverTheUmask) {
  if (!testing::PermissionBits(dir_.File(""))) GTEST_SKIP() << "no permission bits here";
  // Creating with mode 0600 alone would not pass: mask 0277 would leave 0400 and 0777 would leave
  // 0.
  for (unsigned mask : {0000u, 0022u, 0077u, 0277u, 0777u}) {
    const std::string path = dir_.File("mask-" + std::to_string(mask));
    const unsigned saved = testing::SetCreationMask(mask);
    WriteProtectedNewFile(path, BytesOf("data"));
    // The mask belongs to the whole process, so it goes back before anything else creates files.
    testing::SetCreationMask(saved);
    EXPECT_EQ(testing::PermissionBits(path), 0600u) << "umask " << mask;
  }
}

// The entries of the D: part of an SDDL text: "(A;;FA;;;SY)" gives "A;;FA;;;SY".
std::vector<std::string> AccessEntries(const std::string& sddl) {
  std::vector<std::string> entries;
  const std::size_t dacl = sddl.find("D:");
  // Without a "D:" part the search starts at npos and finds nothing, so the list stays empty.
  for (std::size_t open = sddl.find('(', dacl);
       dacl != std::string::npos && open != std::string::npos; open = sddl.find('(', open + 1)) {
    entries.push_back(sddl.substr(open + 1, sddl.find(')', open) - open - 1));
  }
  return entries;
}

TEST_F(ProtectedFileTest, GrantsAccessToTheOwnerTheSystemAndTheAdministratorsOnly) {
  WriteProtectedNewFile(path_, BytesOf("data"));
  const std::optional<std::string> security = testing::ReportedSecurity(path_);
  if (!security) GTEST_SKIP() << "no access lists here";

  // The system may report owner rights as the owner's own SID and leave out
  // what it does not model; every entry it does report must be one of ours.
  const std::string owner = security->substr(2, security->find("D:") - 2);
  const std::vector<std::string> entries = AccessEntries(*security);
  // With no entries the loop below would pass without checking anything.
  ASSERT_FALSE(entries.empty()) << *security;
  for (const std::string& entry : entries) {
    // The trustee follows the last semicolon: "A;;FA;;;SY" gives "SY".
    const std::string trustee = entry.substr(entry.rfind(';') + 1);
    EXPECT_TRUE(entry.starts_with("A;;FA;;;")) << *security;
    EXPECT_TRUE(trustee == "OW" || trustee == "SY" || trustee == "BA" || trustee == owner)
        << *security;
  }

  // What a file made without the descriptor gets here, for contrast: more.
  testing::WriteFileText(dir_.File("plain.dat"), "data");
  const std::optional<std::string> plain = testing::ReportedSecurity(dir_.File("plain.dat"));
  ASSERT_TRUE(plain);
  // Equal lists would mean the descriptor made no difference.
  EXPECT_NE(AccessEntries(*plain), entries) << *plain;
}

TEST_F(ProtectedFileTest, ReadFileBytesReadsTheWholeFile) {
  // An empty file must read as empty bytes, not as an error.
  for (const Bytes& data : {Bytes{}, Bytes(100000, 0x5A)}) {
    testing::WriteFileBytes(path_, data);
    EXPECT_EQ(ReadFileBytes(path_), data);
  }
}

TEST_F(ProtectedFileTest, ReadFileBytesReportsAMissingFile) {
  EXPECT_EQ(ErrorOf([&] { ReadFileBytes(path_); }),
            "Unable to open file \"" + path_ + "\": " + testing::MissingFileText());
}

}  // namespace
}  // namespace corvane
