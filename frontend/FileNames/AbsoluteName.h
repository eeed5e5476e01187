// File names the front end keeps: made absolute when given relative, so that
// a name kept in a history or the settings names the same file after a start
// from another directory.
#pragma once

#include <QString>

namespace kvfe {

// An empty Name stays empty; an absolute Name is returned as given
// (links are not resolved, nothing is cleaned); a relative Name is joined to
// Base (the working directory when Base is empty) and cleaned of "." and ".."
// steps and repeated "/".
QString AbsoluteName(const QString& Name, const QString& Base = QString());

// The text of a name box as it is kept: unchanged when the name it
// holds (Text without surrounding blanks) is empty or absolute; else that
// name made absolute by AbsoluteName.
QString KeptName(const QString& Text);

}  // namespace kvfe
