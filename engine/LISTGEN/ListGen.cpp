// Placeholder: the listing generator.
#include "kvexeng.h"
namespace kvex {
void ListGen(Run&) {}
}  // namespace kvex
