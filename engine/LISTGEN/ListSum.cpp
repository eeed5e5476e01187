// Placeholder: the summary.
#include "ListInt.h"
namespace kvex {
void ListSum(Run&) {}
}  // namespace kvex
