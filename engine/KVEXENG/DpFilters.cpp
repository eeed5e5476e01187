// Placeholder: the don't-process filters.
#include "kvexeng.h"
namespace kvex {
void ProcDpLines(Run&, FileBk*, WkS*) {}
}  // namespace kvex
