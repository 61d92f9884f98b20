// Windows, the physical screen and its hand-over between programs.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "term.h"
#include "zem/dos.h"
#include "zem/kit.h"
#include "zem/proc.h"

namespace kit {

// Cells lie row by row in c, with one flag per cell in dirty. Drawing calls change these buffers;
// wnoutrefresh then carries the flagged cells to next_scr. Positions inside a window count from
// its own top left corner, y0 and x0 place it on the screen.
struct window {
  int y0, x0, rows, cols;
  std::vector<cell> c;
  std::vector<uint8_t> dirty;
  int cy = 0, cx = 0;
  uint8_t attr = 0x07;
  // moved makes wgetch refresh for a cursor move alone, when no cell changed; clear makes the next
  // wnoutrefresh ask for a full repaint.
  bool keypad = false, scroll = false, moved = false, clear = false;
  // First and last row of the scrolling region, both inclusive.
  int top = 0, bot = 0;
  cell& at(int y, int x) { return c[size_t(y * cols + x)]; }
  // Neither put nor at checks its position, so callers must have tested it. The cell is flagged
  // even when it gets the value it already had.
  void put(int y, int x, cell v) {
    at(y, x) = v;
    dirty[size_t(y * cols + x)] = 1;
  }
  void touch() { std::fill(dirty.begin(), dirty.end(), 1); }
  bool touched() const {
    for (auto d : dirty)
      if (d) return true;
    return false;
  }
};

namespace {

enum class mode { none, memory, terminal };
mode backend = mode::none;
bool ended = false;  // endwin was called; the next refresh or read resumes
std::vector<std::unique_ptr<window>> windows;
window* std_win = nullptr;
// wnoutrefresh fills next_scr; doupdate draws the difference from shown_scr and then makes the two
// equal. Several windows can thus be copied first and drawn in one go.
cell next_scr[ROWS * COLS];   // what the terminal is to show
cell shown_scr[ROWS * COLS];  // what it shows
// Set whenever shown_scr cannot be relied on to match the terminal; doupdate clears it after
// drawing.
bool full_repaint = true;
int hw_row = 0, hw_col = 0;
bool hw_visible = true;
std::deque<int> queued;
int beeps = 0;
long cell_changes = 0;  // physical cells that took a new value (tests)
// Stamp of the image this program wrote last. after_child compares it with the file's to tell
// whether the child left a picture of its own.
uint64_t saved_stamp = 0;
bool exit_hook_set = false;

// ---- the screen image left for the next program -----------------------------------
// 8 bytes magic, 8 bytes stamp, cursor row, column, visibility, 0, then the
// 2000 cells as character and attribute.
constexpr char MAGIC[8] = {'Z', 'E', 'M', 'S', 'C', 'R', '1', 0};
// 20 bytes of header and 4000 of cells, 4020 in all.
constexpr size_t IMAGE_SIZE = 8 + 8 + 4 + ROWS * COLS * 2;

std::string image_path() { return dos::pc_root() + "/SCREEN.IMG"; }

// Process number, clock and counter are mixed so that two saves, by one program or by two, are
// very unlikely to share a stamp. The counter changes the mix even when the clock has not moved.
uint64_t new_stamp() {
  static uint64_t counter = 0;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return (uint64_t(getpid()) << 40) ^ (uint64_t(ts.tv_sec) << 20) ^ uint64_t(ts.tv_nsec) ^ ++counter;
}

void save_image() {
  unsigned char buf[IMAGE_SIZE];
  std::memcpy(buf, MAGIC, 8);
  saved_stamp = new_stamp();
  // Written low byte first by shifting, so the file does not depend on the host's byte order;
  // load_image reverses it.
  for (int i = 0; i < 8; ++i) buf[8 + i] = uint8_t(saved_stamp >> (8 * i));
  buf[16] = uint8_t(hw_row);
  buf[17] = uint8_t(hw_col);
  buf[18] = hw_visible ? 1 : 0;
  buf[19] = 0;
  for (int i = 0; i < ROWS * COLS; ++i) {
    buf[20 + 2 * i] = shown_scr[i].ch;
    buf[21 + 2 * i] = shown_scr[i].attr;
  }
  // The image is written under a temporary name and renamed into place, so a reader finds the old
  // picture or the whole new one, not half of one. The process number keeps the temporary files of
  // two programs apart.
  std::string path = image_path(), tmp = path + "." + std::to_string(getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  bool ok = ::write(fd, buf, sizeof buf) == ssize_t(sizeof buf);
  // close stands before the && so that the descriptor is released after a short write too.
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) ::unlink(tmp.c_str());
}

// The image the last program left; false when there is none (or it is damaged).
bool load_image(cell* scr, int& row, int& col, bool& visible, uint64_t& stamp) {
  // One byte more than an image holds: a longer file then reads as 4021 bytes and fails the size
  // test below.
  unsigned char buf[IMAGE_SIZE + 1];
  // Only a plain file: a FIFO put in its place must not hold the program up.
  int fd = ::open(image_path().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (n != ssize_t(IMAGE_SIZE) || std::memcmp(buf, MAGIC, 8) != 0) return false;
  stamp = 0;
  for (int i = 0; i < 8; ++i) stamp |= uint64_t(buf[8 + i]) << (8 * i);
  // A cursor position off the screen falls back to 0, because hw_row and hw_col are taken to lie
  // within the 25x80 cells.
  row = buf[16] < ROWS ? buf[16] : 0;
  col = buf[17] < COLS ? buf[17] : 0;
  visible = buf[18] != 0;
  for (int i = 0; i < ROWS * COLS; ++i) scr[i] = {buf[20 + 2 * i], buf[21 + 2 * i]};
  return true;
}

void take_image_if_any() {
  cell img[ROWS * COLS];
  int r, c;
  bool v;
  uint64_t stamp;
  if (load_image(img, r, c, v, stamp)) {
    // Both arrays get the picture, so the inherited cells do not count as changes at the next
    // doupdate. Without an image both stay as the caller left them.
    std::memcpy(next_scr, img, sizeof img);
    std::memcpy(shown_scr, img, sizeof img);
    hw_row = r;
    hw_col = c;
    hw_visible = v;
  }
}

void blank_screen() {
  for (auto& c : next_scr) c = cell{};
  for (auto& c : shown_scr) c = cell{};
}

window* make_window(int rows, int cols, int y, int x) {
  auto w = std::make_unique<window>();
  w->y0 = y;
  w->x0 = x;
  w->rows = rows;
  w->cols = cols;
  w->c.assign(size_t(rows * cols), cell{});
  w->dirty.assign(size_t(rows * cols), 0);
  w->bot = rows - 1;
  windows.push_back(std::move(w));
  return windows.back().get();
}

// Destroys every window, so pointers from before the call must not be used again, and makes a
// fresh full-size standard window.
void reset_model() {
  windows.clear();
  queued.clear();
  beeps = 0;
  hw_row = hw_col = 0;
  hw_visible = true;
  full_repaint = true;
  std_win = make_window(ROWS, COLS, 0, 0);
}

// Looks the pointer up without dereferencing it, so a window already deleted is refused rather
// than read. Once a new window reuses the same address, the old pointer passes again.
bool valid(window* w) {
  if (!w || backend == mode::none) return false;
  for (auto& p : windows)
    if (p.get() == w) return true;
  return false;
}

void resume_if_ended() {
  if (!ended) return;
  ended = false;
  if (backend == mode::terminal) {
    term::resume();
    full_repaint = true;
  }
}

// Child programs: the screen goes with them and comes back.
void before_child() {
  if (backend == mode::none) return;
  if (backend == mode::terminal && !ended) {
    // The order matters: pending cells must be drawn first, since save_image stores shown_scr, and
    // the picture must be on disk before the child looks for it.
    doupdate();
    save_image();
    term::suspend();
  } else {
    save_image();
  }
}

void after_child() {
  if (backend == mode::none) return;
  cell img[ROWS * COLS];
  int r, c;
  bool v;
  uint64_t stamp;
  // A program of ours leaves its last picture; after any other the terminal
  // shows something unknown and our own picture is drawn again.
  bool ours = load_image(img, r, c, v, stamp) && stamp != saved_stamp;
  // An equal stamp means the file is still the one before_child wrote, so the child left no
  // picture.
  if (ours) {
    // Only the physical screen takes the child's picture. Window buffers keep their contents, and
    // their unchanged cells reappear only after touchwin and a refresh.
    std::memcpy(next_scr, img, sizeof img);
    std::memcpy(shown_scr, img, sizeof img);
    hw_row = r;
    hw_col = c;
  }
  if (backend == mode::terminal && !ended) {
    term::resume();
    if (!ours) term::reenter_alternate_screen();
    // The child drew on the terminal behind the kit's back, so a drawing by differences would
    // leave its remains standing.
    full_repaint = true;
    doupdate();
  }
}

// Covers programs that exit without calling endwin; after endwin the ended flag makes this do
// nothing.
void at_exit() {
  if (backend == mode::terminal && !ended) endwin();
}

// Fatal signals: the requests to end and the crashes (a failed check, an
// uncaught exception, a bad access) all give the terminal back first.
constexpr int fatal_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction previous[NSIG];

extern "C" void on_fatal_signal(int sig) {
  abort_terminal();
  // The handling that was there before ours (the default, or a checker's) ends it.
  ::sigaction(sig, &previous[sig], nullptr);
  // The signal is blocked while its handler runs, so the raised one is delivered on return and
  // meets the handling just restored.
  std::raise(sig);
}

void catch_fatal_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : fatal_signals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;  // nohup keeps its say
    // On a second call our own handler must not be stored as the previous one: on_fatal_signal
    // would then restore itself and be entered again without end.
    if (old.sa_handler == on_fatal_signal) continue;
    previous[sig] = old;
    ::sigaction(sig, &sa, nullptr);
  }
}

// Moves on after a written cell. In an 80-column window, column 78 goes to 79, and 79 wraps to
// column 0 of the next row. On the region's last row with scrolling on, the region moves up
// instead and the row number stays.
int advance(window* w) {
  if (++w->cx < w->cols) return OK;
  if (w->cy == w->bot && w->scroll) {
    wscrl(w, 1);
    w->cx = 0;
    return OK;
  }
  if (w->cy + 1 < w->rows) {
    w->cx = 0;
    ++w->cy;
    return OK;
  }
  w->cx = w->cols - 1;  // the last cell: written, the cursor stays
  return OK;
}

// The rest of the row is blanked in the window's attribute, not in one given with the character.
// On the last row without scrolling the result is ERR, although the blanking is done and the
// column is back at 0.
int newline(window* w) {
  for (int x = w->cx; x < w->cols; ++x) w->put(w->cy, x, {' ', w->attr});
  w->cx = 0;
  if (w->cy == w->bot && w->scroll) return wscrl(w, 1);
  if (w->cy + 1 >= w->rows) return ERR;
  ++w->cy;
  return OK;
}

}  // namespace

