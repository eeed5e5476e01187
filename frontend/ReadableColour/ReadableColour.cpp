#include "ReadableColour.h"

#include <cmath>

namespace kvfe {

namespace {

// Steps of the search for the nearest readable colour; 2^-20 of the way is
// finer than one step of an 8-bit channel.
constexpr int kSearchSteps = 20;

double Linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c) {
  return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

// The colour t of the way from `from` to `to` (t in 0 to 1).
QColor Mix(const QColor& from, const QColor& to, double t) {
  return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                          float(from.greenF() + (to.greenF() - from.greenF()) * t),
                          float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

}  // namespace

double ContrastRatio(const QColor& A, const QColor& B) {
  const double a = Luminance(A), b = Luminance(B);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ReadableOn(const QColor& Designed, const QColor& Background, double Minimum) {
  const QColor designed = Designed.toRgb();
  if (ContrastRatio(designed, Background) >= Minimum) return designed;
  // Black reaches the most contrast on a light background, white on a dark one.
  const QColor end = ContrastRatio(Qt::black, Background) >= ContrastRatio(Qt::white, Background)
                         ? QColor(Qt::black)
                         : QColor(Qt::white);
  double low = 0.0, high = 1.0;  // high always reaches Minimum (or is the end itself)
  for (int step = 0; step < kSearchSteps; ++step) {
    const double mid = (low + high) / 2;
    if (ContrastRatio(Mix(designed, end, mid), Background) >= Minimum)
      high = mid;
    else
      low = mid;
  }
  // Rounded to 8-bit channels, the colour could fall just short: step on.
  QColor found = Mix(designed, end, high).toRgb();
  found = QColor(found.red(), found.green(), found.blue());
  while (ContrastRatio(found, Background) < Minimum && found != end) {
    high = std::min(1.0, high + 1.0 / 255);
    found = Mix(designed, end, high).toRgb();
    found = QColor(found.red(), found.green(), found.blue());
    if (high >= 1.0) break;
  }
  return found;
}

QColor ShownTextColour(const QColor& Designed, const QPalette& Palette, QPalette::ColorRole Text,
                       QPalette::ColorRole Background) {
  if (Designed == kPlainTextColour) return Palette.color(QPalette::Active, Text);
  return ReadableOn(Designed, Palette.color(QPalette::Active, Background));
}

}  // namespace kvfe
