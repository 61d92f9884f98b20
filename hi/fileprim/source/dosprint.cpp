// Queueing files on the DOS print spooler and emptying its queue. The file name
// is handed to PRINT as one argument, never pasted into a command line, and the
// spooler's output is discarded as DOS's ">nul:" did.
#include <string>
#include <vector>

#include "fileprim.h"
#include "zem/proc.h"

namespace {

int run_print(const std::string& argument) {
  if (!com_print && !exe_print) return 1;
  std::string program = dos::getpfe("PRINT");
  if (program.empty()) return 1;
  return dos::spawn_quiet(program, {"PRINT", argument}) == -1 ? 1 : 0;
}

}  // namespace

int dos_print(const char* file) { return run_print(file); }

void dos_print_cancel() { run_print("/T"); }
