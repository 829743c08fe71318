/*
 * Builds a small installation on disk from files of the source tree. The constructor settles the
 * root and the release's profile, writes the records file and executable the options ask for, then
 * fills a zeroed configuration record and saves it as velkor.dat. The setters change only the
 * record in memory, so a later change needs another SaveConfig to reach the disk.
 */
#include "support/installation.h"

#include <filesystem>
#include <stdexcept>

#include "support/record_bytes.h"
#include "support/source_tree.h"

namespace corvane::testing {

namespace fs = std::filesystem;

Bytes SourceFile(const std::string& relative) {
  return ReadFileBytesForTest(SourceTreePath(relative));
}

ProfileIndex ReleaseIndex(const std::string& release) {
  // Profile names carry the version in front: "A48" matches "1.12 A48".
  for (ProfileIndex i = 0; i < kProfileCount; ++i) {
    if (std::string(Profile(i).Name) == "1.12 " + release) return i;
  }
  throw std::invalid_argument("no release " + release);
}

namespace {

// Null for a named root, so no TempDir owns that directory and it stays when the object goes.
std::unique_ptr<TempDir> TempDirUnless(const std::string& root) {
  return root.empty() ? std::make_unique<TempDir>() : nullptr;
}

}  // namespace

// temp_ is initialised before root_, which reads it, because the class declares them in that
// order; keep it so.
Installation::Installation(InstallationOptions options)
    : temp_(TempDirUnless(options.root)),
      root_(temp_ ? (temp_->Path() / "bbs").string() : options.root),
      index_(ReleaseIndex(options.release)) {
  fs::create_directories(fs::path(root_) / "data");
  const Bytes records = SourceFile("qualification/" + options.release + "/records.112");
  if (options.records == RecordsPlace::kDocs) WriteFile("docs/records.112", records);
  if (options.records == RecordsPlace::kRoot) WriteFile("records.112", records);
  // Both builds come from the A49 directory whatever the release, so options.release decides only
  // the records and the profile.
  switch (options.executable) {
    case Executable::kBuild1:
      WriteFile("velkor.exe", SourceFile("qualification/A49/velkor-build1.exe"));
      break;
    case Executable::kBuild2:
      WriteFile("velkor.exe", SourceFile("qualification/A49/velkor-build2.exe"));
      break;
    case Executable::kUnqualified:
      WriteFile("velkor.exe", BytesOf("MZ an executable nobody qualified\n"));
      break;
    case Executable::kNone:
      break;
  }

  const DataProfile& profile = Profile(index_);
  // Sized and zeroed before the setters, which write at offsets inside it; bytes no setter touches
  // stay zero.
  config_.assign(static_cast<std::size_t>(profile.RecordBytes), 0);
  SetConfigString(0, 8, profile.DataVersion);
  SetConfigField("SystemPath", root_);
  SetConfigField("DataPath", DataDir());
  SetConfigField("LogsPath", PathOf("logs"));
  SetConfigField("MsgsPath", PathOf("msgs"));
  SetConfigField("BBSName", "Harbour Light BBS");
  SetConfigField("SysopName", "Mara Quill");
  SaveConfig();
}

std::string Installation::DataDir() const { return PathOf("data"); }

std::string Installation::PathOf(const std::string& relative) const {
  // An absolute `relative` would replace root_ rather than extend it, as the path operator / does.
  return (fs::path(root_) / fs::path(relative)).make_preferred().string();
}

void Installation::SetConfigString(std::int32_t offset, std::int32_t capacity,
                                   const std::string& value) {
  PutString(config_, static_cast<std::size_t>(offset), static_cast<std::size_t>(capacity), value);
}

namespace {

const ProfileField& FieldOf(ProfileIndex index, const std::string& name) {
  const DataProfile& profile = Profile(index);
  for (std::int32_t i = 0; i < profile.FieldCount; ++i) {
    if (profile.Fields[i].Name == name) return profile.Fields[i];
  }
  throw std::invalid_argument("no profile field " + name);
}

}  // namespace

void Installation::SetConfigField(const std::string& name, const std::string& value) {
  // An unknown name throws here, before the record is touched.
  const ProfileField& field = FieldOf(index_, name);
  SetConfigString(field.Offset, field.Size, value);
}

Bytes Installation::ConfigWithName(const std::string& name) const {
  const ProfileField& field = FieldOf(index_, "BBSName");
  Bytes config = config_;
  PutString(config, static_cast<std::size_t>(field.Offset), static_cast<std::size_t>(field.Size),
            name);
  return config;
}

void Installation::SaveConfig() const { WriteFile("velkor.dat", config_); }

void Installation::WriteFile(const std::string& relative, const Bytes& bytes) const {
  const fs::path path = PathOf(relative);
  // Needed for names such as docs/records.112, whose directory the constructor does not create
  // beforehand.
  fs::create_directories(path.parent_path());
  WriteFileBytes(path.string(), bytes);
}

Bytes Installation::ReadFile(const std::string& relative) const {
  return ReadFileBytesForTest(PathOf(relative));
}

}  // namespace corvane::testing
