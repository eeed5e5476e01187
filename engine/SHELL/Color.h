// Colours of the shell interface's terminal output, the ones git uses:
// bold headers, cyan hunk heads, red removed and green added lines.
#pragma once

#include <cstdio>
#include <string>

#include "ShellArgs.h"

namespace kvex::shell {

inline constexpr const char* COLORMETA = "\033[1m";
inline constexpr const char* COLORFRAG = "\033[36m";
inline constexpr const char* COLOROLD = "\033[31m";
inline constexpr const char* COLORNEW = "\033[32m";
inline constexpr const char* COLORMOVED = "\033[35m";
inline constexpr const char* COLORRESET = "\033[m";

// Whether output gets colours: always, never, or (auto) only when it goes
// to standard output, standard output is a terminal and NO_COLOR is unset
// or empty.
bool WantColor(ColorWhen when, bool toFile);

// Writes one listing line (with its line end) coloured by its change
// marker: insertions green, deletions red, reformatted lines cyan, moved
// lines magenta, the file and column headers bold. False on a write error.
bool PutListingLine(std::FILE* out, const std::string& line);

// Writes text wrapped in the colour code (null: no colour), keeping a line
// end after the reset so that a terminal's next line starts uncoloured.
void PutColored(std::FILE* out, const char* code, const char* text, std::size_t n);

}  // namespace kvex::shell
