// The listing generator's entry for one section: title lines, the totals of
// sections that need no classification, the listing of the section, and
// after the last section the end of the change listing and the summary.
#include "ListInt.h"
#include "TextBack.h"

namespace kvex {

// Lists one section of the run. Called by the section loop after matching.
// Without a listing ("nolst") the section is classified as the Long listing
// classifies it and only added to the totals, so that the end message tells
// whether the files differ; no line is composed or written.
void ListGen(Run& R) {
  MS& M = R.M;
  if (!M.NoListL) Inita2(R);
  M.ListF = true;

  // Sections before the first difference: the lines only count as matches,
  // unless the listing or the rows show every line or a filter has to
  // classify them.
  if (!M.MisMtch) {
    if (M.LongL || M.CntlL || M.DpOpts || R.Rows)
      InitWkMat(R);
    else
      M.MatTot += R.NFB.High + 1;
  }
  M.NewTot += R.NFB.High + 1;
  M.OldTot += R.OFB.High + 1;

  if (M.NoListL) {
    if (M.MisMtch) {
      ClassifySection(R);
      CountPairsFull(R);
    }
    return;
  }

  if (M.LongL || M.CntlL ||
      (M.MisMtch && (M.DeltaL || M.ChngL || M.OvSumL || M.RevdL)))
    ListingL(R);

  // The change listing's context filter may still hold the trailing context
  // of the last change, or owe the cutoff line, when the run ends.
  if (M.ChngL && M.SeqCompF) FlushChngCtx(R);

  // A text the listing read back may come from a newer version of its file:
  // said before the summary, so that its warning line shows it.
  if (M.SeqCompF) CheckReadBackFiles(R);

  if (!M.NoSS && M.SeqCompF) {
    if (M.RevdL)
      ListSumU(R);
    else
      ListSum(R);
  }
}

}  // namespace kvex
