// The language filters' entry: marking a line's comments as the other
// don't-process filters do, and the choice of a filter by file type.
#include "DpLang.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "AsciiCase.h"
#include "DpScan.h"

namespace kvex {

namespace {

struct ByExtension {
  const char* ext;  // with its dot, lower case
  const char* keyword;
};

// The file types each language filter is chosen for. Extensions compare in
// lower case.
constexpr ByExtension EXTENSIONS[] = {
    {".py", "dpyt"},    {".pyw", "dpyt"},   {".pyi", "dpyt"},
    {".sh", "dshl"},     {".bash", "dshl"},   {".zsh", "dshl"},
    {".ksh", "dshl"},    {".pl", "dshl"},     {".pm", "dshl"},
    {".rb", "dshl"},     {".r", "dshl"},      {".yml", "dshl"},
    {".yaml", "dshl"},   {".toml", "dshl"},   {".cmake", "dshl"},
    {".mk", "dshl"},     {".sql", "dsql"},      {".lua", "dlua"},
    {".html", "dxml"},     {".htm", "dxml"},      {".xml", "dxml"},
    {".svg", "dxml"},      {".xsd", "dxml"},      {".xsl", "dxml"},
    {".c", "dcfm"},    {".h", "dcfm"},    {".cc", "dcfm"},
    {".cpp", "dcfm"},  {".cxx", "dcfm"},  {".hpp", "dcfm"},
    {".hh", "dcfm"},   {".hxx", "dcfm"},  {".java", "dcfm"},
    {".js", "dcfm"},   {".mjs", "dcfm"},  {".jsx", "dcfm"},
    {".ts", "dcfm"},   {".tsx", "dcfm"},  {".cs", "dcfm"},
    {".go", "dcfm"},   {".rs", "dcfm"},   {".kt", "dcfm"},
    {".kts", "dcfm"},  {".swift", "dcfm"}, {".tex", "dtex"},
    {".sty", "dtex"},      {".m", "dtex"},
    {".erl", "dtex"},      {".hrl", "dtex"},
    // The file types of the older options.
    {".pas", "ddlc"},      {".dpr", "ddlc"},      {".inc", "ddlc"},
    {".bas", "dvbc"},      {".cls", "dvbc"},      {".frm", "dvfc"},
    {".ctl", "dvfc"},      {".bat", "drem"},      {".cmd", "drem"},
    {".ini", "dsem"},      {".s", "dpds"},        {".asm", "dpds"},
};

// Whole names (compared as they are) for files without an extension.
constexpr ByExtension NAMES[] = {
    {"Makefile", "dshl"},    {"makefile", "dshl"}, {"GNUmakefile", "dshl"},
    {"Dockerfile", "dshl"},  {"CMakeLists.txt", "dshl"},
    {"Rakefile", "dshl"},    {"Gemfile", "dshl"},
};

// Programs a "#!" line may name, by the last step of its path (or the word
// after "env").
constexpr ByExtension INTERPRETERS[] = {
    {"python", "dpyt"}, {"python2", "dpyt"}, {"python3", "dpyt"},
    {"sh", "dshl"},      {"bash", "dshl"},     {"zsh", "dshl"},
    {"ksh", "dshl"},     {"dash", "dshl"},     {"perl", "dshl"},
    {"ruby", "dshl"},    {"lua", "dlua"},
};

std::string Lowered(std::string s) {
  AsciiLowerInPlace(s.data(), s.size());
  return s;
}

const char* FromShebang(const std::string& line) {
  if (line.compare(0, 2, "#!") != 0) return nullptr;
  // The words of the line: the program, and after "env" the program it runs.
  std::vector<std::string> words;
  std::size_t p = 2;
  while (p < line.size()) {
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    std::size_t e = p;
    while (e < line.size() && line[e] != ' ' && line[e] != '\t' && line[e] != '\r') ++e;
    if (e > p) words.push_back(line.substr(p, e - p));
    p = e + 1;
  }
  for (std::size_t k = 0; k < words.size() && k < 3; ++k) {
    std::string w = words[k];
    const std::size_t slash = w.rfind('/');
    if (slash != std::string::npos) w = w.substr(slash + 1);
    if (w == "env" || (!w.empty() && w[0] == '-')) continue;
    for (const auto& i : INTERPRETERS)
      if (w == i.ext) return i.keyword;
    // python3.11, lua5.4 and the like
    if (w.compare(0, 6, "python") == 0) return "dpyt";
    if (w.compare(0, 3, "lua") == 0) return "dlua";
    return nullptr;
  }
  return nullptr;
}

}  // namespace

const char* DpLangKeyword(DpLang l) {
  switch (l) {
    case DpLang::Python: return "dpyt";
    case DpLang::Shell: return "dshl";
    case DpLang::Sql: return "dsql";
    case DpLang::Lua: return "dlua";
    case DpLang::Xml: return "dxml";
    case DpLang::CFamily: return "dcfm";
    case DpLang::Tex: return "dtex";
    case DpLang::None: return nullptr;
  }
  return nullptr;
}

const char* DpKeywordForFile(const std::string& name, const std::string& firstLine) {
  const std::size_t slash = name.rfind('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  for (const auto& n : NAMES)
    if (base == n.ext) return n.keyword;
  const std::size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    const std::string ext = Lowered(base.substr(dot));
    for (const auto& e : EXTENSIONS)
      if (ext == e.ext) return e.keyword;
    return nullptr;
  }
  return FromShebang(firstLine);
}

void DpLangLine(Run& R, FileBk* F, WkS* W, DpLang l, DpPhase phase) {
  dplang::CmtRanges found;
  dplang::Scan(l, W->LchP, W->UCLnLen, F->Cmt, found);
  if (found.n == 0) return;
  const int n = W->UCLnLen;
  // Code is left when a character that is no blank stands outside every
  // comment.
  bool code = false;
  int at = 0;
  for (int r = 0; r < found.n && !code; ++r) {
    for (int i = at; i < found.start[r] && !code; ++i) code = W->LchP[i] != BLKCHAR;
    at = found.end[r];
  }
  for (int i = at; i < n && !code; ++i) code = W->LchP[i] != BLKCHAR;
  W->CmtOfs = static_cast<std::int16_t>(
      W->CmtOfs >= 0 ? std::min<int>(W->CmtOfs, found.start[0]) : found.start[0]);
  if (code)
    W->WkSPCmt = true;
  else
    W->WkSCmt = true;
  // The listing phase marks the line and leaves its text as read, unless
  // "xdpl" keeps the comments out of the listing.
  if (phase == DpPhase::Listing && !R.M.XDpL) return;
  for (int r = 0; r < found.n; ++r)
    std::memset(W->LchP + found.start[r], BLKCHAR,
                static_cast<std::size_t>(std::min(found.end[r], n) - found.start[r]));
}

}  // namespace kvex
