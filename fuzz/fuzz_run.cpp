// Fuzzes a whole comparison: two arbitrary files, an arbitrary listing type
// and arbitrary options, listed into a private directory.
#include <cstddef>
#include <cstdint>

#include "FuzzPaths.h"
#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvexfuzz::Check(kvexfuzz::RunPath(kvexfuzz::ScratchDir(), {reinterpret_cast<const char*>(data), size}));
  return 0;
}
