/*
 * Makes relative names absolute by working on their text, whether or not the file exists.
 */
#include "AbsoluteName.h"

#include <QDir>

namespace kvfe {

QString AbsoluteName(const QString& Name, const QString& Base) {
  if (Name.isEmpty() || QDir::isAbsolutePath(Name)) return Name;
  const QString base = Base.isEmpty() ? QDir::currentPath() : Base;
  return QDir::cleanPath(base + QLatin1Char('/') + Name);
}

QString KeptName(const QString& Text) {
  const QString name = Text.trimmed();
  // Text goes back with its blanks here; only a relative name loses them.
  if (name.isEmpty() || QDir::isAbsolutePath(name)) return Text;
  return AbsoluteName(name);
}

}  // namespace kvfe
