#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>

#include "install/profiles.h"
#include "write/report.h"
#include "write/restore_plan.h"

namespace corvane {

// Restore's verdict on the backup sets of one installation, set by set, for
// every program that lists or reads them. JudgeSet runs the restore check
// itself (write/restore_plan.h, steps 3 to 8) on one set, so a set it calls
// verified is one `restore` accepts now, and a refused one carries the
// message `restore` would give. What the installation contributes (its
// profile, the qualified executable, the configuration image, the catalog's
// record sizes) is checked once, when the judge is made, as `restore` checks
// it before looking at a backup; a failure there refuses every set with its
// message. A velkor.dat that does not exist is no such failure: as for
// `restore`, it refuses only the sets of other targets, and a set of
// velkor.dat is proven without it. Only incompleteness is judged before the
// installation, since it depends on the set's own files alone: a set whose
// sidecars a cut commit left (SidecarsCutShort, which restore refuses in
// its own steps 5 and 6) is incomplete whatever the installation is.

enum class SetState {
  kIncomplete,  // restore refuses a sidecar its commit never finished
  kVerified,    // restore would put it back now
  kRefused,     // restore refuses it with `problem`
};

struct SetVerdict {
  SetState state = SetState::kRefused;
  std::string problem;           // kRefused: restore's message
  std::string target_text;       // the ".target" sidecar's text as restore reads it, when read
  std::optional<DatWrite> plan;  // kVerified: what restore would write (current and copy bytes)
  std::string digest;            // kVerified: the copy's SHA-256
};

class SetJudge {
 public:
  // `root` is resolved; nothing is read of it until the first JudgeSet.
  SetJudge(const std::string& root, const RecordSizeLookup& record_size_of);
  SetJudge(const SetJudge&) = delete;
  SetJudge& operator=(const SetJudge&) = delete;

  // The verdict on the set of the copy at `copy_path` (a file in
  // R"backups"), given what a listing of that directory says of its files.
  // Nothing of a set with a link among its files is read.
  SetVerdict JudgeSet(const std::string& copy_path, const BackupSetFacts& facts);

 private:
  struct Installation {
    std::optional<DataProfile> profile;
    RestoreConfig config;
    std::string problem;
  };
  const Installation& LoadedInstallation();
  std::int32_t RecordSize(const std::string& name);
  std::string ResolvedDirectory(const std::string& directory);
  std::optional<Bytes> TargetBytes(const std::string& target);

  std::string root_;
  const RecordSizeLookup& record_size_of_;
  std::optional<Installation> installation_;
  // An answer of the installation, or the message it was refused with.
  struct Refusal {
    std::string message;
  };
  template <typename T>
  using Memo = std::map<std::string, std::variant<T, Refusal>>;

  // Each record size looked up, each directory resolved and each target
  // read once per judge, however many sets name them: the cost of an
  // inventory grows with its sets' own files alone.
  Memo<std::int32_t> sizes_;
  Memo<std::string> directories_;
  Memo<std::optional<Bytes>> targets_;
  InstallationReads reads_;
};

}  // namespace corvane
