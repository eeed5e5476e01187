// Placeholder: the don't-process filters.
#include "kvexeng.h"
namespace kvex {
void ProcDpLines(Run&, FileBk*, WkS*) {}

void BlankCmtPart(WkS* W) {
  if (W == nullptr || W->LchP == nullptr || !W->WkSPCmt || W->CmtOfs < 0) return;
  for (int i = W->CmtOfs; i < W->UCLnLen; ++i) W->LchP[i] = BLKCHAR;
}
}  // namespace kvex
