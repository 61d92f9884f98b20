/*
 * Starts a program on a new pseudo-terminal and turns the bytes it writes into a grid of cells
 * through libvterm. The constructor sets up the emulator and forks; pump() then moves data from
 * the terminal into both the raw log and the emulator, and the query methods read the result.
 * Output is taken in only while a caller is inside update() or one of the waits, so the screen
 * stands still between those calls. The state behind the session is also handed to the libvterm
 * callbacks as their user pointer, so it must outlive the emulator.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "zem/kit.h"

namespace tui {

struct session_state {
  int fd = -1;
  bool eof = false;  // the program side of the terminal is closed
  pid_t pid = -1;
  bool exited = false;
  // Stays -1 until reap() has collected the program.
  int status = -1;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  int rows = 25, cols = 80;
  int cur_row = 0, cur_col = 0;
  bool cur_visible = true;
  std::string out;
};

namespace {

using clock_type = std::chrono::steady_clock;

// Keeps the last position libvterm reports, so cursor() answers without asking the emulator.
// Returning 1 tells libvterm the event was handled.
int on_movecursor(VTermPos pos, VTermPos, int visible, void* user) {
  auto* s = static_cast<session_state*>(user);
  s->cur_row = pos.row;
  s->cur_col = pos.col;
  s->cur_visible = visible;
  return 1;
}
int on_termprop(VTermProp prop, VTermValue* val, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<session_state*>(user)->cur_visible = val->boolean;
  return 1;
}
// Carries the emulator's own replies, such as a cursor position report, back to the program as if
// typed. A write may take only part of the bytes, hence the loop; an error drops the rest.
void on_output(const char* s, size_t len, void* user) {
  auto* st = static_cast<session_state*>(user);
  while (len > 0 && st->fd >= 0) {
    ssize_t w = ::write(st->fd, s, len);
    if (w <= 0) return;
    s += w;
    len -= size_t(w);
  }
}

const VTermScreenCallbacks callbacks = {nullptr, nullptr, on_movecursor, on_termprop,
                                        nullptr, nullptr, nullptr,       nullptr};

// Collects the exit status at most once: after that the system may give the pid to another
// process, so exited guards later waitpid and kill calls. A program killed by signal 15 yields
// 143.
void reap(session_state* s, bool wait) {
  if (s->exited || s->pid < 0) return;
  int status = 0;
  pid_t r = ::waitpid(s->pid, &status, wait ? 0 : WNOHANG);
  if (r == s->pid) {
    s->exited = true;
    s->status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  }
}

// Reads output for up to wait_ms (0: what is there); false when nothing more can come.
bool pump(session_state* s, int wait_ms) {
  if (s->fd < 0 || s->eof) return false;
  pollfd p{s->fd, POLLIN, 0};
  int r = ::poll(&p, 1, wait_ms);
  // A timeout or an interrupted poll isn't the end of output, so the answer is still true. Looking
  // for an exit here notices a program that ended while another process keeps the terminal open.
  if (r <= 0) {
    reap(s, false);
    return true;
  }
  char buf[8192];
  ssize_t n = ::read(s->fd, buf, sizeof buf);
  if (n > 0) {
    s->out.append(buf, size_t(n));
    vterm_input_write(s->vt, buf, size_t(n));
    vterm_screen_flush_damage(s->screen);
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  // EIO: every holder of the terminal is gone; the master stays open so that
  // its modes can still be read.
  s->eof = true;
  // This wait blocks until the program has ended, so its status is known before the caller learns
  // that output is over.
  reap(s, true);
  return false;
}

int remaining_ms(clock_type::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_type::now()).count();
  // Clamped at 0 because poll() takes a negative timeout as "wait forever".
  return left < 0 ? 0 : int(left);
}

// Encodes one code point in one to four bytes: U+2591 takes the three-byte branch and becomes E2
// 96 91.
std::string utf8(char32_t cp) {
  std::string o;
  if (cp < 0x80) o.push_back(char(cp));
  else if (cp < 0x800) { o.push_back(char(0xC0 | (cp >> 6))); o.push_back(char(0x80 | (cp & 0x3F))); }
  else if (cp < 0x10000) { o.push_back(char(0xE0 | (cp >> 12))); o.push_back(char(0x80 | ((cp >> 6) & 0x3F))); o.push_back(char(0x80 | (cp & 0x3F))); }
  else { o.push_back(char(0xF0 | (cp >> 18))); o.push_back(char(0x80 | ((cp >> 12) & 0x3F))); o.push_back(char(0x80 | ((cp >> 6) & 0x3F))); o.push_back(char(0x80 | (cp & 0x3F))); }
  return o;
}

// Colours that aren't palette indexes, such as RGB values, come out as dflt.
int colour_index(const VTermColor& c, int dflt) {
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return dflt;
}

// ANSI R,G,B bits to the PC's B,G,R.
int pc_colour(int ansi) { return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2) | (ansi & 8); }

}  // namespace

session::session(const std::string& program, const std::vector<std::string>& argv, const options& o)
    : st(new session_state) {
  st->rows = o.rows;
  st->cols = o.cols;
  st->vt = vterm_new(o.rows, o.cols);
  vterm_set_utf8(st->vt, 1);
  vterm_output_set_callback(st->vt, on_output, st);
  st->screen = vterm_obtain_screen(st->vt);
  vterm_screen_enable_altscreen(st->screen, 1);
  vterm_screen_set_callbacks(st->screen, &callbacks, st);
  // libvterm needs this reset before the screen is used; it comes before the fork, so no output
  // can meet a half-prepared emulator.
  vterm_screen_reset(st->screen, 1);

  winsize ws{};
  ws.ws_row = uint16_t(o.rows);
  ws.ws_col = uint16_t(o.cols);
  std::vector<std::string> args = argv.empty() ? std::vector<std::string>{program} : argv;
  std::vector<char*> cargv;
  // These pointers lead into args, which must stay alive and unchanged until execv.
  for (auto& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  pid_t pid = forkpty(&st->fd, nullptr, nullptr, &ws);
  if (pid == 0) {
    // _exit skips the exit handlers and buffered output that the child inherited from the test
    // process. The codes 126 and 127 reach the test through wait_exit().
    if (!o.cwd.empty() && ::chdir(o.cwd.c_str()) != 0) _exit(126);
    if (!o.zempc.empty()) setenv("ZEMPC", o.zempc.c_str(), 1);
    if (o.term.empty()) unsetenv("TERM");
    else setenv("TERM", o.term.c_str(), 1);
    setenv("LANG", "C.UTF-8", 1);
    // Set last, so an entry in env can override TERM, LANG or ZEMPC.
    for (auto& [k, v] : o.env) setenv(k.c_str(), v.c_str(), 1);
    execv(program.c_str(), cargv.data());
    _exit(127);
  }
  st->pid = pid;
  // With no child, marking the session as exited and dropping the descriptor makes the other
  // methods return early instead of acting on pid -1.
  if (pid < 0) {
    st->exited = true;
    st->status = -1;
    if (st->fd >= 0) ::close(st->fd);
    st->fd = -1;
  }
}

session::~session() {
  // Killing first keeps the blocking reap() from waiting on a program that would run on, and
  // reaping leaves no zombie.
  if (st->pid > 0 && !st->exited) {
    ::kill(st->pid, SIGKILL);
    reap(st, true);
  }
  if (st->fd >= 0) ::close(st->fd);
  vterm_free(st->vt);
  delete st;
}

void session::send(std::string_view bytes) {
  while (!bytes.empty() && st->fd >= 0 && !st->eof) {
    ssize_t w = ::write(st->fd, bytes.data(), bytes.size());
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(size_t(w));
  }
}

// The condition is tested before the clock, so it gets at least one look even with a timeout of 0.
bool session::wait_until(const std::function<bool()>& done, int timeout_ms) {
  auto end = clock_type::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    update();  // take in everything already written
    if (done()) return true;
    int left = remaining_ms(end);
    if (left == 0) return false;
    if (st->fd < 0 || st->eof) return done();
    pump(st, std::min(left, 50));
  }
}

// A match can't span two rows, since text() puts a newline between them.
bool session::wait_for(std::string_view text, int timeout_ms) {
  return wait_until([&] { return this->text().find(text) != std::string::npos; }, timeout_ms);
}

bool session::wait_for_at(int r, int c, std::string_view text, int timeout_ms) {
  return wait_until(
      [&] {
        // Turns column c into a byte offset by skipping UTF-8 continuation bytes: in "║ab", column
        // 1 is byte 3.
        std::string line = row(r);
        // column c counted in characters
        size_t i = 0;
        for (int col = 0; col < c && i < line.size(); ++col) {
          ++i;
          while (i < line.size() && (uint8_t(line[i]) & 0xC0) == 0x80) ++i;
        }
        return line.compare(i, text.size(), text) == 0;
      },
      timeout_ms);
}

int session::wait_exit(int timeout_ms) {
  auto end = clock_type::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    reap(st, false);
    if (st->exited) {
      // Takes in the last output, so the final screen can be examined after the exit.
      update();
      return st->status;
    }
    int left = remaining_ms(end);
    if (left == 0) return -1;
    // Reading on matters here: a program blocked on a full terminal buffer would never reach its
    // exit.
    if (st->fd >= 0 && !st->eof) pump(st, std::min(left, 20));
    else {
      // With no descriptors, poll() is just a short sleep.
      pollfd none{};
      ::poll(&none, 0, std::min(left, 20));
    }
  }
}

bool session::running() {
  reap(st, false);
  return !st->exited;
}

void session::signal(int sig) {
  if (st->pid > 0 && !st->exited) ::kill(st->pid, sig);
}

bool session::line_mode() const {
  termios t{};
  if (st->fd < 0 || tcgetattr(st->fd, &t) != 0) return false;
  // All three flags must be set; one missing means false.
  return (t.c_lflag & (ICANON | ECHO | ISIG)) == (ICANON | ECHO | ISIG);
}

void session::update() {
  while (st->fd >= 0 && !st->eof) {
    pollfd p{st->fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) break;
    if (!pump(st, 0)) break;
  }
}

screen_cell session::cell(int r, int c) const {
  screen_cell out;
  VTermScreenCell vc{};
  // A position outside the screen gives the default cell, a space with attribute 0x07.
  if (!vterm_screen_get_cell(st->screen, VTermPos{r, c}, &vc)) return out;
  // An empty cell holds 0 and is reported as a space.
  out.ch = vc.chars[0] ? vc.chars[0] : U' ';
  out.ch437 = kit::unicode_to_cp437(out.ch);
  out.fg = colour_index(vc.fg, 7);
  out.bg = colour_index(vc.bg, 0);
  out.bold = vc.attrs.bold;
  out.blink = vc.attrs.blink;
  out.reverse = vc.attrs.reverse;
  // ANSI foreground 11 on background 4 becomes 0x1E: 3 swaps to 6, bit 8 makes it 14, and 4 swaps
  // to 1. Foreground 3 with bold gives the same value. Reverse isn't folded in.
  int fg = pc_colour(out.fg & 15);
  if (out.bold) fg |= 8;
  out.attr = uint8_t(fg | (pc_colour(out.bg & 7) << 4) | (out.blink ? 0x80 : 0));
  return out;
}

std::string session::row(int r) const {
  std::string s;
  for (int c = 0; c < st->cols; ++c) s += utf8(cell(r, c).ch);
  return s;
}

// One byte per cell, so a column number is also an index into the string, unlike in row().
std::string session::row437(int r) const {
  std::string s;
  for (int c = 0; c < st->cols; ++c) s.push_back(char(cell(r, c).ch437));
  return s;
}

std::string session::text() const {
  std::string s;
  for (int r = 0; r < st->rows; ++r) s += row(r) + "\n";
  return s;
}

std::pair<int, int> session::cursor() const { return {st->cur_row, st->cur_col}; }
bool session::cursor_visible() const { return st->cur_visible; }
const std::string& session::output() const { return st->out; }

namespace key {
namespace {
// Indexed by n - 5; the numbers have gaps, so they can't be computed from n.
const char* const tilde_nums[] = {"15", "17", "18", "19", "20", "21", "23", "24"};
// fkey(1, 0) is ESC O P, fkey(1, 2) is ESC [1;2P and fkey(5, 5) is ESC [15;5~. Any n outside 1 to
// 12 gives an empty string.
std::string fkey(int n, int mod) {
  std::string m = mod ? ";" + std::to_string(mod) : "";
  if (n >= 1 && n <= 4) return mod ? "\033[1" + m + char('P' + n - 1) : std::string("\033O") + char('P' + n - 1);
  if (n >= 5 && n <= 12) return std::string("\033[") + tilde_nums[n - 5] + m + "~";
  return "";
}
}  // namespace
std::string F(int n) { return fkey(n, 0); }
std::string shift_F(int n) { return fkey(n, 2); }
std::string ctrl_F(int n) { return fkey(n, 5); }
std::string alt_F(int n) { return fkey(n, 3); }
std::string alt(char c) { return std::string("\033") + c; }
}  // namespace key

}  // namespace tui
