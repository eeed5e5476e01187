// The listing: each compared section classified and listed in the listing
// type asked for, the summary after the last one, the update deck, and the
// writer that puts every line into the listing file.
#pragma once

#include <cstdint>

#include "kvexeng.h"

namespace kvex {

void ListGen(Run& R);
void ListPut(Run& R);
// ListPut for a 132-character line other than LineOut, which stays as it is.
void ListPutLine(Run& R, const char* line);
void MWrite(Run& R, const char* LineP);
void WriteL(Run& R, const char* LineBufP, int LineLen);
void PutOutMsg(Run& R, const char* Msg);
void PutTrMsg(Run& R);
void Inita2(Run& R);
void GenNewHVal(Run& R);
std::uint16_t CheckValue(std::uint16_t acc, const char* bytes, int len);
// The summary's name of the don't-process option in force, null for none.
const char* DpOptName(const MS& M);

}  // namespace kvex
