// The order of the gates that open an installation, access by access: each
// access runs only its gates, in the one order, and the first refusal is the
// only one.
#include "install/installation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "install/root.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "support/installation.h"
#include "support/platform_facts.h"

namespace corvane {
namespace {

using testing::Executable;
using testing::Installation;
using testing::InstallationOptions;

// Compared as exact text with what QualifyNativeBinary throws, so a change of wording there must
// be made here too.
constexpr const char* kUnqualified =
    "Native binary is not qualified for writing this record profile.";
// Likewise the size message of LoadConfigImage.
constexpr const char* kSize = "DAT size does not match the measured profile.";

// The refusal of an opening, or none.
std::optional<std::string> Refusal(const std::string& root, InstallAccess access,
                                   const InstallationGates& gates = {}) {
  try {
    // The opened installation is dropped, since the question here is whether the call throws.
    OpenInstallation(root, access, gates);
    return std::nullopt;
  } catch (const ToolError& error) {
    // Copied into a string because the text of what() ends with the exception. An exception of
    // another type is not caught and fails the test.
    return std::string(error.what());
  }
}

TEST(OpenInstallation, EachAccessRunsOnlyItsGates) {
  // Two installations, each spoiled for a different gate: one has an executable that does not
  // qualify, the other a velkor.dat of the wrong size. An access that succeeds on one of them has
  // skipped the spoiled gate.
  InstallationOptions unqualified;
  unqualified.executable = Executable::kUnqualified;
  Installation without_binary(unqualified);
  Installation short_config;
  // One byte less leaves 8191 where the A49 profile demands 8192, so LoadConfigImage refuses
  // before it looks at the content.
  short_config.Config().pop_back();
  short_config.SaveConfig();

  // A read never hashes velkor.exe; kQualifiedBinary never reads velkor.dat.
  EXPECT_EQ(Refusal(without_binary.Root(), InstallAccess::kConfig), std::nullopt);
  EXPECT_EQ(Refusal(without_binary.Root(), InstallAccess::kConfigAtExpandedPath), std::nullopt);
  EXPECT_EQ(Refusal(without_binary.Root(), InstallAccess::kQualifiedBinary), kUnqualified);
  EXPECT_EQ(Refusal(without_binary.Root(), InstallAccess::kQualifiedConfig), kUnqualified);
  EXPECT_EQ(Refusal(short_config.Root(), InstallAccess::kQualifiedBinary), std::nullopt);
  EXPECT_EQ(Refusal(short_config.Root(), InstallAccess::kConfig), kSize);
  // The executable of this installation qualifies, so the refusal comes from the later gate.
  EXPECT_EQ(Refusal(short_config.Root(), InstallAccess::kQualifiedConfig), kSize);
}

TEST(OpenInstallation, OnlyTheExpandedAccessLeavesTheRootUnresolved) {
  testing::TempDir dir;
  // A name inside the temporary directory that is never created.
  const std::string missing = dir.File("missing");
  // The expanded root is not proven to exist: the records file is what fails.
  const std::optional<std::string> expanded =
      Refusal(missing, InstallAccess::kConfigAtExpandedPath);
  ASSERT_TRUE(expanded.has_value());
  // Rules out the message of the root's own gate without fixing the text of the failure that
  // follows it.
  EXPECT_NE(*expanded, "Cannot resolve the existing directory.");
  for (InstallAccess access :
       {InstallAccess::kConfig, InstallAccess::kQualifiedBinary, InstallAccess::kQualifiedConfig}) {
    EXPECT_EQ(Refusal(missing, access), "Cannot resolve the existing directory.");
  }
  Installation install;
  const OpenedInstallation opened = OpenInstallation(install.Root(), InstallAccess::kConfig);
  // Compared with ResolveRoot's answer and not with the plain fixture path, because a temporary
  // directory may itself be reached through a link.
  EXPECT_EQ(opened.root, ResolveRoot(install.Root()));
  EXPECT_EQ(opened.config, install.Config());
  EXPECT_STREQ(opened.profile->Name, "1.12 A49");
  // This access leaves the config member as it was default-constructed.
  EXPECT_TRUE(OpenInstallation(install.Root(), InstallAccess::kQualifiedBinary).config.empty());
}

TEST(OpenInstallation, TheCallersGatesTakeTheirPlaces) {
  InstallationOptions unqualified;
  unqualified.executable = Executable::kUnqualified;
  Installation install(unqualified);
  std::vector<std::string> seen;
  // Both callbacks write to the same list, so its content tells which of them ran and in what
  // order.
  const InstallationGates gates{.load_config =
                                    [&](const std::string& root, ProfileIndex index) {
                                      seen.push_back("config");
                                      return LoadConfigImage(root, index);
                                    },
                                .require_profile =
                                    [&](const DataProfile& profile) {
                                      seen.push_back(profile.Name);
                                      throw ToolError("refused by the caller");
                                    }};
  // The profile check comes before the executable is hashed.
  EXPECT_EQ(Refusal(install.Root(), InstallAccess::kQualifiedConfig, gates),
            "refused by the caller");
  // One entry shows that the profile check ran once and the loader not at all, as the throw ended
  // the opening first.
  EXPECT_EQ(seen, std::vector<std::string>{"1.12 A49"});
  seen.clear();
  // Passes the loader alone, since the profile check above would throw. kConfig also passes over
  // the unqualified executable.
  const OpenedInstallation opened =
      OpenInstallation(install.Root(), InstallAccess::kConfig, {.load_config = gates.load_config});
  EXPECT_EQ(seen, std::vector<std::string>{"config"});
  EXPECT_EQ(opened.config, install.Config());
}

}  // namespace
}  // namespace corvane
