#include "backups/set_judge.h"

#include "install/native_binary.h"
#include "platform/tool_error.h"

namespace corvane {

SetJudge::SetJudge(const std::string& root, const RecordSizeLookup& record_size_of)
    : root_(root), record_size_of_(record_size_of) {}

const SetJudge::Installation& SetJudge::LoadedInstallation() {
  if (installation_) return *installation_;
  Installation& state = installation_.emplace();
  try {
    const ProfileIndex index = DetectProfile(root_);
    state.profile = Profile(index);
    QualifyNativeBinary(root_, state.profile->Name);
    state.config = LoadConfigImage(root_, index);
  } catch (const ToolError& e) {
    state.problem = e.Message();
  }
  return state;
}

std::int32_t SetJudge::RecordSize(const std::string& name) {
  auto found = sizes_.find(name);
  if (found == sizes_.end()) {
    try {
      found = sizes_.emplace(name, record_size_of_(root_, name)).first;
    } catch (const ToolError& e) {
      found = sizes_.emplace(name, e.Message()).first;
    }
  }
  if (const std::string* refusal = std::get_if<std::string>(&found->second)) {
    throw ToolError(*refusal);
  }
  return std::get<std::int32_t>(found->second);
}

SetVerdict SetJudge::JudgeSet(const std::string& copy_path, const BackupSetFacts& facts) {
  SetVerdict verdict;
  try {
    const std::optional<BackupSidecars> sidecars = ReadFinishedSidecars(copy_path, facts);
    if (!sidecars) {
      verdict.state = SetState::kIncomplete;
      return verdict;
    }
    verdict.target_text = sidecars->target_text.value_or("");
    const Installation& installation = LoadedInstallation();
    if (!installation.problem.empty()) throw ToolError(installation.problem);
    ProvenBackup proven = ProveBackupSet(root_, copy_path, *sidecars);
    verdict.digest = proven.digest;
    verdict.plan = PlanProvenRestore(
        root_, *installation.profile, installation.config, std::move(proven),
        [this](const std::string&, const std::string& name) { return RecordSize(name); });
    verdict.state = SetState::kVerified;
  } catch (const ToolError& e) {
    verdict.state = SetState::kRefused;
    verdict.problem = e.Message();
    verdict.plan.reset();
  }
  return verdict;
}

}  // namespace corvane
