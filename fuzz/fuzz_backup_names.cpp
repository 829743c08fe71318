// The names of a backup set (write/backup_set_names.h), on file names built
// from the input: any bytes, or a commit's name shape with its parts chosen
// and perturbed by the input. For every name:
//
//  - ParseSetFileName, IsTemporaryFileName and IsTransactionIdText agree
//    exactly with regular-expression models of the names a commit gives,
//    the stem included;
//  - a name it accepts round-trips: the copy name plus the role's suffix is
//    the name itself, BackupCopyName of the stem and the ID builds the copy
//    name again, the copy name is accepted as the copy of the same set, and
//    each sidecar name of that copy (DigestSidecarOf, TargetSidecarOf) as the
//    same set's sidecar; TemporaryFileName of the ID is a temporary file;
//  - a SET argument of log and diff (ParseSnapshotArgument), the name as it
//    is and as a path in a backups directory, names "current" exactly for
//    that word in any letter case, a bare name exactly when it is a copy's
//    name without a delimiter, a path exactly when it lies directly in the
//    backups directory and ends in a copy's name; the path a line prints
//    for a copy (SnapshotPath) names that copy again;
//  - nothing is thrown.

#include <regex>
#include <string>
#include <string_view>

#include "backups/history_names.h"
#include "fuzz_check.h"
#include "platform/ascii.h"
#include "write/backup_set_names.h"

using namespace corvane;
using corvane::fuzz::Fail;
using corvane::fuzz::InputReader;
using corvane::fuzz::Require;
using corvane::fuzz::Shown;

