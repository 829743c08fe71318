/*
 * Obtains a GUID from the system and copies it field by field into the portable struct, so that
 * Windows types stay out of the shared header.
 */
#include <windows.h>
// windows.h first: objbase.h needs its types.
#include <objbase.h>

#include "platform/guid.h"

namespace corvane::platform {

std::optional<Guid> CreateGuid() {
  GUID system;
  // Any result other than S_OK counts as no GUID.
  if (CoCreateGuid(&system) != S_OK) return std::nullopt;
  Guid guid;
  guid.data1 = system.Data1;
  guid.data2 = system.Data2;
  guid.data3 = system.Data3;
  for (int i = 0; i < 8; ++i) guid.data4[i] = system.Data4[i];
  return guid;
}

}  // namespace corvane::platform
