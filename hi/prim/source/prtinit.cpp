// Whether DOS PRINT is there, and as which kind of program.
#include <string>

#include "hi.h"
#include "zem/proc.h"

int com_print = 0, exe_print = 0;

void initialize_printer() {
  com_print = exe_print = 0;
  std::string found = dos::getpfe("print");
  if (found.empty()) return;
  size_t dot = found.rfind('.');
  char first = dot == std::string::npos || dot + 1 >= found.size() ? 0 : found[dot + 1];
  if (first == 'C' || first == 'c') com_print = 1;
  else exe_print = 1;
}
