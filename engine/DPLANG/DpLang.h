// Comment-blind comparison for today's languages: string-aware filters that
// find the comments of Python, shell-like languages, SQL, Lua, markup,
// C-family languages and TeX-like languages, and the choice of one by file
// type. A filter scans each line once, from the state the line before left
// (CmtState), so a comment or string open at a line's end goes on in the
// next line, also across sections.
#pragma once

#include <cstdint>
#include <string>

#include "Filters.h"
#include "kvexeng.h"

namespace kvex {

// The language filters, in the order of their keywords in the table.
enum class DpLang : std::uint8_t { None = 0, Python, Shell, Sql, Lua, Xml, CFamily, Tex };

// What a language filter leaves open at a line's end (CmtState::LOpen).
enum DpOpen : std::uint8_t { OPEN_NONE = 0, OPEN_COMMENT, OPEN_STRING };

// The keyword of a language filter ("dpyt", ...), null for None.
const char* DpLangKeyword(DpLang l);

// Marks the comments of line W of file F for language l: blanks them in the
// compare phase (the listing phase only marks, unless "xdpl"), sets WkSCmt
// when nothing but comment and blanks is on the line, WkSPCmt when code is
// left, records the first comment position in CmtOfs, and carries what is
// open at the line's end in F's comment state.
void DpLangLine(Run& R, FileBk* F, WkS* W, DpLang l, DpPhase phase);

// The don't-process keyword for a file ("dpyt", "dcfm", "ddlc", ...): by its
// name's extension or its whole name (Makefile, Dockerfile, ...), and for a
// name without an extension by the program a "#!" first line names; null
// when nothing fits. The one table of file types.
const char* DpKeywordForFile(const std::string& name, const std::string& firstLine);

}  // namespace kvex
