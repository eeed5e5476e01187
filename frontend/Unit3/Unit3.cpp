// The legend window TForm3.
#include "Unit3.h"

#include "ui_Unit3.h"

// Contract: a fixed-size window with a single border and only the close box.
TForm3::TForm3(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TForm3>()) {
  ui->setupUi(this);
  setFixedSize(494, 216);
  setModal(false);
}

TForm3::~TForm3() = default;

// Contract: hides the legend; it is shown again by the viewer.
void TForm3::ButCloseClick() { close(); }
