// A run of the engine whose two names are folders: the trees are compared
// and the folder summary goes where a two-file run's listing would go.
#pragma once

#include <cstdint>

#include "kvexeng.h"

namespace kvex::folder {

// Runs the folder compare for the parsed run R (both names folders) with the
// keywords of its command line; writes the summary to the listing file and
// the end message to the command block (or, in direct mode, the run's text);
// returns the run's code.
std::uint16_t FolderRun(Run& R);

}  // namespace kvex::folder