// ---- start and end ----------------------------------------------------------------
void initscr() {
  // A repeated call keeps windows and picture, and at most resumes after endwin.
  if (backend == mode::terminal) {
    resume_if_ended();
    return;
  }
  term::start();  // exits 2 when the terminal cannot be used
  backend = mode::terminal;
  ended = false;
  reset_model();
  // Blank first, so that a missing or refused image leaves an empty screen.
  blank_screen();
  take_image_if_any();
  // The terminal shows the last picture, but nothing says so: draw all of it.
  full_repaint = true;
  dos::set_child_hooks(before_child, after_child);
  if (!exit_hook_set) {
    std::atexit(at_exit);
    exit_hook_set = true;
  }
  catch_fatal_signals();
}

void init_memory(bool keep_previous_screen) {
  backend = mode::memory;
  ended = false;
  reset_model();
  blank_screen();
  if (keep_previous_screen) take_image_if_any();
  dos::set_child_hooks(before_child, after_child);
}

bool active() { return backend != mode::none && !ended; }

void endwin() {
  if (backend == mode::none || ended) return;
  if (backend == mode::terminal) {
    doupdate();
    save_image();
    term::suspend();
  } else {
    save_image();
  }
  // Set last: doupdate calls resume_if_ended, which would clear the flag again if it were set
  // earlier.
  ended = true;
}

