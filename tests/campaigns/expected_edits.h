#pragma once

#include <cstdint>
#include <string>

#include "platform/bytes.h"
#include "support/installation.h"

namespace corvane::campaigns {

// What a successful write command must leave in its target, computed from
// the bytes it started from with the fixture writers, independently of the
// program's own edit code. The campaigns hold every observed state of a
// target to these.

// `set ROOT FIELD VALUE` on an A49 velkor.dat.
Bytes WithConfigText(Bytes config, const std::string& field, const std::string& value);

// `set-server ROOT PROTOCOL` with a request of one Port entry.
Bytes WithServerPort(Bytes servers, const std::string& protocol, std::uint16_t port);

// `disable-servers ROOT`.
Bytes WithServersDisabled(Bytes servers);

// `ban-event ROOT` with Active and Shell: the managed event updated in
// place, or appended after the last record with the next UID.
Bytes WithBanEvent(Bytes events, bool active, const std::string& shell);

// `set-record ROOT event.dat` matching Name and setting Shell.
Bytes WithEventShell(Bytes events, const std::string& name, const std::string& shell);

// `set-archive ROOT EXT OSTYPE` with a request of one Description entry, on
// an existing record of that extension and type.
Bytes WithArchiveDescription(Bytes archives, const std::string& extension, std::uint8_t os_type,
                             const std::string& description);

// The installation every campaign starts from: release A49 with a qualified
// executable, and servers.dat (TELNET, SSH, HTTP, FTP), event.dat (three
// events, without the managed firewall event when `managed_event` is false)
// and archive.dat (ZIP for Windows and Linux, 7Z for All) in its data
// directory.
void WriteCampaignDats(const testing::Installation& install, bool managed_event);

// The name of the managed firewall event.
inline constexpr const char* kManagedEventName = "Firewall Ban PowerShell";

}  // namespace corvane::campaigns
