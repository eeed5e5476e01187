// Plain-words causes of the engine's failures, for the one line that the
// program prints on standard error when a run cannot go on.
#pragma once

#include <string>

namespace kvex {

// Why name cannot be opened as an input file, from the file as it is now:
// the system's reason ("No such file or directory", "Permission denied"),
// "is a directory", "is not a regular file", or "no name was given".
std::string InputOpenCause(const std::string& name);

// The line that says an input cannot be opened: "cannot open the <which>
// file <path>: <cause>", which being "new" or "old" and path the name made
// absolute.
std::string InputOpenFault(const char* which, const std::string& name);

// A fault text of the form "<what>: <reason>" with the file's name put after
// the what: "<what> <name>: <reason>". A text without ": " gets the name in
// front of it ("<name>: <text>").
std::string NamedFault(const std::string& fault, const std::string& name);

}  // namespace kvex