void abort_terminal() {
  if (backend == mode::terminal && !ended) {
    // Set before the reset, so that another fatal signal arriving meanwhile does not start it
    // over, and at_exit leaves the terminal alone.
    ended = true;
    term::emergency_reset();  // first: the picture is worth less than the terminal
    save_image();
  }
}

// ---- windows ----------------------------------------------------------------------
window* stdscr() { return backend == mode::none ? nullptr : std_win; }

window* newwin(int nlines, int ncols, int begin_y, int begin_x) {
  if (backend == mode::none) return nullptr;
  if (begin_y < 0 || begin_x < 0 || begin_y >= ROWS || begin_x >= COLS || nlines < 0 || ncols < 0) return nullptr;
  // A size of 0 means up to the screen's edge: newwin(0, 0, 5, 10) gives 20 rows of 70 columns.
  // Oversized windows are cut the same way: 10 rows from row 20 become 5.
  if (nlines == 0 || begin_y + nlines > ROWS) nlines = ROWS - begin_y;
  if (ncols == 0 || begin_x + ncols > COLS) ncols = COLS - begin_x;
  return make_window(nlines, ncols, begin_y, begin_x);
}

int delwin(window* w) {
  // The standard window cannot be deleted. Deleting another leaves its picture on the screen until
  // windows beneath are touched and refreshed.
  if (!valid(w) || w == std_win) return ERR;
  for (auto it = windows.begin(); it != windows.end(); ++it)
    if (it->get() == w) {
      windows.erase(it);
      break;
    }
  return OK;
}

