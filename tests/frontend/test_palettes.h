// A light and a dark colour scheme for the tests of text colours, and the
// checks that a shown colour is the designed one made readable.
#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>

#include "ReadableColour/ReadableColour.h"

namespace kvextest {

// The style's own light scheme.
inline QPalette LightPalette() { return QApplication::style()->standardPalette(); }

// A dark scheme as dark desktop themes set it: light text on dark grey.
inline QPalette DarkPalette() {
  QPalette p;
  const QColor window(53, 53, 53), base(42, 42, 42), text(230, 230, 230);
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(g, QPalette::Window, window);
    p.setColor(g, QPalette::WindowText, text);
    p.setColor(g, QPalette::Base, base);
    p.setColor(g, QPalette::AlternateBase, window);
    p.setColor(g, QPalette::Text, text);
    p.setColor(g, QPalette::Button, window);
    p.setColor(g, QPalette::ButtonText, text);
    p.setColor(g, QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(g, QPalette::HighlightedText, Qt::black);
  }
  return p;
}

// Sets the application's colour scheme for the life of the object and puts
// the light one back after it, also when a check fails on the way.
class SchemeGuard {
 public:
  explicit SchemeGuard(const QPalette& scheme) { Set(scheme); }
  ~SchemeGuard() { Set(LightPalette()); }
  void Set(const QPalette& scheme) {
    QApplication::setPalette(scheme);
    QCoreApplication::processEvents();  // the windows take the new scheme
  }
};

// True when Shown keeps the hue of Designed (blue stays blue, red red) and
// is readable on Background.
inline bool ReadableFormOf(const QColor& Shown, const QColor& Designed, const QColor& Background) {
  const int hueGap = qAbs(Shown.hsvHue() - Designed.hsvHue());
  return qMin(hueGap, 360 - hueGap) <= 2 && kvfe::ContrastRatio(Shown, Background) >= kvfe::kMinTextContrast;
}

}  // namespace kvextest
