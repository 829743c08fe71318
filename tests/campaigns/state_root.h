#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/bytes.h"
#include "program_target.h"
#include "support/state_root.h"
#include "support/temp_dir.h"
#include "tally.h"

namespace corvane::campaigns {

// The three files the campaigns' corvane-state documents change, below ROOT.
extern const std::vector<std::string> kStateFiles;

// A document that sets BBSName in velkor.dat, MaxMsgs of the "Sailing"
// message base and Time of the "Member" security level.
std::string StateDocument(const std::string& name, int max_msgs, int time);

// What the files hold: nullopt for an absent one.
using StateFiles = std::vector<std::optional<Bytes>>;

// One corvane-state installation at a fixed path, made anew for each trial
// so that the files of all trials hold the same bytes, run by one build (the
// native programs, or the Windows ones under wine with a DataPath on drive
// Z:), with the campaigns' servers.dat, event.dat and archive.dat for the
// corvane writes raced against its transactions; the documents lie beside
// it, outside ROOT.
class StateCampaignRoot {
 public:
  explicit StateCampaignRoot(const ProgramTarget& target);

  void MakeFresh();
  const std::string& Root() const { return path_; }
  const ProgramTarget& Target() const { return target_; }

  // A file outside ROOT holding `text`; its path on this machine.
  std::string Write(const std::string& name, const std::string& text) const;
  // The directory that holds those files.
  std::string Scratch() const { return scratch_.Path().string(); }

  StateFiles Files() const;
  bool RecordExists() const;

  // Command lines for the target's programs.
  std::vector<std::string> Apply(const std::string& document) const;
  std::vector<std::string> Recover() const;
  std::vector<std::string> Inventory() const;
  std::vector<std::string> Prune() const;  // corvane-backups ROOT prune 1 --apply
  std::vector<std::string> Help() const;

  // Runs `command` to its end, a run that wine did not start once more.
  ChildResult Run(const std::vector<std::string>& command, Tally& tally) const {
    return target_.Run(command, tally);
  }

 private:
  ProgramTarget target_;
  testing::TempDir scratch_;
  std::string path_ = scratch_.File("bbs");
  std::unique_ptr<testing::StateRoot> root_;
};

}  // namespace corvane::campaigns
