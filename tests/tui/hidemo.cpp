// A small program of the HI library for the pseudo-terminal tests (not installed).
//   HIDEMO paint <0|1>   start-up; shows "ready"; any key ends it (exit 0)
//   HIDEMO keys          shows "n=<count> key=<code>" for every key until Ctrl-X
//   HIDEMO attrs         row 3: 25 cells in the attribute slots 0-24; a key ends it
//   HIDEMO abort         start-up, then the out-of-memory stop
//   HIDEMO child         start-up, runs "HIDEMO mark", then writes on row 14
//   HIDEMO mark          paint 0, writes on row 12, ends
//   HIDEMO foreign       start-up, a command line that clears the terminal, row 14
//   HIDEMO window        a create_window box at row 5, column 10; a key closes it
//   HIDEMO crash         start-up; a key ends it with an uncaught exception
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "hi.h"
#include "zem/proc.h"

namespace {

void say(int row, int col, const char* text, uint8_t attr = 0x07) {
  kit::window* s = kit::stdscr();
  kit::wattrset(s, attr);
  kit::mvwaddstr(s, row, col, text);
  kit::wattrset(s, 0x07);
  kit::wrefresh(s);
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "paint";
  if (mode == "paint") {
    initialize_screen(argc > 2 ? std::atoi(argv[2]) : 1);
    say(24, 70, "ready", 0x1E);
    qgetchar();
    return 0;
  }
  if (mode == "keys") {
    initialize_screen(1);
    say(3, 0, "keys");
    for (int n = 1;; ++n) {
      int k = qgetchar();
      if (k == 24) return 0;
      char line[40];
      std::snprintf(line, sizeof line, "n=%d key=%d      ", n, k);
      say(5, 0, line);
    }
  }
  if (mode == "attrs") {
    initialize_screen(1);
    for (int i = 0; i < 25; ++i) kit::mvwaddch(kit::stdscr(), 3, i, unsigned('A' + i) | unsigned(attr_of(i)) << 8);
    say(24, 70, "ready");
    qgetchar();
    return 0;
  }
  if (mode == "abort") {
    initialize_screen(1);
    emergency_abort();
  }
  if (mode == "child") {
    initialize_screen(1);
    say(10, 5, "parent before");
    int rc = dos::spawn("\\ZEM\\SYSTEM\\HIDEMO", {"HIDEMO", "mark"});
    say(14, 5, rc == 0 ? "parent after" : "child failed");
    qgetchar();
    return 0;
  }
  if (mode == "foreign") {
    initialize_screen(1);
    say(10, 5, "parent before");
    dos::run_command_line("printf '\\033[H\\033[2Jforeign'");
    say(14, 5, "parent after");
    qgetchar();
    return 0;
  }
  if (mode == "crash") {
    initialize_screen(1);
    say(24, 70, "ready");
    qgetchar();
    throw std::runtime_error("crash");
  }
  if (mode == "mark") {
    initialize_screen(0);
    say(12, 5, "child was here", 0x4F);
    return 0;
  }
  if (mode == "window") {
    initialize_screen(1);
    kit::window* save = kit::newwin(6, 30, 5, 10);
    save_screen(save);
    kit::window* w = create_window(6, 30, 5, 10);
    kit::mvwaddstr(w, 2, 2, "in the box");
    kit::wrefresh(w);
    qgetchar();
    kit::delwin(w);
    kit::touchwin(save);
    kit::wrefresh(save);
    kit::delwin(save);
    say(24, 70, "closed");
    qgetchar();
    return 0;
  }
  return 3;
}
