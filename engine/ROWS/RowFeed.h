// Feeds a run's row sinks: attaches sinks to a run and walks each classified
// section into rows. The run sequence calls the Rows* steps; with no sink
// attached every step does nothing.
#pragma once

#include <memory>
#include <string>

#include "RowSink.h"
#include "kvexeng.h"

namespace kvex {

// Makes sink receive the rows of run R (before the run starts). Several
// sinks may be attached; each receives every call.
void AttachRowSink(Run& R, std::shared_ptr<RowSink> sink);

// After the command line is parsed: attaches the "pairs=" writer when the
// keyword was given, and lets a run without a listing still classify every
// section as a long listing does. False (RetCode set, fault reported) when the
// data file would replace an input or the listing.
bool RowsPrepare(Run& R);

// After both inputs are open: starts every sink. False (RetCode set) when one
// cannot start.
bool RowsBegin(Run& R);

// After a section is classified and listed, before its records are released:
// hands every line of the section to the sinks.
void RowsSection(Run& R);

// At the end of the run, once the end message is known (endMessage is what
// the command block receives): completes the sinks after a run that succeeded,
// or abandons them. Sets RetCode when a sink cannot complete.
void RowsEnd(Run& R, const std::string& endMessage);

}  // namespace kvex
