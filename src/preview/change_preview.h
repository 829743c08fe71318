#pragma once

#include "platform/output.h"
#include "write/report.h"

namespace corvane {

// The preview that corvane-preview hands every write command's report.
//
// When the write changes the file, first what its apply would meet, one line
// each:
//
//   Target=PATH          the file the apply would replace (CheckApplyTarget,
//                        write/report.h), shown as DisplayText
//   Refusal=MESSAGE      only when the commit's checks that touch nothing
//                        would refuse the apply: their own message
//   Warning=MESSAGE      only for velkor.dat whose DataPath the write
//                        changes to one the reads refuse: the message of
//                        ResolveDataDirectory (layout/load_catalog.h)
//
// Then, also for an unchanged file, the change of the target file laid out
// by the installation's own records.112 type for that file (the DAT
// catalog's row; velkor.dat is RecConfig), the inspected bytes against the
// bytes the command would commit, printed as PrintRecordChange does.
class ChangePreview : public WritePreview {
 public:
  void Show(Output& out, const DatWrite& write) override;
};

}  // namespace corvane
