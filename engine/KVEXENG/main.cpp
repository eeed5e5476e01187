// The compare engine program: joins its arguments into a command line, runs
// one comparison, and returns the run's code.
#include <cstdio>
#include <string>

#include "kvexeng.h"

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  kvex::Run run;
  return kvex::WINMAIN(run, line);
}
