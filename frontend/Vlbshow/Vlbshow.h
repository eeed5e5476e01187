// The results viewer window TForm2.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>

class TForm3;

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);
  ~TForm2() override;

  // Opening steps of the viewer (row count, selection, header, font size box,
  // file names); the caller then runs exec(). The list is not copied: rows
  // are read from it on demand, so it must outlive the viewer's use of it.
  void Prepare(const QList<QByteArray>* ResultList, const QString& FontSizeText,
               const QString& NFName, const QString& OFName);
  // The text of the font size box, read back when the viewer closes.
  QString FontSizeBoxText() const;
  // The legend window the "&Legend" button shows.
  void SetLegend(TForm3* legend);
};