int wnoutrefresh(window* w) {
  if (!valid(w)) return ERR;
  resume_if_ended();
  if (w->clear) {
    full_repaint = true;
    w->clear = false;
  }
  for (int y = 0; y < w->rows; ++y)
    for (int x = 0; x < w->cols; ++x) {
      size_t i = size_t(y * w->cols + x);
      if (!w->dirty[i]) continue;
      // Cell (2, 3) of a window at row 5, column 10 lands at 7 * 80 + 13 = 573. Where windows
      // overlap, the one copied last wins, but only with its flagged cells.
      next_scr[(w->y0 + y) * COLS + w->x0 + x] = w->c[i];
      w->dirty[i] = 0;
    }
  w->moved = false;
  // The hardware cursor follows the window refreshed last.
  hw_row = w->y0 + w->cy;
  hw_col = w->x0 + std::min(w->cx, w->cols - 1);
  return OK;
}

int doupdate() {
  if (backend == mode::none) return ERR;
  resume_if_ended();
  if (backend == mode::terminal) term::draw(next_scr, shown_scr, full_repaint, hw_row, hw_col, hw_visible);
  // Counted before the copy below makes both arrays equal, and in memory mode too, so tests see
  // the same numbers without a terminal.
  for (int i = 0; i < ROWS * COLS; ++i)
    if (!(next_scr[i] == shown_scr[i])) ++cell_changes;
  std::memcpy(shown_scr, next_scr, sizeof next_scr);
  full_repaint = false;
  return OK;
}

int wrefresh(window* w) {
  if (wnoutrefresh(w) == ERR) return ERR;
  return doupdate();
}

int touchwin(window* w) {
  if (!valid(w)) return ERR;
  w->touch();
  return OK;
}

int werase(window* w) {
  if (!valid(w)) return ERR;
  for (auto& c : w->c) c = {' ', w->attr};
  w->touch();
  w->cy = w->cx = 0;
  return OK;
}

int wclear(window* w) {
  if (werase(w) == ERR) return ERR;
  w->clear = true;
  return OK;
}

