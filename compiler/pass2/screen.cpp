// The driver's screen through the HI library: the information window, the
// summary box and the error box.
#include <string>

#include "hi.h"
#include "pass2.h"

namespace {

std::string info_text;

void hi_start() { initialize_screen(0); }
int hi_show_info(const char* text) {
  info_text = text;
  static info_record r;
  r = {5, 54, 0, info_text.c_str()};
  return display_info(&r);
}
void hi_close_info(int handle) { remove_info(handle); }
void hi_show_summary(const char* text) {
  info_record r{8, 8, 0, text};
  display_help_about(&r);
}
void hi_show_error(const char* text) {
  info_record r{8, 8, 0, text};
  display_error(&r);
}
void hi_finish() {
  if (kit::active()) kit::endwin();
}

}  // namespace

const pass2_screen hi_pass2_screen{hi_start, hi_show_info, hi_close_info, hi_show_summary, hi_show_error,
                                   hi_finish};
