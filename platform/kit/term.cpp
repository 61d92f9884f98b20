// Terminal output and input through terminfo. The kit keeps its own model of the
// screen and sends only changed cells; it never switches the terminal's screen
// buffers (the start command owns them), so a program that ends leaves its
// picture for the next one.
#include "term.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "keys.h"
#include "ti.h"
#include "zem/bios.h"

namespace kit::term {
namespace {

// Turns the kit's grid of PC character cells into terminfo sequences, and terminal input bytes
// into key codes. start has to run first: it picks the terminal type, caches the capability
// strings, saves the terminal modes and goes raw; until then the drawing and key calls return at
// once. Output is gathered in the shared buffer out and then handed to write_all. suspend puts the
// saved modes back; the next draw or read_key resumes by itself, while place_cursor does nothing
// in that state.
constexpr int IN = 0, OUT = 1;
// How long read_key waits for further bytes once it holds some that do not yet decode to a key.
constexpr int ESC_WAIT_MS = 60;

bool started = false, suspended = false;
termios saved_modes{};
bool have_modes = false;
std::vector<keys::entry> key_table;
std::string pending;  // input bytes not yet decoded
int ncolours = 0;
bool ansi_colours = true;
int term_lines = 25;
bool bottom_right_scrolls = false;

const char* cap(const char* name) { return ti::str(name); }
const char *s_cup, *s_sgr0, *s_setaf, *s_setab, *s_setf, *s_setb, *s_bold, *s_blink, *s_rev, *s_civis, *s_cnorm,
    *s_smkx, *s_rmkx, *s_smam, *s_rmam, *s_bel;
// Reset sequence built at start, written from signal handlers.
char reset_seq[256];
size_t reset_len = 0;

// write may take only part of the data, hence the loop. An interrupted call is repeated; any other
// error drops the rest without a report.
void write_all(const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(OUT, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= size_t(w);
  }
}
void write_all(const std::string& s) { write_all(s.data(), s.size()); }

std::string out;
// tputs delivers one character at a time through a plain function pointer, so the target has to be
// a shared buffer instead of an argument.
int put_out(int c) {
  out.push_back(char(c));
  return c;
}
void emit(const char* s) { ti::puts(s, put_out); }

// Three bytes are the most it produces, which covers code points below 0x10000: U+2592 becomes E2
// 96 92.
void utf8(std::string& o, char32_t cp) {
  if (cp < 0x80) o.push_back(char(cp));
  else if (cp < 0x800) { o.push_back(char(0xC0 | (cp >> 6))); o.push_back(char(0x80 | (cp & 0x3F))); }
  else { o.push_back(char(0xE0 | (cp >> 12))); o.push_back(char(0x80 | ((cp >> 6) & 0x3F))); o.push_back(char(0x80 | (cp & 0x3F))); }
}

// PC colours are B,G,R from bit 0; ANSI colours are R,G,B.
int ansi(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8); }

// The low four bits are the foreground, bits 4 to 6 the background and bit 7 is blink. Each call
// starts from sgr0, so nothing of the previous attribute survives. With 8 ANSI colours, 0x1E gives
// bold, foreground 14 & 7 = 6, sent as 3, and background 1, sent as 4.
void emit_attr(uint8_t a) {
  emit(s_sgr0);
  int fg = a & 0x0F, bg = (a >> 4) & 0x07;
  bool blink = a & 0x80;
  if (ncolours >= 8 && (s_setaf || s_setf)) {
    if ((fg & 8) && ncolours < 16) emit(s_bold);
    if (blink) emit(s_blink);
    int f = ncolours >= 16 ? fg : fg & 7;
    if (ansi_colours) {
      emit(ti::parm(s_setaf, ansi(f)));
      emit(ti::parm(s_setab, ansi(bg)));
    } else {
      // setf and setb number their colours in the PC's own bit order, so no conversion is needed
      // here.
      emit(ti::parm(s_setf, f));
      emit(ti::parm(s_setb, bg));
    }
  } else {
    // No colours: light backgrounds reversed, bright bold.
    if (bg != 0) emit(s_rev);
    if (fg & 8) emit(s_bold);
    if (blink) emit(s_blink);
  }
}

void emit_cursor(int row, int col, bool visible) {
  emit(ti::parm(s_cup, row, col));
  emit(visible ? s_cnorm : s_civis);
}

// Works from saved_modes each time, so suspend and resume can alternate without changes piling up.
void set_raw() {
  if (!have_modes) return;
  termios raw = saved_modes;
  cfmakeraw(&raw);  // no ISIG: Ctrl-C is a key
  // A read returns as soon as one byte is there; the time limits come from poll in read_key.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(IN, TCSADRAIN, &raw);
}

// These names describe a PC console and not the terminal in use, so start takes the TERMINFO
// setting in their place.
bool is_dos_terminal(const char* t) {
  static constexpr const char* names[] = {"ibm-pc", "ega-pc", "bios-pc", "ansi-pc", "c_ansi-pc"};
  for (const char* n : names)
    if (std::strcmp(t, n) == 0) return true;
  return false;
}

[[noreturn]] void fail(const std::string& why) {
  std::string m = "Cannot use the terminal: " + why + "\r\n";
  if (::write(2, m.data(), m.size()) < 0) {}
  std::exit(2);
}

}  // namespace

