// A library box: a save window holding the cells beneath it and a drawing
// window on top. Closing deletes the drawing window and refreshes the save
// window, which repaints what was there. Boxes close in reverse order.
#pragma once
#include <algorithm>
#include <vector>

#include "hi.h"

// The drawing windows of the library's boxes now on the screen. Never
// destroyed, so that a box still open at the end outlives the exit handlers.
inline std::vector<kit::window*>& open_boxes() {
  static auto* boxes = new std::vector<kit::window*>;
  return *boxes;
}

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
    open_boxes().push_back(draw);
    return true;
  }
  // As try_open; a refused window is the out-of-memory stop.
  void open(int rows, int cols, int row, int col) {
    if (!try_open(rows, cols, row, col)) emergency_abort();
  }

  void close() {
    if (draw) {
      std::vector<kit::window*>& open = open_boxes();
      open.erase(std::remove(open.begin(), open.end(), draw), open.end());
      kit::delwin(draw);
    }
    if (save) {
      kit::touchwin(save);
      kit::wrefresh(save);
      kit::delwin(save);
    }
    save = draw = nullptr;
  }
};

// The bound text cursor while a library dialog runs: saved and hidden on
// entry, put back (shown) while and when no open box of the library covers it.
// Boxes stack: a help window or a second box never shows the cursor through a
// box beneath that covers it; the last covering box to close shows it again.
struct hi_cursor_guard {
  hi_cursor_guard() {
    if (_cursor_on) save_cursor();
    _cursoroff();
  }
  hi_cursor_guard(const hi_cursor_guard&) = delete;
  hi_cursor_guard& operator=(const hi_cursor_guard&) = delete;
  static bool uncovered() {
    for (kit::window* w : open_boxes())
      if (!check_cursor_position(w)) return false;
    return true;
  }
  static void put_back() {
    if (_cursor_on && uncovered()) position_cursor();
  }
  ~hi_cursor_guard() { put_back(); }
};
