// Placeholder of the results viewer.
#include "Vlbshow.h"

TForm2::TForm2(QWidget* parent) : QDialog(parent) {}
TForm2::~TForm2() = default;
void TForm2::Prepare(const QList<QByteArray>*, const QString&, const QString&, const QString&) {}
QString TForm2::FontSizeBoxText() const { return QStringLiteral("10"); }
void TForm2::SetLegend(TForm3*) {}
