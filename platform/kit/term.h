// The terminal side of the kit: terminfo output of cells and keyboard input.
#pragma once
#include "zem/kit.h"

namespace kit::term {

// Sets up the terminal; ends the program with exit code 2 when it cannot be set
// up or is smaller than 25x80. Nothing is drawn.
void start();
// Draws the cells of next that differ from shown (all of them when full), then
// places and shows or hides the cursor.
void draw(const cell* next, const cell* shown, bool full, int cur_row, int cur_col, bool cur_visible);
void place_cursor(int row, int col, bool visible);
// Input and output modes back as they were; the picture stays.
void suspend();
void resume();
bool colours();
// One key code (waits); timeout_ms >= 0 returns -1 when no key came in time.
int read_key(int timeout_ms = -1);
void bell();
// Clears the terminal (normal attributes).
void clear_screen();
// After a foreign program: back onto the alternate screen when the start command
// runs the system there (the program may have left it, as full-screen editors do).
void reenter_alternate_screen();
// Async-signal-safe reset of modes and cursor.
void emergency_reset();

}  // namespace kit::term
