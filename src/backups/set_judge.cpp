#include "backups/set_judge.h"

#include "install/installation.h"
#include "install/root.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// The remembered answer for `key`, asked of `ask` the first time; a refusal
// is remembered and raised again.
template <typename T, typename Memo, typename Ask>
T Remembered(Memo& memo, const std::string& key, const Ask& ask) {
  // The variant holds the answer at index 0 and the refusal at index 1. An exception other than
  // ToolError passes through and stores nothing, so the next call asks again.
  auto found = memo.find(key);
  if (found == memo.end()) {
    try {
      found = memo.emplace(key, ask()).first;
    } catch (const ToolError& e) {
      // The refusal built by brace, not parenthesis: clang takes no
      // parenthesized aggregate initialization.
      using Refused = std::variant_alternative_t<1, typename Memo::mapped_type>;
      found = memo.emplace(key,
                           typename Memo::mapped_type(std::in_place_index<1>, Refused{e.Message()}))
                  .first;
    }
  }
  if (found->second.index() == 1) throw ToolError(std::get<1>(found->second).message);
  return std::get<0>(found->second);
}

}  // namespace

// The lookup is kept by reference and must outlive the judge. The callbacks in reads_ capture
// this, so they are tied to this one object.
SetJudge::SetJudge(const std::string& root, const RecordSizeLookup& record_size_of)
    : root_(root),
      record_size_of_(record_size_of),
      reads_{[this](const std::string& directory) { return ResolvedDirectory(directory); },
             [this](const std::string& target) { return TargetBytes(target); }} {}

const SetJudge::Installation& SetJudge::LoadedInstallation() {
  if (installation_) return *installation_;
  Installation& state = installation_.emplace();
  try {
    const OpenedInstallation opened =
        OpenResolvedInstallation(root_, InstallAccess::kQualifiedBinary);
    state.profile = *opened.profile;
    state.config = LoadRestoreConfig(root_, opened.index);
  } catch (const ToolError& e) {
    state.problem = e.Message();
  }
  return state;
}

std::int32_t SetJudge::RecordSize(const std::string& name) {
  return Remembered<std::int32_t>(sizes_, name, [&] { return record_size_of_(root_, name); });
}

std::string SetJudge::ResolvedDirectory(const std::string& directory) {
  return Remembered<std::string>(directories_, directory, [&] { return ResolveRoot(directory); });
}

std::optional<Bytes> SetJudge::TargetBytes(const std::string& target) {
  // An empty optional is an answer like any other and is remembered at index 0, apart from a
  // refusal.
  return Remembered<std::optional<Bytes>>(
      targets_, target, [&] { return DirectInstallationReads().read_target(target); });
}

SetVerdict SetJudge::JudgeSet(const std::string& copy_path, const BackupSetFacts& facts) {
  SetVerdict verdict;
  try {
    const BackupSidecars sidecars = ReadSidecars(copy_path, facts);
    if (SidecarsCutShort(sidecars)) {
      verdict.state = SetState::kIncomplete;
      return verdict;
    }
    verdict.target_text = sidecars.target_text.value_or("");
    const Installation& installation = LoadedInstallation();
    if (!installation.problem.empty()) throw ToolError(installation.problem);
    ProvenBackup proven = ProveBackupSet(root_, copy_path, sidecars, reads_);
    verdict.digest = proven.digest;
    verdict.plan = PlanProvenRestore(
        root_, *installation.profile, installation.config, std::move(proven),
        [this](const std::string&, const std::string& name) { return RecordSize(name); }, reads_);
    verdict.state = SetState::kVerified;
  } catch (const ToolError& e) {
    verdict.state = SetState::kRefused;
    verdict.problem = e.Message();
    verdict.plan.reset();
  }
  return verdict;
}

}  // namespace corvane
