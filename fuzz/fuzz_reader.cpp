// Fuzzes the input reader: arbitrary bytes in a file, read under arbitrary
// reader options from arbitrary start lines.
#include <cstddef>
#include <cstdint>

#include "FuzzPaths.h"
#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = kvexfuzz::ScratchDir() + "/in.bin";
  kvexfuzz::Check(kvexfuzz::ReaderPath(path, {reinterpret_cast<const char*>(data), size}));
  return 0;
}
