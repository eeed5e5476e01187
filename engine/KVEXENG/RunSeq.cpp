// Placeholder: run initialisation, section loop and end of run.
#include "kvexeng.h"
namespace kvex {
void Inita(Run&) {}
void ProcSeq(Run&) {}
void ReadPass(Run&) {}
void FreeIoAreas(Run&) {}
void EndProc(Run&) {}
}  // namespace kvex
