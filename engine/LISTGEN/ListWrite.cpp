// Placeholder: the listing file writer.
#include "kvexeng.h"
namespace kvex {
ListState::ListState() {}
void ListPut(Run&) {}
void MWrite(Run&, const char*) {}
void WriteL(Run&, const char*, int) {}
void PutOutMsg(Run&, const char*) {}
void PutTrMsg(Run&) {}
void Inita2(Run&) {}
void GenNewHVal(Run&) {}
std::uint16_t CheckValue(std::uint16_t acc, const char*, int) { return acc; }
}  // namespace kvex
