/*
 * Measures text in screen columns, code point by code point, with utf8proc giving category and
 * width. TextCells and CellClusters both add up CharCells, so a cluster's start cell equals the
 * width of the text before it. PadToCells rests on the same sum.
 */
#include "TextCells.h"

#include <utf8proc.h>

namespace kvfe {

int CharCells(char32_t Code) {
  const utf8proc_int32_t code = static_cast<utf8proc_int32_t>(Code);
  if (!utf8proc_codepoint_valid(code)) return 1;
  const utf8proc_category_t category = utf8proc_category(code);
  if (category == UTF8PROC_CATEGORY_CC) return 1;
  const int width = utf8proc_charwidth(code);
  if (width > 0) return width;
  // Marks and format characters join the character before them; anything
  // else without a width (unassigned code points) still shows as one cell.
  switch (category) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_CF:
      return 0;
    default:
      return 1;
  }
}

int TextCells(const QString& Text) {
  int cells = 0;
  for (const char32_t code : Text.toUcs4()) cells += CharCells(code);
  return cells;
}

QList<CellCluster> CellClusters(const QString& Text) {
  QList<CellCluster> clusters;
  int cell = 0;
  for (const char32_t code : Text.toUcs4()) {
    const int cells = CharCells(code);
    const QString piece = QString::fromUcs4(&code, 1);
    // A leading mark has no cluster to join, so it is appended with Cells 0 and the next character
    // also starts at cell 0.
    if (cells == 0 && !clusters.isEmpty()) {
      clusters.last().Text += piece;
      continue;
    }
    // For "a", U+0301, U+4E2D, "b" the clusters start at cells 0, 1 and 3.
    clusters.append(CellCluster{cell, cells, piece});
    cell += cells;
  }
  return clusters;
}

QString PadToCells(const QString& Text, int Cells) {
  const int have = TextCells(Text);
  return have >= Cells ? Text : Text + QString(Cells - have, QLatin1Char(' '));
}

}  // namespace kvfe
