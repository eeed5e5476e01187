// The engine's driver: the entry of a run (a command line or the command
// block), the command line taken apart into R, the run and its sections, and
// the guard that ends a run an exception broke off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kvexeng.h"

namespace kvex {

// The program's name and version, as "--version" prints them (both command
// lines, the keyword one and the shell one).
inline constexpr const char* PROGTITLE = "kvexeng 1.2";

// Entry and run.
std::uint16_t WINMAIN(Run& R, const std::string& lpszCmdLine);
// The run of a parsed command line (names and options in R): inputs and
// outputs opened, the sections compared, the end message given; the code.
std::uint16_t RunParsed(Run& R);
// One comparison of two named files with the given option keywords and no
// listing, the names not parsed; the totals stay in R.M.
std::uint16_t RunFiles(Run& R, const std::string& NewName, const std::string& OldName,
                       const std::string& Keywords);

// The command line.
void CmdLnBkDown(Run& R, const std::string& CmdLine);
// The option keywords of the command line, in the order they are tried.
std::vector<std::string> OptionKeywords();
// Where the option keywords of CmdLine start: just past the two file names.
std::size_t KeywordStart(const std::string& CmdLine);
// Sets the don't-process option named by its keyword (dcpp, dpyt, ...),
// clearing the others; false for a word that names none.
bool SetDpKeyword(MS& M, const char* keyword);

// The run sequence.
void Inita(Run& R);
void ProcSeq(Run& R);
void ReadPass(Run& R);
void FreeIoAreas(Run& R);
void EndProc(Run& R);
// Ends a run that an exception broke off (see RunGuarded).
void AbortRun(Run& R);
// Runs body, a whole run on R, and returns its code. An exception escaping
// it is reported on standard error (through R.ErrText) and ends the run with
// AbortRun: code ERR_F_ALLOC unless the run had already failed, the ERROR01
// line at the end of the listing, the listing closed.
std::uint16_t RunGuarded(Run& R, const std::function<std::uint16_t()>& body);

// What the command block holds from the moment the command line has been
// copied out until a run ends normally (93 characters).
inline constexpr const char* UNEXPECTEDMSG =
    " Unexpected error has occurred.  Error condition may be better determined via the output "
    "file";

// Puts text into the caller's command block, or, in direct mode, into the
// run's own stand-in for it.
void SetCmdText(Run& R, const std::string& text);

// Adds one line to the faults the program reports on standard error.
void ReportFault(Run& R, const std::string& text);

}  // namespace kvex
