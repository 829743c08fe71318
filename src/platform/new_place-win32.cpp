#include <windows.h>

#include "platform/directories-win32.h"
#include "platform/new_place.h"

namespace corvane::platform {

bool MoveToFreePlace(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists.
  return MoveFileExW(WideFromAnsi(from).c_str(), WideFromAnsi(to).c_str(),
                     MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace corvane::platform
