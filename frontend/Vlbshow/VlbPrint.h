// Printing of the captured listing in a fixed-pitch font.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QPrinter;

namespace kvexui {

struct ListingPrintJob {
  const QList<QByteArray>* list = nullptr;  // the captured listing
  QString header;                           // the viewer's header text
  bool mx80 = false;                        // 80-column mode of the main window
  int pointSize = 10;
};

// True when every printed line of job, at its font size, fits the width of
// a portrait page of printer (its paper size and margins) after the left
// margin; the orientation the printer now has does not matter.
bool FitsPortrait(QPrinter& printer, const ListingPrintJob& job);

// Prints the listing on printer page by page: a bold heading with the page
// number on each page, then the lines. Returns the number of pages begun,
// 0 when the printer could not be opened.
int PrintListing(QPrinter& printer, const ListingPrintJob& job);

}  // namespace kvexui
