// The pass-1 build's host: error windows and boxes on the PC screen through the
// HI library.
#pragma once
#include <zem/kit.h>

#include "front.h"

struct screen_host_state {
  kit::window* frame = nullptr;  // 13x80 at row 10
  kit::window* text = nullptr;   // 11x78 inside it, where the report lines scroll
  kit::window* under = nullptr;  // the screen cells the windows cover
};

// A host record bound to state (which must outlive the run). The clock and the
// character source stay the defaults.
front_host make_screen_host(screen_host_state* state);
