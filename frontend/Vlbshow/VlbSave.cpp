// Saving the captured listing to a text file with CR LF line ends.
#include "VlbSave.h"

#include <QSaveFile>

#include "VlbRows.h"

namespace kvexui {

// The file holds exactly the saved form, or (on any error) the
// previous contents; the save goes through a temporary file that replaces
// the target only once everything is written.
bool SaveListing(const QString& path, const QList<QByteArray>* list, const QString& header,
                 bool mx80, QString* error) {
  static const QByteArray kLineEnd("\r\n");
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error != nullptr) *error = file.errorString();
    return false;
  }
  QByteArray out(" ");
  out += kLineEnd;
  out += (mx80 ? Mx80HeaderText(header) : header).toUtf8();
  out += kLineEnd;
  const qsizetype count = list == nullptr ? 0 : list->size();
  for (qsizetype j = 0; j < count; ++j) {
    out += mx80 ? list->at(j) : RowBytes(*list, j);
    out += kLineEnd;
  }
  if (file.write(out) != out.size() || !file.commit()) {
    if (error != nullptr) *error = file.errorString();
    file.cancelWriting();
    return false;
  }
  return true;
}

}  // namespace kvexui
