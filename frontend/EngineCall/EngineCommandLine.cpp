/*
 * Joins the names, listing type and options into one string, quoting only the names that need it.
 */
#include "EngineCommandLine.h"

namespace kvfe {

QString QuoteEngineName(const QString& Name) {
  const QChar quote = QLatin1Char('"');
  if (!Name.contains(QLatin1Char(' ')) && !Name.contains(quote)) return Name;
  QString doubled = Name;
  // Doubling comes before the enclosing quotes, which must stay single: a "b" becomes "a ""b""".
  // An empty name stays empty, without quotes.
  doubled.replace(quote, QStringLiteral("\"\""));
  return quote + doubled + quote;
}

QString EngineCommandLine(const QString& NewName, const QString& OldName, const QString& ListType,
                          const QString& ListingName, const QString& Options) {
  const QChar blank = QLatin1Char(' ');
  return QuoteEngineName(NewName) + blank + QuoteEngineName(OldName) + blank + ListType + blank +
         QStringLiteral(" ot=") + QuoteEngineName(ListingName) + blank + Options;
}

}  // namespace kvfe
