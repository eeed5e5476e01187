// Placeholder of the legend window.
#include "Unit3.h"

TForm3::TForm3(QWidget* parent) : QDialog(parent) {}
TForm3::~TForm3() = default;
