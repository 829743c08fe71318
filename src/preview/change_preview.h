#pragma once

#include "platform/output.h"
#include "write/report.h"

namespace corvane {

// The preview that corvane-preview hands every write command's report: the
// change of the target file laid out by the installation's own records.112
// type for that file (the DAT catalog's row; velkor.dat is RecConfig), the
// inspected bytes against the bytes the command would commit, printed as
// PrintRecordChange does.
class ChangePreview : public WritePreview {
 public:
  void Show(Output& out, const DatWrite& write) override;
};

}  // namespace corvane
