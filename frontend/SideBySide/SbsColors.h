// The side-by-side view's colours, taken from the palette: the listing's
// meaning (old file red, new file blue) as tints that keep the text legible
// on a light and on a dark palette.
#pragma once

#include <QColor>
#include <QPalette>

namespace kvsbs {

struct SbsColors {
  QColor text, dimText, base, gutter, gutterText, filler, current;
  QColor oldLine, oldMark, oldBlank;  // a changed old line, its changed text, its changed blanks
  QColor newLine, newMark, newBlank;
  QColor oldStrip, newStrip, bothStrip, frame;

  // The colours for a palette; dark when its base is darker than
  // its text.
  static SbsColors From(const QPalette& p);
};

}  // namespace kvsbs
