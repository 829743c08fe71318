/*
 * Runs the two commands that write a DAT file: one edits a text field of velkor.dat, the other
 * puts a backup copy back. Both check the argument count, qualify the installation, build a
 * DatWrite holding the current and the new bytes, and pass it to one shared report, which plans,
 * previews or commits. Refusals raised while the write is built leave as exceptions, so no plan
 * line precedes them.
 */
#include "write/set_restore.h"

#include "hash/sha256.h"
#include "install/native_binary.h"
#include "install/profiles.h"
#include "install/root.h"
#include "platform/path_text.h"
#include "write/report.h"
#include "write/set_field.h"

namespace corvane {

namespace {

// The executable is qualified before any plan: without it neither command
// shows one.
struct QualifiedInstallation {
  std::string root;
  ProfileIndex index;
  // Not owned: points at the object Profile() refers to for index.
  const DataProfile* profile;
};

QualifiedInstallation OpenQualifiedInstallation(const std::string& root_argument) {
  QualifiedInstallation installation;
  // Detection and qualification both work on the resolved root, and qualification needs the
  // detected profile's name, which fixes this order.
  installation.root = ResolveRoot(root_argument);
  installation.index = DetectProfile(installation.root);
  installation.profile = &Profile(installation.index);
  QualifyNativeBinary(installation.root, installation.profile->Name);
  return installation;
}

// A restore onto an absent target makes no backup set (CommitAbsentDat).
void Report(Output& out, const char* operation, const DataProfile& profile, const DatWrite& write,
            bool apply, WritePreview* preview) {
  WriteReport report;
  report.operation = operation;
  // The digest covers the target's current bytes, so a restore of data/servers.dat shows that
  // file's digest, not velkor.dat's; an absent target gives the digest of empty input.
  report.plan_lines = {{"Profile", profile.Name},
                       {"ConfigSHA256", Sha256Hex(write.current)},
                       {"BackupRequired", write.target_absent ? "false" : "true"}};
  ReportDatWrite(out, report, write, apply, preview);
}

}  // namespace

void RunSet(const Arguments& args, Output& out, WritePreview* preview) {
  // The count includes the command name: set, ROOT, FIELD and VALUE are args[0] to args[3].
  const bool apply = AcceptApplyArguments(args, 4, "Use set ROOT FIELD VALUE [--apply].");
  const QualifiedInstallation installation = OpenQualifiedInstallation(args[1]);
  const Bytes config = LoadConfigImage(installation.root, installation.index);
  // One loaded image is both the current bytes and the base of the edit, so the two differ only by
  // the field. The record size stays 0, as in a restore of a fixed DAT file.
  const DatWrite write{installation.root, platform::JoinPath(installation.root, "velkor.dat"),
                       config, SetConfigFieldBytes(config, *installation.profile, args[2], args[3]),
                       0};
  Report(out, "set", *installation.profile, write, apply, preview);
}

void RunRestore(const Arguments& args, Output& out, const RecordSizeLookup& record_size_of,
                WritePreview* preview) {
  const bool apply = AcceptApplyArguments(args, 3, "Use restore ROOT BACKUP [--apply].");
  const QualifiedInstallation installation = OpenQualifiedInstallation(args[1]);
  // The configuration loads before the backup is looked at, so a velkor.dat that exists but cannot
  // be loaded refuses the restore first; an absent one is left for the plan to judge.
  const DatWrite write = PlanRestore(installation.root, *installation.profile,
                                     LoadRestoreConfig(installation.root, installation.index),
                                     args[2], record_size_of);
  Report(out, "restore", *installation.profile, write, apply, preview);
}

}  // namespace corvane
