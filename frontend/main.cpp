// The windowed front end's start: the program title, the windows, the loop.
#include <QApplication>

#include "Unit1.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(kvfe::PROGRAM_TITLE));
  // The main window creates the viewer and the legend, which exist for the
  // whole run and are only shown and hidden; closing it ends the program.
  TForm1 form(QApplication::arguments().mid(1));
  form.show();
  return app.exec();
}
