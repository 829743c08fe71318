/*
 * Decides by the first character alone; empty text is not absolute.
 */
#include "layout/dat_directory.h"

namespace corvane {

bool IsAbsoluteDatDirectory(std::string_view text) { return !text.empty() && text[0] == '/'; }

}  // namespace corvane
