#pragma once

// tests/support is the one home of what tests share, built into the test
// support library: temporary installations made from the reference files
// (this header) and the checks of their tree (installation_checks.h), runs of
// a program in process or as a child (command.h, over the one launcher of
// child processes, child_process.h), fault and power-loss file
// systems, record and backup-set fixtures. Unit tests, whole-program tests,
// the demo builder, the campaigns, a fuzz target and the benchmark inputs
// include it as support/NAME.h; nothing of it reaches a program. It may use
// the libraries of the tree and GoogleTest.

#include <memory>
#include <string>

#include "install/profiles.h"
#include "platform/bytes.h"
#include "support/temp_dir.h"

namespace corvane::testing {

// Where an installation keeps its records.112.
enum class RecordsPlace { kDocs, kRoot, kNone };

// Which velkor.exe an installation carries.
enum class Executable { kBuild1, kBuild2, kUnqualified, kNone };

struct InstallationOptions {
  std::string release = "A49";  // A44, A46, A47, A48 or A49
  RecordsPlace records = RecordsPlace::kDocs;
  Executable executable = Executable::kBuild1;
  // Where to build it; empty means a fresh temporary directory that goes
  // away with the object. A named directory is kept.
  std::string root;
};

// A temporary installation built from the reference files under
// qualification/: records.112, velkor.exe, a velkor.dat whose fields the test
// chooses, and a data directory ROOT/data that DataPath names. Removed with
// everything in it when the object goes away (unless options.root names
// a directory to keep).
class Installation {
 public:
  explicit Installation(InstallationOptions options = {});

  const std::string& Root() const { return root_; }
  std::string DataDir() const;
  ProfileIndex Index() const { return index_; }

  // The configuration record as it will be written; tests change it with the
  // helpers below and then call SaveConfig.
  Bytes& Config() { return config_; }
  void SetConfigString(std::int32_t offset, std::int32_t capacity, const std::string& value);
  void SetConfigField(const std::string& name, const std::string& value);  // a profile field
  // The configuration record as it is now with BBSName set to `name`, such
  // as a `set BBSName` writes; the installation's own record stays as it is.
  Bytes ConfigWithName(const std::string& name) const;
  void SaveConfig() const;

  // A file below ROOT (created with its directories) and its bytes.
  void WriteFile(const std::string& relative, const Bytes& bytes) const;
  Bytes ReadFile(const std::string& relative) const;
  std::string PathOf(const std::string& relative) const;

 private:
  std::unique_ptr<TempDir> temp_;
  std::string root_;
  ProfileIndex index_;
  Bytes config_;
};

// The bytes of a file of the source tree, such as "qualification/A49/records.112".
Bytes SourceFile(const std::string& relative);

// The profile index of a release name such as "A48".
ProfileIndex ReleaseIndex(const std::string& release);

}  // namespace corvane::testing
