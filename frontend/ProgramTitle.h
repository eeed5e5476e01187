#pragma once

namespace kvfe {
// Caption of every message box of the program (main window and viewer) and
// the application's name.
inline constexpr const char* PROGRAM_TITLE = "WyKvex16 Compare Program";
}  // namespace kvfe
