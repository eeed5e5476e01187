// The legend window TForm3.
#include "Unit3.h"

#include <QEvent>
#include <QLabel>

#include "ReadableColour/ReadableColour.h"
#include "ui_Unit3.h"

namespace {
// The rows by the name that follows "LblFlag" and "LblText", with the colour
// the viewer gives to their lines: plain text, new file blue, old file red.
struct LegendRow {
  const char* name;
  QColor designed;
};
const LegendRow kRows[] = {
    {"Blank", kvfe::kPlainTextColour}, {"Ins", QColor(0, 0, 255)},   {"Del", QColor(255, 0, 0)},
    {"InsMv", QColor(0, 0, 255)},      {"DelMv", QColor(255, 0, 0)}, {"RefNew", QColor(0, 0, 255)},
    {"RefOld", QColor(255, 0, 0)}};
}  // namespace

// A fixed-size window with a single border and only the close box.
TForm3::TForm3(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TForm3>()) {
  ui->setupUi(this);
  setFixedSize(494, 216);
  setModal(false);
  ApplyColours();
}

// The labels of each row take the row's designed colour as the
// viewer shows it on this palette (the plain row the palette's own text
// colour), so that they stay readable on light and dark colour schemes.
void TForm3::ApplyColours() {
  for (const LegendRow& row : kRows) {
    const QColor shown =
        kvfe::ShownTextColour(row.designed, palette(), QPalette::WindowText, QPalette::Window);
    for (const char* part : {"LblFlag", "LblText"}) {
      auto* label = findChild<QLabel*>(QLatin1String(part) + QLatin1String(row.name));
      if (label == nullptr) continue;
      label->setStyleSheet(QString());
      QPalette colours = palette();
      colours.setColor(QPalette::WindowText, shown);
      label->setPalette(colours);
    }
  }
}

void TForm3::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) ApplyColours();
}

TForm3::~TForm3() = default;

// Hides the legend; it is shown again by the viewer.
void TForm3::ButCloseClick() { close(); }
