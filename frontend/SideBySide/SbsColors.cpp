/*
 * Turns a palette into the set of colours for the side-by-side view. Text, base, gutter and frame
 * colours come straight from palette roles, while the red and blue tints are fixed values in two
 * sets. Comparing the lightness of base and text picks the set.
 */
#include "SbsColors.h"

namespace kvsbs {

SbsColors SbsColors::From(const QPalette& p) {
  SbsColors c;
  c.text = p.color(QPalette::Text);
  c.base = p.color(QPalette::Base);
  const bool dark = c.base.lightness() < c.text.lightness();
  c.dimText = p.color(QPalette::Disabled, QPalette::Text);
  // A palette may draw disabled text like normal text; the placeholder colour then stands in.
  if (c.dimText == c.text) c.dimText = p.color(QPalette::PlaceholderText);
  c.gutter = p.color(QPalette::AlternateBase);
  c.gutterText = p.color(QPalette::PlaceholderText);
  c.current = p.color(QPalette::Highlight);
  c.frame = p.color(QPalette::Mid);
  if (dark) {
    c.filler = c.base.lighter(135);
    c.oldLine = QColor(0x4a, 0x24, 0x26);
    c.oldMark = QColor(0x96, 0x34, 0x3a);
    c.oldBlank = QColor(0x6c, 0x2e, 0x32);
    c.newLine = QColor(0x22, 0x30, 0x4e);
    c.newMark = QColor(0x33, 0x55, 0xa6);
    c.newBlank = QColor(0x2b, 0x40, 0x72);
    c.oldStrip = QColor(0xe0, 0x50, 0x50);
    c.newStrip = QColor(0x60, 0x90, 0xff);
  } else {
    c.filler = c.base.darker(112);
    c.oldLine = QColor(0xff, 0xe8, 0xe8);
    c.oldMark = QColor(0xff, 0x9e, 0x9e);
    c.oldBlank = QColor(0xff, 0xcc, 0xcc);
    c.newLine = QColor(0xe6, 0xee, 0xff);
    c.newMark = QColor(0x9c, 0xb6, 0xff);
    c.newBlank = QColor(0xc6, 0xd6, 0xff);
    c.oldStrip = QColor(0xd0, 0x20, 0x20);
    c.newStrip = QColor(0x20, 0x40, 0xe0);
  }
  // The channel averages of the two strips: the light set gives (120, 48, 128), a purple.
  c.bothStrip = QColor((c.oldStrip.red() + c.newStrip.red()) / 2, (c.oldStrip.green() + c.newStrip.green()) / 2,
                       (c.oldStrip.blue() + c.newStrip.blue()) / 2);
  return c;
}

}  // namespace kvsbs
