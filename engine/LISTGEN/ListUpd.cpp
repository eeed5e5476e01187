// Placeholder: the update listing.
#include "ListInt.h"
namespace kvex {
void ReclassRevdL(Run&) {}
void EmitUpdBlock(Run&, int&, int&) {}
void PrtURep(Run&, int, long, int, int) {}
void PrtUIns(Run&, int, long, int) {}
void PrtUDel(Run&, long, int) {}
void ListSumU(Run&) {}
}  // namespace kvex
