/*
 * Keeps one pointer to the view in force; each ScopedFileView saves the pointer it finds and puts
 * it back, so nested scopes must end in reverse order.
 */
#include "platform/file_view.h"

namespace corvane::platform {

namespace {

// Not owned: the installed view must outlive its scope.
const FileView* active_view = nullptr;

}  // namespace

const FileView* ActiveFileView() { return active_view; }

const Bytes* ServedFile(const std::string& path) {
  // Paths match byte for byte. An empty served file gives a pointer to empty bytes, not null.
  if (active_view == nullptr) return nullptr;
  const auto found = active_view->files.find(path);
  return found == active_view->files.end() ? nullptr : &found->second;
}

ScopedFileView::ScopedFileView(const FileView& view) : previous_(active_view) {
  active_view = &view;
}

ScopedFileView::~ScopedFileView() { active_view = previous_; }

}  // namespace corvane::platform
