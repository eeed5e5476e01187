// The options the front end answers on its own command line before it opens
// any window: --help and --version, and "--" before file names that begin
// with a dash.
#pragma once

#include <QString>
#include <QStringList>

namespace kvfe {

enum class StartRequest { Run, Help, Version };

// Help or Version when "--help" or "--version" stands among the
// arguments (Args without the program name) before any "--"; the first of
// them decides. Run otherwise.
StartRequest ScanStartOptions(const QStringList& Args);

// The file-name arguments, new file first: Args without a first "--", the
// two names swapped when Args begins with "--old-first".
QStringList FileArguments(const QStringList& Args);

// The usage text printed by --help and the line printed by --version.
QString UsageText();
QString VersionText();

}  // namespace kvfe
