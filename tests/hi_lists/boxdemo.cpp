// A program that binds a text cursor and opens boxes over it, for the
// pseudo-terminal tests of the library's cursor rules.
//   BOXDEMO   "ready"; key: an information box over the cursor; key: closed;
//             key: an error box beside it; key closes it; key ends (exit 0)
#include "hi.h"

int main() {
  initialize_screen(1);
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