int wmove(window* w, int y, int x) {
  // A refused move leaves the cursor where it was; the mvw functions that call this then write
  // nothing.
  if (!valid(w) || y < 0 || x < 0 || y >= w->rows || x >= w->cols) return ERR;
  w->cy = y;
  w->cx = x;
  w->moved = true;
  return OK;
}

int waddch(window* w, unsigned ch) {
  if (!valid(w)) return ERR;
  uint8_t c = uint8_t(ch & 0xFF);
  // 0x1F41 draws 'A' in attribute 0x1F. A zero high byte selects the window's attribute, so
  // attribute 0 cannot be given this way.
  uint8_t a = (ch >> 8) & 0xFF ? uint8_t((ch >> 8) & 0xFF) : w->attr;
  switch (c) {
    case '\n': return newline(w);
    case '\r': w->cx = 0; return OK;
    case '\b': if (w->cx > 0) --w->cx; return OK;
    case '\t': {
      // From column 5 the stop is 8, from column 8 it is 16. The cells passed over are overwritten
      // with blanks.
      int stop = (w->cx / 8 + 1) * 8;
      while (w->cx < stop && w->cx < w->cols) {
        w->put(w->cy, w->cx, {' ', a});
        // A tab that reaches the right edge wraps or scrolls like any other character: from column
        // 75 of 80 it fills 75 to 79 and goes to the next row.
        if (w->cx == w->cols - 1) return advance(w);
        ++w->cx;
      }
      return OK;
    }
    default:
      w->put(w->cy, w->cx, {c, a});
      return advance(w);
  }
}

int mvwaddch(window* w, int y, int x, unsigned ch) {
  if (wmove(w, y, x) == ERR) return ERR;
  return waddch(w, ch);
}

int waddnstr(window* w, const char* s, int n) {
  if (!valid(w) || !s) return ERR;
  // The cast keeps bytes from 0x80 up from being sign-extended, which would put 0xFF in the
  // attribute byte. An ERR from a newline on the last row stops the string there, with the earlier
  // characters already written.
  for (int i = 0; s[i] && (n < 0 || i < n); ++i)
    if (waddch(w, uint8_t(s[i])) == ERR) return ERR;
  return OK;
}

int waddstr(window* w, const char* s) { return waddnstr(w, s, -1); }

int mvwaddstr(window* w, int y, int x, const char* s) {
  if (wmove(w, y, x) == ERR) return ERR;
  return waddstr(w, s);
}

int wattrset(window* w, uint8_t attr) {
  if (!valid(w)) return ERR;
  w->attr = attr;
  return OK;
}

uint8_t wattr(window* w) { return valid(w) ? w->attr : 0; }

cell mvwinch(window* w, int y, int x) {
  if (!valid(w) || y < 0 || x < 0 || y >= w->rows || x >= w->cols) return cell{0, 0};
  // Reading a cell also moves the window's cursor onto it, but does not set moved, so wgetch does
  // not refresh for that alone.
  w->cy = y;
  w->cx = x;
  return w->at(y, x);
}

int wchgat(window* w, int y, int x, int n, uint8_t attr) {
  if (!valid(w) || y < 0 || x < 0 || y >= w->rows || x >= w->cols) return ERR;
  // A negative n recolours to the end of the row, and a count running past the edge is cut off
  // there.
  int end = n < 0 ? w->cols : std::min(w->cols, x + n);
  for (int i = x; i < end; ++i) w->put(y, i, {w->at(y, i).ch, attr});
  return OK;
}

void getyx(window* w, int& y, int& x) {
  y = valid(w) ? w->cy : -1;
  x = valid(w) ? w->cx : -1;
}
void getbegyx(window* w, int& y, int& x) {
  y = valid(w) ? w->y0 : -1;
  x = valid(w) ? w->x0 : -1;
}
void getmaxyx(window* w, int& rows, int& cols) {
  rows = valid(w) ? w->rows : -1;
  cols = valid(w) ? w->cols : -1;
}

int scrollok(window* w, bool on) {
  if (!valid(w)) return ERR;
  w->scroll = on;
  return OK;
}