void start() {
  if (started) return;
  // The DOS TERM of the PC configuration when it sets one, else the terminal's own.
  const char* env = pc::config("TERM", "");
  if (!*env) env = std::getenv("TERM");
  std::string name = (env == nullptr || *env == 0 || is_dos_terminal(env)) ? pc::config("TERMINFO", "xterm") : env;
  if (!ti::setup(name.c_str(), OUT)) fail("unknown terminal type " + name);
  s_cup = cap("cup");
  if (!s_cup) fail("terminal type " + name + " cannot address the cursor");
  int lines = ti::num("lines"), cols = ti::num("cols");
  winsize ws{};
  // The kernel's window size wins over the terminfo entry, which only gives a nominal one. A zero
  // means the size is unknown, and the entry's figures stay.
  if (ioctl(OUT, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    lines = ws.ws_row;
    cols = ws.ws_col;
  }
  if (lines < ROWS || cols < COLS) fail("the screen is smaller than 25 rows of 80 columns");
  term_lines = lines;
  s_sgr0 = cap("sgr0"); s_setaf = cap("setaf"); s_setab = cap("setab"); s_setf = cap("setf"); s_setb = cap("setb");
  s_bold = cap("bold"); s_blink = cap("blink"); s_rev = cap("rev"); s_civis = cap("civis"); s_cnorm = cap("cnorm");
  s_smkx = cap("smkx"); s_rmkx = cap("rmkx"); s_smam = cap("smam"); s_rmam = cap("rmam"); s_bel = cap("bel");
  ncolours = ti::num("colors");
  ansi_colours = s_setaf && s_setab;
  // Without one complete pair of colour strings, emit_attr must take its monochrome branch.
  if (!ansi_colours && !(s_setf && s_setb)) ncolours = 0;
  // With exactly 25 lines and a wrap that happens at once, a character in the last cell would
  // scroll the whole picture.
  bottom_right_scrolls = term_lines == ROWS && ti::flag("am") &&
                         !ti::flag("xenl");
  key_table = keys::terminfo_table(name.c_str());

  // Rendered in advance because emit grows a string, which a signal handler must not do.
  out.clear();
  emit(s_sgr0);
  emit(s_rmkx);
  emit(s_cnorm);
  reset_len = std::min(out.size(), sizeof reset_seq);
  std::memcpy(reset_seq, out.data(), reset_len);

  // Has to come before set_raw, which builds on these modes. It fails when input is not a
  // terminal; the modes are then left alone throughout.
  have_modes = tcgetattr(IN, &saved_modes) == 0;
  set_raw();
  out.clear();
  emit(s_smkx);
  write_all(out);
  started = true;
  suspended = false;
}

// Tracks the expected cursor position and the last attribute sent, so neighbouring changed cells
// cost only their characters. If columns 10, 11 and 20 of a row change, cup is sent for 10 and 20
// but not for 11.
void draw(const cell* next, const cell* shown, bool full, int cur_row, int cur_col, bool cur_visible) {
  if (!started) return;
  // resume uses out as well, so it must finish before the picture is built there.
  if (suspended) resume();
  out.clear();
  emit(s_civis);
  int at_r = -1, at_c = -1, attr = -1;
  for (int r = 0; r < ROWS; ++r)
    for (int c = 0; c < COLS; ++c) {
      const cell& n = next[r * COLS + c];
      if (!full && n == shown[r * COLS + c]) continue;
      bool corner = r == ROWS - 1 && c == COLS - 1;
      // If automatic wrap cannot be switched off, the corner cell stays undrawn; otherwise wrap is
      // off just for that one character.
      if (corner && bottom_right_scrolls && !s_rmam) continue;
      if (r != at_r || c != at_c) emit(ti::parm(s_cup, r, c));
      if (n.attr != attr) {
        emit_attr(n.attr);
        attr = n.attr;
      }
      if (corner && bottom_right_scrolls) emit(s_rmam);
      char32_t g = cp437_to_unicode(n.ch);
      // The no-break space is sent as an ordinary space.
      utf8(out, g == 0xA0 ? U' ' : g);
      if (corner && bottom_right_scrolls) emit(s_smam);
      at_r = r;
      at_c = c + 1;
      if (at_c == COLS) at_r = -1;  // the terminal's own wrap is not relied on
    }
  emit(s_sgr0);
  emit_cursor(cur_row, cur_col, cur_visible);
  write_all(out);
}

void place_cursor(int row, int col, bool visible) {
  if (!started || suspended) return;
  out.clear();
  emit_cursor(row, col, visible);
  write_all(out);
}

void suspend() {
  if (!started || suspended) return;
  write_all(reset_seq, reset_len);
  if (have_modes) tcsetattr(IN, TCSADRAIN, &saved_modes);
  suspended = true;
}

void resume() {
  if (!started || !suspended) return;
  set_raw();
  out.clear();
  emit(s_smkx);
  write_all(out);
  // Bytes left from before the suspension must not turn up as keys afterwards.
  pending.clear();
  suspended = false;
}

bool colours() { return ncolours >= 8; }

// Alternates between decoding what is pending and polling for more. A negative timeout_ms waits
// without limit. The caller's timeout applies only while nothing is pending; after that
// ESC_WAIT_MS counts.
int read_key(int timeout_ms) {
  if (!started) return -1;
  if (suspended) resume();
  bool waited = false;
  for (;;) {
    int code = 0;
    if (!pending.empty()) {
      size_t n = keys::decode(key_table, pending, waited, code);
      if (n > 0) {
        pending.erase(0, n);
        return code;
      }
    }
    int wait = pending.empty() ? timeout_ms : ESC_WAIT_MS;
    pollfd p{IN, POLLIN, 0};
    int r = ::poll(&p, 1, wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      fail("keyboard read failed");
    }
    if (r == 0) {
      if (pending.empty()) return -1;
      // Tells decode that no further bytes followed in time; newly read bytes clear it again.
      waited = true;
      continue;
    }
    char buf[64];
    ssize_t got = ::read(IN, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      emergency_reset();
      std::exit(2);
    }
    if (got == 0) {  // the terminal is gone
      emergency_reset();
      std::exit(2);
    }
    pending.append(buf, size_t(got));
    waited = false;
  }
}

void bell() {
  if (!started) return;
  out.clear();
  emit(s_bel ? s_bel : "\a");
  write_all(out);
}

// Does nothing while suspended, so resume has to come first.
void reenter_alternate_screen() {
  const char* where = std::getenv("ZEMSCREEN");
  if (!started || suspended || !where || std::strcmp(where, "alternate") != 0) return;
  out.clear();
  emit(cap("smcup"));
  write_all(out);
}

void clear_screen() {
  if (!started) return;
  out.clear();
  const char* cl = ti::str("clear");
  emit(cl ? cl : "\033[H\033[2J");
  write_all(out);
}

// Sends only the bytes prepared by start. Marking the terminal suspended makes a later draw or
// read_key go raw again.
void emergency_reset() {
  if (!started) return;
  write_all(reset_seq, reset_len);
  if (have_modes) tcsetattr(IN, TCSADRAIN, &saved_modes);
  suspended = true;
}

}  // namespace kit::term
