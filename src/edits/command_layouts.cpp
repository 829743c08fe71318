/*
 * Builds a fresh list on each call from the commands' own layout functions, in fixed order.
 */
#include "edits/command_layouts.h"

#include "edits/archive_records.h"
#include "edits/ban_event.h"
#include "edits/server_records.h"

namespace corvane {

std::vector<CommandLayout> CommandLayouts() {
  return {ServerRecordLayout(), EventRecordLayout(), ArchiveRecordLayout()};
}

}  // namespace corvane
