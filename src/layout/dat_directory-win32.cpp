/*
 * Decides by the first two characters; shorter text is not absolute, mixed slashes count.
 */
#include "layout/dat_directory.h"

namespace corvane {

bool IsAbsoluteDatDirectory(std::string_view text) {
  auto delimiter = [](char c) { return c == '\\' || c == '/'; };
  return text.size() >= 2 && (text[1] == ':' || (delimiter(text[0]) && delimiter(text[1])));
}

}  // namespace corvane
