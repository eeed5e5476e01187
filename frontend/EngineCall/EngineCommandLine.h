// The command line the front end hands to the engine through the command
// block: the two file names, the listing type, the listing file and the
// option words, each name quoted so that the engine reads it back whole.
#pragma once

#include <QString>

namespace kvfe {

// The engine program, started from the front end's own directory.
inline constexpr char ENGINE_PROGRAM[] = "kvexeng";
// Characters of the engine's end message shown on the status line.
inline constexpr int END_MESSAGE_SHOWN = 128;

// Name as the engine's parser reads a name back whole: unchanged
// when it holds neither a blank nor a double quote, else enclosed in double
// quotes with every double quote inside doubled.
QString QuoteEngineName(const QString& Name);

// New name, old name and listing type separated by single blanks,
// then a blank and " ot=" (two blanks before "ot="), the listing file's
// name, one blank and the option words. Both names and the listing name are
// quoted by QuoteEngineName; the listing type and the options stand as given.
QString EngineCommandLine(const QString& NewName, const QString& OldName, const QString& ListType,
                          const QString& ListingName, const QString& Options);

}  // namespace kvfe
