/*
 * Builds the write commands that campaigns repeat, pairing the command line for a number n with
 * the bytes that must follow from it. In each pair both lambdas derive their value from n
 * separately, so a change to a text or formula in one must be made in the other. Building the
 * arguments also writes the request file, where the command takes one, so it has to happen before
 * the command runs. Apart from the restore, the expected bytes come from expected_edits applied to
 * the earlier content.
 */
#include "edit_cases.h"

#include <filesystem>

#include "expected_edits.h"
#include "support/temp_dir.h"

namespace corvane::campaigns {

namespace {

// The name and n together pick the file, so "port-SSH" with 12 becomes port-SSH-12.ini, and the
// same pair again names the same path.
std::string WriteRequest(const std::string& scratch, const std::string& name, int n,
                         const std::string& text) {
  const std::string path =
      (std::filesystem::path(scratch) / (name + "-" + std::to_string(n) + ".ini")).string();
  testing::WriteFileText(path, text);
  return path;
}

// For n from 0 up the result stays within 1024 to 61023, so the cast loses nothing. Neighbouring
// numbers give different ports; 60000 wraps round to 1024 again.
std::uint16_t PortOf(int n) { return static_cast<std::uint16_t>(1024 + n % 60000); }

bool ActiveOf(int n) { return n % 2 == 0; }

// The value goes straight into the command line, so no request file is written. Field and prefix
// are captured by copy because the lambdas outlive this call. With prefix "Board " and n = 7 both
// sides use "Board 7".
EditCase ConfigTextCase(const std::string& field, const std::string& prefix) {
  EditCase edit;
  edit.name = "set " + field;
  edit.target = "velkor.dat";
  edit.arguments = [field, prefix](const std::string& root, const std::string&, int n) {
    return Arguments{"set", root, field, prefix + std::to_string(n), "--apply"};
  };
  edit.expected = [field, prefix](const Bytes& before, int n) {
    return WithConfigText(before, field, prefix + std::to_string(n));
  };
  return edit;
}

}  // namespace

// Only the last extension is dropped: "a.b.dat" gives "a.b".
std::string StemOf(const std::string& relative) {
  return std::filesystem::path(relative).stem().string();
}

EditCase SetBbsNameCase() { return ConfigTextCase("BBSName", "Board "); }

EditCase SetSysopNameCase() { return ConfigTextCase("SysopName", "Sysop "); }

EditCase SetConfigLocationCase() {
  EditCase edit;
  edit.name = "set-config BBSLocation";
  edit.target = "velkor.dat";
  edit.arguments = [](const std::string& root, const std::string& scratch, int n) {
    return Arguments{"set-config", root,
                     WriteRequest(scratch, "location", n,
                                  "[Fields]\r\nBBSLocation=Harbour " + std::to_string(n) + "\r\n"),
                     "--apply"};
  };
  edit.expected = [](const Bytes& before, int n) {
    return WithConfigText(before, "BBSLocation", "Harbour " + std::to_string(n));
  };
  return edit;
}

EditCase SetServerPortCase(const std::string& protocol) {
  EditCase edit;
  edit.name = "set-server " + protocol;
  edit.target = "data/servers.dat";
  edit.arguments = [protocol](const std::string& root, const std::string& scratch, int n) {
    // The protocol is part of the file name, so cases for two protocols can share a scratch
    // directory and the same n without using one file.
    return Arguments{"set-server", root, protocol,
                     WriteRequest(scratch, "port-" + protocol, n,
                                  "[Fields]\r\nPort=" + std::to_string(PortOf(n)) + "\r\n"),
                     "--apply"};
  };
  edit.expected = [protocol](const Bytes& before, int n) {
    return WithServerPort(before, protocol, PortOf(n));
  };
  return edit;
}

EditCase DisableServersCase() {
  EditCase edit;
  edit.name = "disable-servers";
  edit.target = "data/servers.dat";
  // No value depends on n here, so the run changes bytes only when some server record still has a
  // nonzero first byte beforehand.
  edit.arguments = [](const std::string& root, const std::string&, int) {
    return Arguments{"disable-servers", root, "--apply"};
  };
  edit.expected = [](const Bytes& before, int) { return WithServersDisabled(before); };
  return edit;
}

EditCase BanEventCase() {
  EditCase edit;
  edit.name = "ban-event";
  edit.target = "data/event.dat";
  edit.arguments = [](const std::string& root, const std::string& scratch, int n) {
    // Active alternates with n while the number in Shell always moves, so n = 4 gives true with
    // "block-ip.cmd 4" and n = 6 still differs from it.
    const std::string text = std::string("[Fields]\r\nActive=") + (ActiveOf(n) ? "true" : "false") +
                             "\r\nShell=block-ip.cmd " + std::to_string(n) + "\r\n";
    return Arguments{"ban-event", root, WriteRequest(scratch, "ban", n, text), "--apply"};
  };
  edit.expected = [](const Bytes& before, int n) {
    return WithBanEvent(before, ActiveOf(n), "block-ip.cmd " + std::to_string(n));
  };
  return edit;
}

EditCase SetRecordShellCase() {
  EditCase edit;
  edit.name = "set-record event.dat";
  edit.target = "data/event.dat";
  edit.arguments = [](const std::string& root, const std::string& scratch, int n) {
    // The name must equal that of an event in the file, including case, or WithEventShell throws.
    const std::string text = "[Match]\r\nName=Nightly maintenance\r\n[Fields]\r\nShell=pack /all " +
                             std::to_string(n) + "\r\n";
    return Arguments{"set-record", root, "event.dat", WriteRequest(scratch, "shell", n, text),
                     "--apply"};
  };
  edit.expected = [](const Bytes& before, int n) {
    return WithEventShell(before, "Nightly maintenance", "pack /all " + std::to_string(n));
  };
  return edit;
}

EditCase SetArchiveDescriptionCase() {
  EditCase edit;
  edit.name = "set-archive ZIP Linux";
  edit.target = "data/archive.dat";
  edit.arguments = [](const std::string& root, const std::string& scratch, int n) {
    return Arguments{"set-archive",
                     root,
                     "zip",
                     "Linux",
                     WriteRequest(scratch, "archive", n,
                                  "[Fields]\r\nDescription=ZIP " + std::to_string(n) + "\r\n"),
                     "--apply"};
  };
  edit.expected = [](const Bytes& before, int n) {
    // Type 1 is the record that the command line calls Linux. The extension alone would not do,
    // since the campaign's file holds two ZIP records.
    return WithArchiveDescription(before, "ZIP", 1, "ZIP " + std::to_string(n));
  };
  return edit;
}

EditCase RestoreCase(const std::string& copy_path) {
  EditCase edit;
  edit.name = "restore";
  edit.target = "velkor.dat";
  edit.arguments = [copy_path](const std::string& root, const std::string&, int) {
    return Arguments{"restore", root, copy_path, "--apply"};
  };
  // The copy is read when the check is made, not when the case is built, so it must still exist
  // then. The earlier bytes play no part.
  edit.expected = [copy_path](const Bytes&, int) {
    return testing::ReadFileBytesForTest(copy_path);
  };
  return edit;
}

}  // namespace corvane::campaigns
