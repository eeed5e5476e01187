// Text colours that stay readable on whatever background the desktop's
// colour scheme gives: a designed colour is kept when it stands out enough
// from the background, else made darker (on a light background) or lighter
// (on a dark one) until it does, keeping its hue.
#pragma once

#include <QColor>
#include <QPalette>

namespace kvfe {

// The least contrast ratio of text against its background (the usual
// accessibility guideline for body text).
inline constexpr double kMinTextContrast = 4.5;

// The contrast ratio of two colours by their relative luminance,
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on
// white.
double ContrastRatio(const QColor& A, const QColor& B);

// Designed when its contrast against Background reaches Minimum;
// else the colour nearest to Designed along its way to black (Background
// light) or to white (Background dark) that reaches it.
QColor ReadableOn(const QColor& Designed, const QColor& Background, double Minimum = kMinTextContrast);

// The designed colour of plain text (matched lines and their legend row).
inline const QColor kPlainTextColour{0, 0, 0};

// The colour text designed in Designed is shown in on Palette:
// the palette's Text role colour for plain text (kPlainTextColour), else
// Designed made readable on the palette's Background role colour.
QColor ShownTextColour(const QColor& Designed, const QPalette& Palette, QPalette::ColorRole Text,
                       QPalette::ColorRole Background);

}  // namespace kvfe