int wsetscrreg(window* w, int top, int bottom) {
  if (!valid(w) || top < 0 || bottom >= w->rows || top > bottom) return ERR;
  w->top = top;
  w->bot = bottom;
  return OK;
}

int wscrl(window* w, int n) {
  if (!valid(w) || !w->scroll) return ERR;
  int height = w->bot - w->top + 1;
  auto blank_row = [&](int y) {
    for (int x = 0; x < w->cols; ++x) w->put(y, x, {' ', w->attr});
  };
  // Scrolling by the region's height or more leaves none of its rows, so all are blanked without
  // copying.
  if (n >= height || -n >= height) {
    for (int y = w->top; y <= w->bot; ++y) blank_row(y);
    return OK;
  }
  if (n > 0) {
    // Copied from the top down so that each row is read before it is overwritten. With region 5 to
    // 14 and n = 3, rows 8 to 14 move to 5 to 11 and rows 12 to 14 are blanked.
    for (int y = w->top; y <= w->bot - n; ++y)
      for (int x = 0; x < w->cols; ++x) w->put(y, x, w->at(y + n, x));
    for (int y = w->bot - n + 1; y <= w->bot; ++y) blank_row(y);
  } else if (n < 0) {
    n = -n;
    // Scrolling down copies from the bottom up for the same reason; the other order would repeat
    // the top rows through the region.
    for (int y = w->bot; y >= w->top + n; --y)
      for (int x = 0; x < w->cols; ++x) w->put(y, x, w->at(y - n, x));
    for (int y = w->top; y < w->top + n; ++y) blank_row(y);
  }
  return OK;
}

// ---- extensions ---------------------------------------------------------------------
namespace {
// Corners that join the two lines: single (179/196) and double (186/205).
unsigned char corner(unsigned vert, unsigned horiz, int which) {
  static constexpr unsigned char corners[4][4] = {
      {218, 191, 192, 217},  // single, single
      {214, 183, 211, 189},  // double vertical, single horizontal
      {213, 184, 212, 190},  // single vertical, double horizontal
      {201, 187, 200, 188},  // double, double
  };
  int v = vert == 179 ? 0 : vert == 186 ? 1 : -1;
  int h = horiz == 196 ? 0 : horiz == 205 ? 2 : -1;
  // With any other line character the horizontal one serves as the corner too.
  if (v < 0 || h < 0) return uint8_t(horiz);
  // The sum picks the row: vertical 186 with horizontal 196 gives 1 + 0. which counts top left,
  // top right, bottom left, bottom right.
  return corners[v + h][which];
}
}  // namespace

int xbox(window* w, unsigned vert, unsigned horiz, uint8_t attr) {
  if (!valid(w)) return ERR;
  uint8_t v = uint8_t(vert), h = uint8_t(horiz);
  int r = w->rows - 1, c = w->cols - 1;
  for (int x = 1; x < c; ++x) {
    w->put(0, x, {h, attr});
    w->put(r, x, {h, attr});
  }
  for (int y = 1; y < r; ++y) {
    w->put(y, 0, {v, attr});
    w->put(y, c, {v, attr});
  }
  w->put(0, 0, {corner(v, h, 0), attr});
  w->put(0, c, {corner(v, h, 1), attr});
  w->put(r, 0, {corner(v, h, 2), attr});
  w->put(r, c, {corner(v, h, 3), attr});
  return OK;
}

int xpaint(window* w, unsigned ch, uint8_t attr) {
  if (!valid(w)) return ERR;
  for (auto& c : w->c) c = {uint8_t(ch), attr};
  w->touch();
  return OK;
}

int xsavescr(window* w) {
  if (!valid(w)) return ERR;
  // Reads next_scr, so cells copied by wnoutrefresh but not yet drawn are saved as well. All cells
  // are then flagged, so a later refresh of this window puts the saved picture back.
  for (int y = 0; y < w->rows; ++y)
    for (int x = 0; x < w->cols; ++x) w->at(y, x) = next_scr[(w->y0 + y) * COLS + w->x0 + x];
  w->touch();
  return OK;
}

