// Pictures of the viewer's small buttons, drawn at run time.
#pragma once

#include <QIcon>

namespace kvexui {

enum class ArrowPicture { Up, Down, Left, Right, Both };

// An arrow (or, for Both, a box with arrows to the right and downward).
QIcon ArrowIcon(ArrowPicture kind);

}  // namespace kvexui
