// Placeholder: line preparation.
#include "kvexeng.h"
namespace kvex {
void ProcLines(Run&) {}
std::int16_t Cmpress(const char*, char*, int) { return 0; }
std::uint16_t LineHash(const char*, int) { return 0; }
}  // namespace kvex
