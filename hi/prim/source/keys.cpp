// Keyboard input of the library: every read returns the system's key codes.
#include "hi.h"

int wgetk(kit::window* w) {
  kit::keypad(w, true);
  kit::meta8();
  kit::cbreak();
  kit::noecho();
  // Only the window in hand is refreshed, never the standard screen, so a read
  // cannot paint stdscr over the boxes open on it.
  return kit::wgetch(w ? w : kit::stdscr());
}

int qioinit(int) {
  kit::meta8();
  kit::cbreak();
  kit::noecho();
  kit::nonl();
  kit::keypad(kit::stdscr(), true);
  return 0;
}

int qgetchar() { return kit::getkey(); }

int qioend() { return 0; }

void beeper() {
  if (beeper_status) kit::beep();
}

int get_beeper_status() { return beeper_status; }
int get_keyboard_type() { return keyboard_type; }
