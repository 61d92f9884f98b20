// The curses kit of the PC: 25x80 text cells, each a CP437 character and a PC
// attribute byte (foreground low nibble, background high nibble, bit 3 bright,
// bit 7 blink). Windows are cell buffers; a refresh copies their changed cells
// onto the physical screen, whose changed cells are drawn at the terminal's top
// left through ncursesw's terminfo (or kept in memory only, for unit tests).
// The physical screen outlives the program, as video memory did: at the end,
// before a child starts and on a fatal signal it is left in the PC folder
// (SCREEN.IMG) where the next program's initscr finds it. After a child the
// screen holds the child's last picture, or, when the child was not one of ours,
// our own is drawn again. The kit never switches the terminal's screen buffers,
// except back to the start command's alternate screen after a foreign program
// (a full-screen editor) left it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

constexpr int ROWS = 25, COLS = 80;
constexpr int OK = 0, ERR = -1;

struct cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const cell&) const = default;
};

struct window;

// Starts the kit on the terminal (TERM, the PC configuration's when it sets one,
// else the host's: unset or one of "ibm-pc", "ega-pc", "bios-pc", "ansi-pc",
// "c_ansi-pc" runs with the terminfo entry named by the PC configuration's
// TERMINFO, default xterm; else TERM itself). Input is raw:
// no echo, no signals (Ctrl-C is key 3), 8 bits. A terminal that cannot be set up, or one
// smaller than 25x80, ends the program with exit code 2 before anything is drawn.
// The physical screen starts as the previous program left it.
void initscr();
// Starts the kit without a terminal: cells in memory, keys from push_keys (tests).
void init_memory(bool keep_previous_screen = false);
bool active();
// Ordinary end of a program: the picture stays (for the next program), the
// terminal is not flipped back to its normal screen.
void endwin();
// Resets the terminal's modes and cursor (emergency stops, fatal signals).
void abort_terminal();

window* stdscr();
// nullptr when the kit refuses (no room); windows are clamped to the screen.
window* newwin(int nlines, int ncols, int begin_y, int begin_x);
int delwin(window* w);

int wrefresh(window* w);          // copy onto the physical screen and update the terminal
int wnoutrefresh(window* w);      // copy only
int doupdate();                   // update the terminal
int touchwin(window* w);          // mark the whole window changed
int werase(window* w);            // blanks in the window's attribute
int wclear(window* w);
int wmove(window* w, int y, int x);
// The low byte is the CP437 character; a non-zero high byte is the attribute for
// this cell (as in attributes[] | ch), else the window's attribute is used.
// '\n' clears to the end of the line and starts the next, '\r' goes to column 0,
// '\t' to the next multiple of 8, '\b' one column back; every other byte is drawn
// as its glyph. Writing the last cell of a window succeeds (the cursor stays).
int waddch(window* w, unsigned ch);
int mvwaddch(window* w, int y, int x, unsigned ch);
int waddstr(window* w, const char* s);
int waddnstr(window* w, const char* s, int n);
int mvwaddstr(window* w, int y, int x, const char* s);
int wattrset(window* w, uint8_t attr);
uint8_t wattr(window* w);
cell mvwinch(window* w, int y, int x);
int wchgat(window* w, int y, int x, int n, uint8_t attr);  // recolour cells, keeping characters
void getyx(window* w, int& y, int& x);
void getbegyx(window* w, int& y, int& x);
void getmaxyx(window* w, int& rows, int& cols);
int scrollok(window* w, bool on);
int wsetscrreg(window* w, int top, int bottom);
int wscrl(window* w, int n);

// Box, fill and save-screen extensions.
int xbox(window* w, unsigned vert, unsigned horiz, uint8_t attr);  // frame on the border cells
int xpaint(window* w, unsigned ch, uint8_t attr);                   // fill every cell
int xsavescr(window* w);  // copy the physical cells under the window into it

// Input: the system's key codes (1-255, extended codes 261-359; unlisted keys 0).
// Refreshes the window first when it changed. In memory mode a read with no key
// queued throws std::runtime_error, so a test never waits.
int wgetch(window* w);
int getkey();                // one key code; refreshes nothing
int keypad(window* w, bool on);
int cbreak();
int noecho();
int nonl();
int meta8();
bool key_waiting();          // a key can be read without waiting
void push_keys(const std::vector<int>& codes);  // queued ahead of the terminal (tests)
int beep();
int beep_count();            // beeps since the kit started (tests)

// Hardware cursor.
void cursor_shape(int start_line, int end_line);  // start 15 end 0 hides it
bool cursor_visible();
void move_cursor(int row, int col);
void get_cursor(int& row, int& col);

bool has_colors();
// Clears the terminal itself (the DOS "cls" before a foreign program takes the screen).
void clear_terminal();
// The physical screen, as the next program or a test sees it.
cell screen_cell(int row, int col);
std::vector<cell> screen_image();
// Text of one physical row as CP437 bytes (tests, diagnostics).
std::string screen_row(int row);

// Physical cells that took a new value since the kit started (tests: a box
// taken down and drawn again counts its cells twice).
long screen_changes();

// Unicode code point of a CP437 byte as it is drawn; 0-31 and 127 are drawn as
// their CP437 glyphs too, so no control byte ever reaches the terminal.
char32_t cp437_to_unicode(uint8_t ch);
uint8_t unicode_to_cp437(char32_t cp);  // 0 when there is none

}  // namespace kit
