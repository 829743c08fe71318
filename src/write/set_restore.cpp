#include "write/set_restore.h"

#include "hash/sha256.h"
#include "install/native_binary.h"
#include "install/profiles.h"
#include "install/root.h"
#include "platform/ascii.h"
#include "platform/path_text.h"
#include "write/report.h"
#include "write/set_field.h"

namespace corvane {

void RunSetRestore(const Arguments& args, Output& out, const RecordSizeLookup& record_size_of,
                   WritePreview* preview) {
  // The dispatch only sends "set" and "restore" here, in any ASCII case.
  const std::string command = AsciiLower(args[0]);
  const bool is_set = command == "set";
  const bool apply = is_set ? AcceptApplyArguments(args, 4, "Use set ROOT FIELD VALUE [--apply].")
                            : AcceptApplyArguments(args, 3, "Use restore ROOT BACKUP [--apply].");

  // The executable is qualified before any plan: without it neither command
  // shows one.
  const std::string root = ResolveRoot(args[1]);
  const ProfileIndex index = DetectProfile(root);
  const DataProfile& profile = Profile(index);
  QualifyNativeBinary(root, profile.Name);
  const Bytes config = LoadConfigImage(root, index);

  DatWrite write;
  if (is_set) {
    write = DatWrite{root, platform::JoinPath(root, "velkor.dat"), config,
                     SetConfigFieldBytes(config, profile, args[2], args[3]), 0};
  } else {
    write = PlanRestore(root, profile, config, args[2], record_size_of);
  }

  WriteReport report;
  report.operation = command;
  report.plan_lines = {{"Profile", profile.Name},
                       {"ConfigSHA256", Sha256Hex(write.current)},
                       {"BackupRequired", "true"}};
  ReportDatWrite(out, report, write, apply, preview);
}

}  // namespace corvane
