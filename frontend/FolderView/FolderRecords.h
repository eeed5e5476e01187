// The records of a folder compare as the engine writes them (JSON Lines,
// "kvex-folder" version 1), read into a list of pairs. GUI-free.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace kvfe {

struct FolderPair {
  QByteArray path;    // relative path as bytes, '/' between its steps
  QString status;     // "only in new", "different", ...
  bool counted = false;
  qint64 inserted = 0, deleted = 0, reformatted = 0, moved = 0;
  QString reason;
  // True for the statuses that mean the two sides hold the same text.
  bool Same() const;
};

struct FolderRecords {
  QByteArray newRoot, oldRoot;
  QVector<FolderPair> pairs;
  qint64 total = 0;
  QString endMessage;
  QString error;  // set when the data could not be read
};

// Reads the folder records in data; on a malformed record sets error and
// keeps what was read before it.
FolderRecords ParseFolderRecords(const QByteArray& data);

// The path as shown: UTF-8 decoded, invalid bytes as U+FFFD.
QString ShownPath(const QByteArray& path);

}  // namespace kvfe
