// Reading the engine's listing file into the result list.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace kvfe {

// Entries the result list can hold; one more line is an overflow.
inline constexpr qsizetype RESULTLIST_CAPACITY = 16368;
// Characters kept of one listing line; the rest of a longer line is skipped.
inline constexpr qsizetype RESULT_LINE_MAX = 255;

struct CaptureOutcome {
  bool Overflow = false;   // a line did not fit into the list
  int LineCounter = 0;     // lines read, the one that did not fit included
};

// Appends the CR LF lines of the file FileName to List, each cut to
// RESULT_LINE_MAX bytes, until the end of the file; at least one line is
// always read, so an empty (or unreadable) file gives one empty line. Stops
// at the first line that would make List exceed Capacity.
CaptureOutcome CaptureListing(const QString& FileName, QList<QByteArray>& List,
                              qsizetype Capacity = RESULTLIST_CAPACITY);

// Bytes shown as text: UTF-8 where they are valid UTF-8, else Latin-1.
QString DecodeListingBytes(const QByteArray& Bytes);

}  // namespace kvfe
