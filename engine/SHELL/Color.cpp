/*
 * Decides whether output is coloured and writes text wrapped in terminal escape codes.
 * PutListingLine picks a code from the marker at the start of a line and passes it to PutColored,
 * which writes the text plain when the code is null. Neither of them asks WantColor, so a caller
 * has to do that first.
 */
#include "Color.h"

#include <cstdlib>

#include <unistd.h>

namespace kvex::shell {

bool WantColor(ColorWhen when, bool toFile) {
  // Tested first, so Always also wins over toFile and NO_COLOR.
  if (when == ColorWhen::Always) return true;
  if (when == ColorWhen::Never || toFile) return false;
  const char* no = std::getenv("NO_COLOR");
  return (no == nullptr || *no == '\0') && isatty(STDOUT_FILENO) == 1;
}

void PutColored(std::FILE* out, const char* code, const char* text, std::size_t n) {
  if (code == nullptr) {
    std::fwrite(text, 1, n, out);
    return;
  }
  // The line end stays outside the colour.
  std::size_t body = n;
  while (body > 0 && (text[body - 1] == '\n' || text[body - 1] == '\r')) --body;
  // For "I - x\r\n", n is 7 and body is 5.
  std::fputs(code, out);
  std::fwrite(text, 1, body, out);
  std::fputs(COLORRESET, out);
  std::fwrite(text + body, 1, n - body, out);
}

bool PutListingLine(std::FILE* out, const std::string& line) {
  const char* code = nullptr;
  if (line.rfind("IM-", 0) == 0 || line.rfind("DM-", 0) == 0) {
    code = COLORMOVED;
  } else if (line.rfind("I - ", 0) == 0) {
    code = COLORNEW;
  } else if (line.rfind("D - ", 0) == 0) {
    code = COLOROLD;
  } else if (line.rfind("RN-", 0) == 0 || line.rfind("RO-", 0) == 0) {
    code = COLORFRAG;
  } else if (line.rfind("New File = ", 0) == 0 || line.rfind("Old File = ", 0) == 0 ||
             line.rfind("ID  ", 0) == 0) {
    code = COLORMETA;
  }
  PutColored(out, code, line.data(), line.size());
  // The stream's error flag is sticky, so an earlier failed write also gives false.
  return std::ferror(out) == 0;
}

}  // namespace kvex::shell
