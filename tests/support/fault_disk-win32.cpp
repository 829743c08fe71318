/*
 * Gives tests the Windows side of the same helpers: it overwrites files in place and reads their
 * owner and access list as text. Record locks, permission bits and the creation mask have no
 * counterpart here, so those functions do nothing and return fixed answers.
 */
#include <windows.h>
// windows.h first: the security headers need its types.
#include <aclapi.h>
#include <sddl.h>

#include "support/fault_disk.h"

namespace corvane::testing {

bool GuardShutsOutWriters() { return true; }

HostRecordLock::HostRecordLock(const std::string&) {}
HostRecordLock::~HostRecordLock() = default;
bool HostRecordLock::Supported() { return false; }

bool OverwriteInPlace(const std::string& path, const Bytes& bytes) {
  // Sharing all three accesses lets the open succeed beside other handles that permit writing.
  // OPEN_EXISTING neither creates nor truncates, so bytes past the new ones stay.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  CloseHandle(file);
  return ok;
}

std::optional<unsigned> PermissionBits(const std::string&) { return std::nullopt; }

std::optional<std::string> ReportedSecurity(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The same selection is used for reading and for the text, so the result holds owner and DACL
  // only.
  const SECURITY_INFORMATION wanted = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, wanted, nullptr, nullptr, nullptr,
                            nullptr, &descriptor) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  char* text = nullptr;
  std::optional<std::string> result;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, wanted,
                                                           &text, nullptr)) {
    result = text;
    LocalFree(text);
  }
  // The descriptor is freed even when the conversion fails and the result stays empty.
  LocalFree(descriptor);
  return result;
}

unsigned SetCreationMask(unsigned) { return 0; }

}  // namespace corvane::testing
