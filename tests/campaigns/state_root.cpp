/*
 * Rebuilds a corvane-state installation at one fixed path, reads back the files a trial compares,
 * and composes the command lines to run against it. MakeFresh has to run before a trial's
 * commands, since the constructor only stores the target. The command methods start nothing; their
 * argument lists go to Run.
 */
#include "state_root.h"

#include <filesystem>

#include "expected_edits.h"
#include "write/transaction_record.h"

namespace corvane::campaigns {

namespace fs = std::filesystem;

// Files() returns its entries in this order, so two snapshots compare position by position.
const std::vector<std::string> kStateFiles = {"velkor.dat", "data/mbases.dat", "data/security.dat"};

std::string StateDocument(const std::string& name, int max_msgs, int time) {
  return "[set-config]\r\n[Fields]\r\nBBSName=" + name +
         "\r\n[set-record mbases.dat]\r\n[Match]\r\nName=Sailing\r\n[Fields]\r\nMaxMsgs=" +
         std::to_string(max_msgs) +
         "\r\n[set-record security.dat]\r\n[Match]\r\nDescription=Member\r\n[Fields]\r\nTime=" +
         std::to_string(time) + "\r\n";
}

StateCampaignRoot::StateCampaignRoot(const ProgramTarget& target) : target_(target) {}

void StateCampaignRoot::MakeFresh() {
  // The old object is destroyed before the new one is built; plain assignment would run its
  // destructor afterwards, on the same path.
  root_.reset();
  fs::remove_all(path_);
  root_ = std::make_unique<testing::StateRoot>(testing::InstallationOptions{.root = path_});
  target_.AdaptDataPath(root_->Install());
  WriteCampaignDats(root_->Install(), true);
}

std::string StateCampaignRoot::Write(const std::string& name, const std::string& text) const {
  // The name "bbs" is taken: the installation itself lies there.
  const std::string path = scratch_.File(name);
  testing::WriteFileText(path, text);
  return path;
}

StateFiles StateCampaignRoot::Files() const {
  StateFiles files;
  for (const std::string& file : kStateFiles) {
    const fs::path path = fs::path(path_) / file;
    if (fs::exists(path)) {
      files.push_back(testing::ReadFileBytesForTest(path.string()));
    } else {
      // An absent file keeps its place, so it differs from an empty one and later entries do not
      // shift.
      files.push_back(std::nullopt);
    }
  }
  return files;
}

bool StateCampaignRoot::RecordExists() const {
  return fs::exists(fs::path(path_) / kTransactionRecordName);
}

std::vector<std::string> StateCampaignRoot::Apply(const std::string& document) const {
  return target_.Command("corvane-state", target_.ForProgram({path_, document, "--apply"}));
}

std::vector<std::string> StateCampaignRoot::Recover() const {
  return target_.Command("corvane-state", target_.ForProgram({"recover", path_, "--apply"}));
}

std::vector<std::string> StateCampaignRoot::Inventory() const {
  return target_.Command("corvane-backups", target_.ForProgram({path_}));
}

std::vector<std::string> StateCampaignRoot::Prune() const {
  return target_.Command("corvane-backups", target_.ForProgram({path_, "prune", "1", "--apply"}));
}

std::vector<std::string> StateCampaignRoot::Help() const {
  // No path is passed here, so ForProgram is not needed.
  return target_.Command("corvane-state", {"--help"});
}

}  // namespace corvane::campaigns
