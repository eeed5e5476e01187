// The shell interface's program: parses the GNU-style options, prepares the
// two inputs, runs one comparison and writes the chosen format, with the
// exit status of diff (0 no differences, 1 differences, 2 trouble).
#pragma once

namespace kvex::shell {

inline constexpr int EXITSAME = 0;
inline constexpr int EXITDIFFER = 1;
inline constexpr int EXITTROUBLE = 2;

// Runs the program for argv (program name first) and returns its exit
// status. Writes only to standard output and standard error, and to the file
// that -o or the keyword "ot=" names.
int Main(int argc, const char* const* argv);

}  // namespace kvex::shell
