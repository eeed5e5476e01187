// The legend window TForm3: the change flags of the listing's ID column and
// the colours in which the results viewer shows them. A static window.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TForm3;
}

class TForm3 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* parent = nullptr);
  ~TForm3() override;

 public slots:
  void ButCloseClick();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // Gives each row its colour, readable on the window's current palette.
  void ApplyColours();

  std::unique_ptr<Ui::TForm3> ui;
};
