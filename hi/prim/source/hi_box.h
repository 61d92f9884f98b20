// A library box: a save window holding the cells beneath it and a drawing
// window on top. Closing deletes the drawing window and refreshes the save
// window, which repaints what was there. Boxes close in reverse order.
#pragma once
#include "hi.h"

struct hi_box {
  kit::window* save = nullptr;
  kit::window* draw = nullptr;

  hi_box() = default;
  hi_box(const hi_box&) = delete;
  hi_box& operator=(const hi_box&) = delete;
  hi_box(hi_box&& o) noexcept : save(o.save), draw(o.draw) { o.save = o.draw = nullptr; }
  hi_box& operator=(hi_box&& o) noexcept {
    if (this != &o) {
      close();
      save = o.save;
      draw = o.draw;
      o.save = o.draw = nullptr;
    }
    return *this;
  }
  ~hi_box() { close(); }

  bool is_open() const { return draw != nullptr; }

  // Both windows, the screen taken into the save window. false when the kit
  // refused either window (nothing is left open then).
  bool try_open(int rows, int cols, int row, int col) {
    close();
    save = kit::newwin(rows, cols, row, col);
    draw = save ? kit::newwin(rows, cols, row, col) : nullptr;
    if (!save || !draw) {
      if (save) kit::delwin(save);
      save = draw = nullptr;
      return false;
    }
    save_screen(save);
    return true;
  }
  // As try_open; a refused window is the out-of-memory stop.
  void open(int rows, int cols, int row, int col) {
    if (!try_open(rows, cols, row, col)) emergency_abort();
  }

  void close() {
    if (draw) kit::delwin(draw);
    if (save) {
      kit::touchwin(save);
      kit::wrefresh(save);
      kit::delwin(save);
    }
    save = draw = nullptr;
  }
};

// The bound text cursor while a library dialog runs: saved and hidden on
// entry, shown again while the dialog's box leaves it uncovered, put back at
// the end in every case.
struct hi_cursor_guard {
  hi_cursor_guard() {
    if (_cursor_on) save_cursor();
    _cursoroff();
  }
  hi_cursor_guard(const hi_cursor_guard&) = delete;
  hi_cursor_guard& operator=(const hi_cursor_guard&) = delete;
  // While the box w is on the screen.
  static void show_beside(kit::window* w) {
    if (_cursor_on && check_cursor_position(w)) position_cursor();
  }
  ~hi_cursor_guard() {
    if (_cursor_on) position_cursor();
  }
};
