// A test-only program around the file selector, for the pseudo-terminal tests.
//   SELDEMO file <pattern> <with extension 0|1> <attribute 0|16> <mode 0|2|3>
//   SELDEMO project <control type>
// Shows "result=<r> name=<name>" on row 23 and "before=<dir> after=<dir>" on
// row 24, waits for a key and ends.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hi.h"
#include "zem/dos.h"

int main(int argc, char** argv) {
  std::string what = argc > 1 ? argv[1] : "";
  initialize_screen(1);
  std::string before = dos::getcwd();
  char name[82] = "-";
  int result = -9;
  if (what == "file" && argc == 6)
    result = select_a_file(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), name);
  else if (what == "project" && argc == 3)
    result = select_project(std::atoi(argv[2]), name);
  std::string after = dos::getcwd();
  char line[200];
  kit::window* s = kit::stdscr();
  // Padded with blanks over the whole row, so the row reads as the line alone.
  std::snprintf(line, sizeof line, "%-80.80s", ("result=" + std::to_string(result) + " name=" + name).c_str());
  kit::mvwaddstr(s, 23, 0, line);
  std::snprintf(line, sizeof line, "%-79.79s", ("before=" + before + " after=" + after).c_str());
  kit::mvwaddstr(s, 24, 0, line);
  kit::wrefresh(s);
  qgetchar();
  return 0;
}
