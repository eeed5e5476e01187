// Fuzzes the command-line parser with arbitrary text.
#include <cstddef>
#include <cstdint>

#include "FuzzPaths.h"
#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvexfuzz::Check(kvexfuzz::CmdLinePath({reinterpret_cast<const char*>(data), size}));
  return 0;
}
