// The legend window TForm3.
#pragma once

#include <QDialog>

class TForm3 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* parent = nullptr);
  ~TForm3() override;
};
