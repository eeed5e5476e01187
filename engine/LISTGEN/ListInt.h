// Routines shared inside the listing module: the summary and the update deck.
#pragma once

#include "kvexeng.h"

namespace kvex {

// Summary and statistics section, after the last section.
void ListSum(Run& R);

// Update listing ("revdel").
void ReclassRevdL(Run& R);
// One block of the update walk: from the block counters R.L.VTots, writes the
// replace, insert or delete record for the block starting at new index Lindx
// and old index Ridx, and advances both past it.
void EmitUpdBlock(Run& R, int& Lindx, int& Rindx);
void PrtURep(Run& R, int Ridx, long RepStart, int InsLen, int DelLen);
void PrtUIns(Run& R, int Ridx, long SynNewRec, int InsLen);
void PrtUDel(Run& R, long DelStart, int DelLen);
void ListSumU(Run& R);

}  // namespace kvex
