// The pass-1 build's host: error windows and boxes on the PC screen through the
// HI library.
#pragma once
#include <string>
#include <zem/kit.h>

#include "front.h"

struct screen_host_state {
  kit::window* frame = nullptr;  // 13x80 at row 10
  kit::window* text = nullptr;   // 11x78 inside it, where the report lines scroll
  kit::window* under = nullptr;  // the screen cells the windows cover
};

// The two lines written at rows 20 and 21 when error window which (-1, -2 or
// -3) cannot be made.
std::string error_window_failure_line(int row, int which);

// A host record bound to state (which must outlive the run). The clock and the
// character source stay the defaults.
front_host make_screen_host(screen_host_state* state);
