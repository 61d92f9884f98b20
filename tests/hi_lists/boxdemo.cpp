// A program that binds a text cursor and opens boxes over it, for the
// pseudo-terminal tests of the library's cursor rules.
//   BOXDEMO        "ready"; key: an information box over the cursor; key: closed;
//                  key: an error box beside it; key closes it; key ends (exit 0)
//   BOXDEMO EXIT   an information box, "ready"; key: the program ends with it open
//   BOXDEMO STACK  "ready"; key: a box over the cursor; key: a second box beside
//                  it; key: the second closed; key: the first closed; key: help
//                  topic 1 of \ZEM\SYSTEM\BOXDEMO.HLP; key ends
#include <cstring>

#include "hi.h"

int main(int argc, char** argv) {
  initialize_screen(1);
  if (argc > 1 && std::strcmp(argv[1], "EXIT") == 0) {
    info_record busy = {6, 12, 0, " still open at the end "};
    display_info(&busy);
    kit::mvwaddstr(kit::stdscr(), 24, 70, "ready");
    kit::wrefresh(kit::stdscr());
    qgetchar();
    return 0;
  }
  kit::window* edit = kit::newwin(10, 60, 5, 10);
  kit::xpaint(edit, ' ', 0x07);
  kit::mvwaddstr(edit, 1, 1, "edit window");
  kit::wmove(edit, 3, 5);  // screen row 8, column 15
  initialize_cursor(1, edit);
  kit::wrefresh(kit::stdscr());
  kit::mvwaddstr(kit::stdscr(), 24, 70, "ready");
  kit::wrefresh(kit::stdscr());
  position_cursor();
  qgetchar();
  if (argc > 1 && std::strcmp(argv[1], "STACK") == 0) {
    define_utility_help("\\ZEM\\SYSTEM\\BOXDEMO.HLP");
    info_record first = {6, 12, 0, " first, over the cursor "};
    info_record second = {17, 40, 0, " second, beside it "};
    int a = display_info(&first);
    qgetchar();
    int b = display_info(&second);
    qgetchar();
    remove_info(b);
    qgetchar();
    remove_info(a);
    qgetchar();
    display_help(1);
    qgetchar();
    return 0;
  }
  info_record over = {6, 12, 0, " over the cursor "};
  int h = display_info(&over);
  qgetchar();
  remove_info(h);
  qgetchar();
  info_record beside = {17, 40, 0, " beside the cursor "};
  display_error(&beside);
  qgetchar();
  return 0;
}