// ---- input ----------------------------------------------------------------------------
int wgetch(window* w) {
  if (!valid(w)) return ERR;
  if (w->touched() || w->moved) wrefresh(w);
  return getkey();
}

int getkey() {
  if (backend == mode::none) return ERR;
  // Queued keys come first in both modes, so a key taken in by key_waiting is not lost or
  // overtaken.
  if (!queued.empty()) {
    int k = queued.front();
    queued.pop_front();
    return k;
  }
  if (backend == mode::memory) throw std::runtime_error("kit: a key was read but none is queued");
  return term::read_key();
}

int keypad(window* w, bool on) {
  if (!valid(w)) return ERR;
  w->keypad = on;
  return OK;
}
// The terminal always runs in 8-bit raw input without echo or newline translation,
// the only input mode the system uses; these keep their curses meaning.
int cbreak() { return backend == mode::none ? ERR : OK; }
int noecho() { return backend == mode::none ? ERR : OK; }
int nonl() { return backend == mode::none ? ERR : OK; }
int meta8() { return backend == mode::none ? ERR : OK; }

bool key_waiting() {
  if (!queued.empty()) return true;
  if (backend != mode::terminal) return false;
  int k = term::read_key(0);
  if (k < 0) return false;
  // Asking consumes the key from the terminal, so it is kept in the queue for the next getkey.
  queued.push_back(k);
  return true;
}

void push_keys(const std::vector<int>& codes) { queued.insert(queued.end(), codes.begin(), codes.end()); }

int beep() {
  if (backend == mode::none) return ERR;
  ++beeps;
  if (backend == mode::terminal) term::bell();
  return OK;
}
int beep_count() { return beeps; }
long screen_changes() { return cell_changes; }

// ---- hardware cursor ------------------------------------------------------------------
void cursor_shape(int start_line, int end_line) {
  // Bit 0x20 in the start line hides the cursor, as does a start after the end: 15, 0 hides it and
  // 6, 7 shows it. The lines decide visibility alone, not the height.
  hw_visible = !(start_line & 0x20) && start_line <= end_line;
  if (backend == mode::terminal && !ended) term::place_cursor(hw_row, hw_col, hw_visible);
}
bool cursor_visible() { return hw_visible; }
void move_cursor(int row, int col) {
  // Takes effect at once, without doupdate, but the next wnoutrefresh puts the cursor back at its
  // window's position.
  hw_row = std::clamp(row, 0, ROWS - 1);
  hw_col = std::clamp(col, 0, COLS - 1);
  if (backend == mode::terminal && !ended) term::place_cursor(hw_row, hw_col, hw_visible);
}
void get_cursor(int& row, int& col) {
  row = hw_row;
  col = hw_col;
}

bool has_colors() { return backend == mode::terminal ? term::colours() : true; }

cell screen_cell(int row, int col) {
  // Positions off the screen give character 0, so screen_row with a bad row returns 80 zero bytes.
  if (row < 0 || col < 0 || row >= ROWS || col >= COLS) return cell{0, 0};
  return shown_scr[row * COLS + col];
}
std::vector<cell> screen_image() { return std::vector<cell>(shown_scr, shown_scr + ROWS * COLS); }
std::string screen_row(int row) {
  std::string s;
  for (int c = 0; c < COLS; ++c) s.push_back(char(screen_cell(row, c).ch));
  return s;
}

// The DOS "cls" before a foreign program takes the terminal: the physical screen is
// blank afterwards, so our own picture is drawn again only where we refresh it.
void clear_terminal() {
  if (backend == mode::none) return;
  if (backend == mode::terminal && !ended) term::clear_screen();
  // Both arrays are blanked together, so the next doupdate finds no difference to draw. Windows
  // keep their cells and flags; touchwin is needed to bring back the unchanged ones.
  for (int i = 0; i < ROWS * COLS; ++i) next_scr[i] = shown_scr[i] = cell{};
}

}  // namespace kit
