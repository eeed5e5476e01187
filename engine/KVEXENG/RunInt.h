// Routines shared by the engine's entry, its run sequence and its reader.
#pragma once

#include <string>

#include "kvexeng.h"

namespace kvex {

// What the command block holds from the moment the command line has been
// copied out until a run ends normally (93 characters).
inline constexpr const char* UNEXPECTEDMSG =
    " Unexpected error has occurred.  Error condition may be better determined via the output "
    "file";

// Puts text into the caller's command block, or, in direct mode, into the
// run's own stand-in for it.
void SetCmdText(Run& R, const std::string& text);

// Adds one line to the faults the program reports on standard error.
void ReportFault(Run& R, const std::string& text);

}  // namespace kvex
