#pragma once

// A test installation for corvane-state: a release's reference installation
// with names, a sysop password and records in four catalogued files, each
// written field by field through that release's own records.112 layout, and a
// directory outside ROOT for documents. Header-only test support.

#include <memory>
#include <string>

#include "demo/demo_root.h"
#include "install/root.h"
#include "layout/leaf_fields.h"
#include "layout/leaf_value.h"
#include "layout/load_catalog.h"
#include "state/state_program.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/installation_checks.h"
#include "support/layout_records.h"
#include "support/temp_dir.h"

namespace corvane::testing {

class StateRoot {
 public:
  explicit StateRoot(InstallationOptions options = {}) : install_(options) {
    install_.SetConfigField("BBSName", "Harbour Light BBS");
    install_.SetConfigField("SysopName", "Mara Quill");
    const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(install_.Root());
    const auto type = [&](const char* name) -> const TRecordType& {
      return *catalog->FindType(name);
    };
    ParseLeafValue(install_.Config(), 0, RequireLeaf(type("RecConfig"), "SysPass"), "lantern-42");
    install_.SaveConfig();
    install_.WriteFile("data/mbases.dat",
                       BuildRecords(type("RecMessageBase"),
                                    {{{"Index", "1"}, {"Name", "General"}, {"MaxMsgs", "500"}},
                                     {{"Index", "2"}, {"Name", "Sailing"}, {"QwkName", "SAIL"}},
                                     {{"Index", "3"}, {"Name", "Trading"}, {"MaxMsgs", "90"}}}));
    install_.WriteFile(
        "data/security.dat",
        BuildRecords(type("RecSecurity"), {{{"Description", "New user"}, {"Time", "30"}},
                                           {{"Description", "Member"}, {"Time", "90"}},
                                           {{"Description", "Sysop"}, {"Time", "999"}}}));
    install_.WriteFile(
        "data/protocol.dat",
        BuildRecords(type("RecProtocol"),
                     {{{"Key", "Z"}, {"Description", "Zmodem"}, {"SendCmd", "sz %f"}},
                      {{"Key", "X"}, {"Description", "Xmodem"}, {"SendCmd", "sx %f"}}}));
  }

  const std::string& Root() const { return install_.Root(); }
  Installation& Install() { return install_; }
  const Installation& Install() const { return install_; }

  // A document file outside ROOT.
  std::string Document(const std::string& text, const std::string& name = "state.txt") const {
    const std::string path = documents_.File(name);
    WriteFileText(path, text);
    return path;
  }

 private:
  Installation install_;
  TempDir documents_;
};

inline CommandResult RunState(const Arguments& args,
                              const CommitEnvironment& environment = SystemCommitEnvironment()) {
  return RunEntry(
      [&](Output& out, Output& err) { return RunStateProgram(args, out, err, environment); });
}

inline std::string StateErrorLine(const std::string& message) {
  return "corvane-state: " + message + "\r\n";
}

// The document `export` prints of ROOT; fails the test when the export does.
inline std::string Exported(const std::string& root) {
  const CommandResult result = RunState({"export", root});
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

// A demo installation of `release` made at `path`, as corvane-make-demo
// --release makes it; its resolved root. Fails the test when it cannot.
inline std::string MakeDemo(const std::string& path, const std::string& release = "A49") {
  const CommandResult made = RunEntry([&](Output& out, Output& err) {
    return RunMakeDemo({"--release", release, path}, out, err);
  });
  EXPECT_EQ(made.status, 0) << made.err;
  return ResolveRoot(path);
}

}  // namespace corvane::testing
