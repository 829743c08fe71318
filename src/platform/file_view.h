#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/bytes.h"

namespace corvane::platform {

// Files served from memory in place of the disk
// ==============================================
//
// corvane-state plans a document by running each of its blocks through the
// write command's own code. A later block must see what the earlier ones
// made, so while a plan runs, every InputFile opened on a path that the
// active view holds reads the view's bytes instead of the disk: the images
// of the DAT files that earlier blocks changed, and each block's request
// text under a name of its own. Every other path is read from the disk as
// always. Nothing is ever written through a view.
//
// The view also keeps the data directory as it stood before the document,
// so that a block changing DataPath changes where the next run looks, never
// where this plan reads (ResolveDataDirectory asks ActiveFileView()).
//
// One view at a time, installed for the length of a ScopedFileView; the
// program has one thread. corvane itself never installs one.
struct FileView {
  std::map<std::string, Bytes> files;         // full path -> bytes served
  std::optional<std::string> data_directory;  // the resolved data directory to use
};

// The view in force, or null.
const FileView* ActiveFileView();

// The bytes the active view serves for `path`, or null.
const Bytes* ServedFile(const std::string& path);

class ScopedFileView {
 public:
  explicit ScopedFileView(const FileView& view);
  ~ScopedFileView();
  ScopedFileView(const ScopedFileView&) = delete;
  ScopedFileView& operator=(const ScopedFileView&) = delete;

 private:
  const FileView* previous_;
};

}  // namespace corvane::platform
