// Placeholder: the program entry and the command-line parser.
#include "kvexeng.h"
namespace kvex {
std::uint16_t WINMAIN(Run& R, const std::string&) { return R.M.RetCode; }
void CmdLnBkDown(Run&, const std::string&) {}
}  // namespace kvex