namespace {

// libstdc++'s regex recurses per character, so the models see names up to
// this length only; longer ones are held to the round trip alone.
constexpr std::size_t kModelLength = 600;

const std::string kId = "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}";

const std::regex& IdModel() {
  static const std::regex model(kId);
  return model;
}
const std::regex& CopyModel() {
  static const std::regex model("corvane-([\\s\\S]*)-" + kId + "\\.dat");
  return model;
}
const std::regex& TemporaryModel() {
  static const std::regex model("\\.corvane-" + kId + "\\.new");
  return model;
}

bool Matches(const std::string& text, const std::regex& model) {
  return std::regex_match(text, model);
}

const char* SuffixOf(SetFileRole role) {
  switch (role) {
    case SetFileRole::kCopy:
      return "";
    case SetFileRole::kDigest:
      return ".sha256";
    case SetFileRole::kTarget:
      return ".target";
  }
  Fail("unknown role");
}

// The name of a file of `role` of the copy `copy`, as the module builds it.
std::string BuiltName(const std::string& copy, SetFileRole role) {
  switch (role) {
    case SetFileRole::kCopy:
      return copy;
    case SetFileRole::kDigest:
      return DigestSidecarOf(copy);
    case SetFileRole::kTarget:
      return TargetSidecarOf(copy);
  }
  Fail("unknown role");
}

std::optional<SetFileName> ModelCopy(const std::string& copy, SetFileRole role) {
  std::smatch match;
  if (!std::regex_match(copy, match, CopyModel())) return std::nullopt;
  return SetFileName{copy, role, match[1].str()};
}

std::optional<SetFileName> ModelSetFileName(const std::string& name) {
  for (SetFileRole role : {SetFileRole::kDigest, SetFileRole::kTarget}) {
    const std::string suffix = SuffixOf(role);
    if (name.ends_with(suffix)) {
      if (auto set = ModelCopy(name.substr(0, name.size() - suffix.size()), role)) return set;
    }
  }
  return ModelCopy(name, SetFileRole::kCopy);
}

void CheckSame(const std::optional<SetFileName>& got, const std::optional<SetFileName>& want,
               const std::string& name, const char* what) {
  Require(got.has_value() == want.has_value(),
          std::string(what) + (got ? " accepts " : " refuses ") + Shown(name));
  if (!got) return;
  Require(got->copy_name == want->copy_name && got->role == want->role && got->stem == want->stem,
          std::string(what) + " gives copy " + Shown(got->copy_name) + " stem " + Shown(got->stem) +
              " for " + Shown(name));
}

// The backups directory the SET arguments are held to, and a path expansion
// that keeps a text as it is (an absolute path needs none).
constexpr char kRoot[] = "/fuzz-root";
constexpr char kBackups[] = "/fuzz-root/backups";

std::string AsIs(const std::string& path) { return path; }

bool IsCopy(const std::string& name) {
  const std::optional<SetFileName> parsed = ParseSetFileName(name);
  return parsed && parsed->role == SetFileRole::kCopy;
}

void CheckArgument(const std::string& text) {
  const std::optional<SnapshotArgument> got = ParseSnapshotArgument(text, kBackups, AsIs);
  std::optional<std::string> want;  // the copy the model takes it for
  const std::string directory = std::string(kBackups) + "/";
  if (AsciiLower(text) == "current") {
    Require(got && got->current && got->copy_name.empty(), "current not taken: " + Shown(text));
    return;
  }
  if (text.find('/') == std::string::npos) {
    if (IsCopy(text)) want = text;
  } else if (text.starts_with(directory)) {
    const std::string name = text.substr(directory.size());
    if (name.find('/') == std::string::npos && IsCopy(name)) want = name;
  }
  Require(got.has_value() == want.has_value() && !(got && got->current),
          std::string("ParseSnapshotArgument ") + (got ? "accepts " : "refuses ") + Shown(text));
  if (!got) return;
  Require(got->copy_name == *want,
          "ParseSnapshotArgument gives " + Shown(got->copy_name) + " for " + Shown(text));
  const std::optional<SnapshotArgument> again =
      ParseSnapshotArgument(SnapshotPath(kRoot, got->copy_name), kBackups, AsIs);
  Require(again && !again->current && again->copy_name == got->copy_name,
          "the printed path of " + Shown(got->copy_name) + " names another set");
}

void CheckName(const std::string& name) {
  CheckArgument(name);
  CheckArgument(std::string(kBackups) + "/" + name);
  const std::optional<SetFileName> parsed = ParseSetFileName(name);
  if (name.size() <= kModelLength) {
    CheckSame(parsed, ModelSetFileName(name), name, "ParseSetFileName");
    Require(IsTemporaryFileName(name) == Matches(name, TemporaryModel()),
            "IsTemporaryFileName disagrees on " + Shown(name));
    Require(IsTransactionIdText(name) == Matches(name, IdModel()),
            "IsTransactionIdText disagrees on " + Shown(name));
  }
  if (IsTemporaryFileName(name)) {
    const std::string id = name.substr(9, 36);
    Require(TemporaryFileName(id) == name, "TemporaryFileName does not give back " + Shown(name));
  }
  if (!parsed) return;
  Require(parsed->copy_name + SuffixOf(parsed->role) == name &&
              BuiltName(parsed->copy_name, parsed->role) == name,
          "the copy name and role do not give back " + Shown(name));
  const std::string& copy = parsed->copy_name;
  const std::string id = copy.substr(copy.size() - 4 - 36, 36);
  Require(BackupCopyName(parsed->stem, id) == copy,
          "BackupCopyName of the stem and ID does not give back " + Shown(copy));
  Require(IsTemporaryFileName(TemporaryFileName(id)),
          "the ID of " + Shown(copy) + " makes no temporary file name");
  for (SetFileRole role : {SetFileRole::kCopy, SetFileRole::kDigest, SetFileRole::kTarget}) {
    const std::string sibling = BuiltName(copy, role);
    CheckSame(ParseSetFileName(sibling), SetFileName{copy, role, parsed->stem}, sibling,
              "a file of an accepted set");
  }
  Require(!IsTemporaryFileName(name), "a set's file taken for a temporary file: " + Shown(name));
}

// A TransactionId, from the input's hex choices; an occasional byte of the
// input itself in its place.
std::string MakeId(InputReader& input) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string id;
  for (int i = 0; i < 36; ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    const std::uint8_t choice = input.Byte();
    if (choice >= 0xF0) {
      id += static_cast<char>(input.Byte());
    } else {
      id += hyphen ? '-' : kHex[choice & 15];
    }
  }
  return id;
}

std::string Piece(InputReader& input, std::size_t most) {
  const auto length = static_cast<std::size_t>(input.InRange(0, static_cast<std::int64_t>(most)));
  std::string piece;
  for (std::size_t i = 0; i < length; ++i) piece += static_cast<char>(input.Byte());
  return piece;
}

// The shapes a commit's names take, with their parts chosen by the input.
std::string ShapedName(InputReader& input) {
  static const char* const kPrefixes[] = {"corvane-", ".corvane-", "CORVANE-", "corvane", ""};
  static const char* const kSuffixes[] = {
      ".dat", ".dat.sha256", ".dat.target",        ".new",
      ".DAT", ".dat.SHA256", ".dat.sha256.target", ".dat.target.sha256"};
  std::string name = kPrefixes[input.InRange(0, 4)];
  if (input.Byte() & 1) name += Piece(input, 20) + "-";
  name += MakeId(input);
  name += kSuffixes[input.InRange(0, 7)];
  name += Piece(input, 3);
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputReader input(data, size);
  try {
    if (input.Byte() < 64) {
      const std::string_view rest = input.Rest();
      CheckName(std::string(rest));
    } else {
      CheckName(ShapedName(input));
    }
  } catch (const std::exception& error) {
    Fail(std::string("the classifier threw: ") + error.what());
  }
  return 0;
}
