// Placeholder: the input file reader.
#include "kvexeng.h"
namespace kvex {
void MOpen(Run&, FileBk*, FileBk*) {}
void MRead(const MS&, FileBk* F) { F->EndF = true; }
}  // namespace kvex
