// Temporary stand-in until line preparation provides BlankCmtPart.
#include "kvexeng.h"
namespace kvex {
void BlankCmtPart(WkS* W);
__attribute__((weak)) void BlankCmtPart(WkS* W) {
  if (W->CmtOfs < 0 || W->LchP == nullptr) return;
  for (int k = W->CmtOfs; k < W->UCLnLen; ++k) W->LchP[k] = BLKCHAR;
}
}  // namespace kvex
