// Runs a full-screen program of the system under a 25x80 pseudo-terminal and
// reads its screen as cells, the way a user meets it: keys in, screen out.
//
//   tui::options o;
//   o.zempc = pc_folder;                 // the emulated PC of this test
//   o.cwd = pc_folder + "/C/ZEM/USER";   // host folder the program starts in
//   tui::session s(program_path, {"GRV"}, o);
//   ASSERT_TRUE(s.wait_for(" Proj: "));  // text anywhere on the screen, 5 s limit
//   s.send(tui::key::F2);                // raw bytes: keys, escape sequences, text
//   ASSERT_TRUE(s.wait_for_at(4, 10, "Open"));
//   EXPECT_EQ(s.cell(0, 2).attr, 0x0F);  // PC attribute of a cell
//   EXPECT_EQ(s.row(0).substr(2, 7), " Proj: ");
//   s.send(tui::key::alt('x'));
//   EXPECT_EQ(s.wait_exit(), 0);
//
// Every wait has a time limit and returns false (or -1) when it runs out; nothing
// sleeps for a fixed time. The session kills the program when it goes out of scope.
// Send Esc on its own only when the test then waits for what it does: Esc with a
// key right after it is an Alt key.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tui {

struct options {
  std::string zempc;                  // ZEMPC of the program (empty: left unset)
  std::string cwd;                    // working folder (empty: the test's)
  std::string term = "xterm";         // TERM; "" leaves it unset
  std::vector<std::pair<std::string, std::string>> env;  // further variables
  int rows = 25, cols = 80;
};

struct screen_cell {
  char32_t ch = ' ';    // Unicode character shown
  uint8_t ch437 = ' ';  // the same as a CP437 byte (0 when it has none)
  int fg = 7, bg = 0;   // terminal colour indexes (bold not folded in)
  bool bold = false, blink = false, reverse = false;
  uint8_t attr = 0x07;  // as a PC attribute: B,G,R order, bright from bold or fg 8-15, blink bit 7
};

struct session_state;

class session {
 public:
  session(const std::string& program, const std::vector<std::string>& argv, const options& o = {});
  ~session();
  session(const session&) = delete;
  session& operator=(const session&) = delete;

  void send(std::string_view bytes);
  // Reads output until text (UTF-8) shows anywhere / at row, col; false after timeout_ms.
  bool wait_for(std::string_view text, int timeout_ms = 5000);
  bool wait_for_at(int row, int col, std::string_view text, int timeout_ms = 5000);
  // Reads output until the condition holds; false after timeout_ms.
  bool wait_until(const std::function<bool()>& done, int timeout_ms = 5000);
  // Exit code once the program ended (128 + signal when killed); -1 after timeout_ms.
  int wait_exit(int timeout_ms = 5000);
  bool running();
  // Sends a signal to the program (SIGTERM, SIGHUP ...).
  void signal(int sig);
  // The terminal is in line mode with echo and signals, as a shell wants it.
  bool line_mode() const;
  // Reads what output is there now, without waiting.
  void update();

  std::string row(int r) const;       // UTF-8 text of a row
  std::string row437(int r) const;    // CP437 bytes of a row
  std::string text() const;           // every row, '\n' after each
  screen_cell cell(int r, int c) const;
  std::pair<int, int> cursor() const;
  bool cursor_visible() const;
  // All output bytes the program wrote so far.
  const std::string& output() const;

 private:
  session_state* st;
};

// Key sequences as xterm sends them.
namespace key {
inline constexpr const char* ENTER = "\r";
inline constexpr const char* ESC = "\033";
inline constexpr const char* TAB = "\t";
inline constexpr const char* SHIFT_TAB = "\033[Z";
inline constexpr const char* BACKSPACE = "\x7f";
inline constexpr const char* UP = "\033OA";
inline constexpr const char* DOWN = "\033OB";
inline constexpr const char* RIGHT = "\033OC";
inline constexpr const char* LEFT = "\033OD";
inline constexpr const char* HOME = "\033OH";
inline constexpr const char* END = "\033OF";
inline constexpr const char* PGUP = "\033[5~";
inline constexpr const char* PGDN = "\033[6~";
inline constexpr const char* INS = "\033[2~";
inline constexpr const char* DEL = "\033[3~";
inline constexpr const char* CTRL_LEFT = "\033[1;5D";
inline constexpr const char* CTRL_RIGHT = "\033[1;5C";
inline constexpr const char* CTRL_HOME = "\033[1;5H";
inline constexpr const char* CTRL_END = "\033[1;5F";
inline constexpr const char* CTRL_PGUP = "\033[5;5~";
inline constexpr const char* CTRL_PGDN = "\033[6;5~";
inline constexpr const char* CTRL_UP = "\033[1;5A";
inline constexpr const char* CTRL_DOWN = "\033[1;5B";
// F1-F12, Shift-, Ctrl- and Alt-F1 to F12.
std::string F(int n);
std::string shift_F(int n);
std::string ctrl_F(int n);
std::string alt_F(int n);
std::string alt(char c);  // Alt-letter, Alt-digit, Alt-minus, Alt-equals
}  // namespace key

}  // namespace tui
