// varneth-papers-print: the print command of varneth-papers, in a program of
// its own so that the reading commands start without loading Cairo, Pango
// and the fonts. varneth-papers hands it the arguments after "print"; it is
// not meant to be run by hand, and says what varneth-papers print says.

#include <string>
#include <vector>

#include "os/console_output.h"
#include "os/env.h"
#include "os/out_of_memory.h"
#include "papers_print.h"
#include "papers_usage.h"

int main(int argc, char** argv) {
  OutOfMemory::Install();
  if (!ConsoleOutput::Start()) return ConsoleOutput::Finish(0);
  return RunPrintCommand(std::vector<std::string>(argv + 1, argv + argc),
                         kPapersUsageHint, Env::Default());
}
