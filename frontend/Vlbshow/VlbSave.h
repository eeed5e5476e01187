// Saving the captured listing to a text file.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace kvexui {

// Writes the saved form of the listing to path: a line of one blank, the
// header, then every line (80-column mode: the header without its "Ref#  "
// column title and the listing lines unchanged; else the whole header and
// the numbered row texts). Lines end in CR LF; listing bytes are written as
// they are. On failure returns false with the file error in *error and
// leaves an existing file at path as it was.
bool SaveListing(const QString& path, const QList<QByteArray>* list, const QString& header,
                 bool mx80, QString* error);

}  // namespace kvexui
