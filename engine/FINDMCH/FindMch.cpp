// Placeholder: the match finder.
#include "kvexeng.h"
namespace kvex {
void FindMch(MS*, FileBk*, FileBk*) {}
}  // namespace kvex
