// Whole programs of the HI library in a pseudo-terminal: start-up, hand-over of
// the screen, attribute sets, keys, the out-of-memory stop and terminal types.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

// The defaults are what write_status({}) puts in the file; tests override only the leading fields
// they care about.
struct status_fields {
  const char* project = "none";
  const char* application = "none";
  const char* utility = "none";
  int video_mode = 3;
};

// A STATUS.GRV as the shell writes it, field by field.
std::vector<uint8_t> status_record(const status_fields& f) {
  std::vector<uint8_t> b;
  // Writes a fixed-width field padded with zeros. Text is cut to width - 1, so the last byte is
  // always a terminating zero.
  auto text = [&](const char* s, size_t width) {
    std::vector<uint8_t> field(width, 0);
    std::memcpy(field.data(), s, std::min(width - 1, std::strlen(s)));
    b.insert(b.end(), field.begin(), field.end());
  };
  // Low byte first: 90 becomes 5A 00.
  auto word = [&](int v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  };
  // The record has no tags or lengths, so order and widths are the whole format; a change to one
  // field moves everything after it.
  text(f.project, 19);
  text(f.application, 19);
  text(f.utility, 19);
  word(1), word(1), word(0);
  text("", 64);
  // The video mode starts at byte 129: 57 bytes of names, 6 of words, 64 of text and the word
  // before it. The whole record is 274 bytes.
  word(1), word(f.video_mode);
  text("VELLO", 19);
  word(0), word(0), word(0);
  for (int i = 0; i < 9; ++i) word(0);
  for (int i = 0; i < 5; ++i) text("", 20);
  return b;
}

// Gives each test its own emulated PC folder. The process id and the test name are both in its
// path, so tests running in parallel don't share files.
struct Tui : ::testing::Test {
  fs::path pc;
  void SetUp() override {
    pc = fs::temp_directory_path() / ("tui_" + std::to_string(::getpid()) + "_" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short may have left a folder of the same name, and copy_file fails when
    // its target exists.
    fs::remove_all(pc);
    fs::create_directories(pc / "C" / "ZEM" / "SYSTEM");
    // The demo has to lie inside the emulated PC because its child mode starts \ZEM\SYSTEM\HIDEMO
    // from there.
    fs::copy_file(HIDEMO_PATH, pc / "C" / "ZEM" / "SYSTEM" / "HIDEMO.EXE");
  }
  void TearDown() override { fs::remove_all(pc); }
  void write_status(const status_fields& f) {
    auto b = status_record(f);
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // program is started.
    std::ofstream(pc / "C" / "ZEM" / "STATUS.GRV", std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  tui::options opts(const std::string& term = "xterm") {
    tui::options o;
    o.zempc = pc.string();
    o.cwd = (pc / "C").string();
    o.term = term;
    return o;
  }
  std::string demo() const { return (pc / "C" / "ZEM" / "SYSTEM" / "HIDEMO.EXE").string(); }
};

TEST_F(Tui, PaintOneDrawsBackgroundAndStatusLine) {
  write_status({"PROJ1", "MOTION", "none"});
  tui::session s(demo(), {"HIDEMO", "paint", "1"}, opts());
  ASSERT_TRUE(s.wait_for("ready")) << s.text();
  // Rows 0 and 24 are left out: they hold the status line and the word "ready".
  for (int r = 1; r < 24; ++r)
    for (int c = 0; c < 80; ++c) {
      auto cell = s.cell(r, c);
      ASSERT_EQ(cell.ch, U'\u2591') << r << "," << c;
      ASSERT_EQ(cell.attr, 0x07) << r << "," << c;
    }
  // The CP437 form is used because its byte offsets are screen columns; in UTF-8 one background
  // cell takes three bytes.
  std::string row0 = s.row437(0);
  EXPECT_EQ(row0.substr(0, 2), "  ");
  EXPECT_EQ(row0.substr(2, 7), " Proj: ");
  EXPECT_EQ(row0.substr(9, 5), "PROJ1");
  EXPECT_EQ(row0.substr(27, 7), " Appl: ");
  EXPECT_EQ(row0.substr(34, 6), "MOTION");
  EXPECT_EQ(row0.substr(52, 7), " Util: ");
  EXPECT_EQ(row0.substr(59, 4), "none");
  EXPECT_EQ(s.cell(0, 2).attr, 0x0F);
  EXPECT_EQ(s.cell(0, 58).attr, 0x0F);
  EXPECT_EQ(s.cell(0, 9).attr, 0x07);
  EXPECT_EQ(s.cell(0, 79).attr, 0x07);
  EXPECT_EQ(s.cell(24, 70).attr, 0x1E);
  EXPECT_FALSE(s.cursor_visible());
  s.send("x");
  EXPECT_EQ(s.wait_exit(), 0);
}

// Records every cell the first program leaves, then expects a second one, started with paint 0 on
// a fresh and empty terminal, to show the same picture.
TEST_F(Tui, PaintZeroStartsOnThePictureTheLastProgramLeft) {
  write_status({"PROJ1", "MOTION", "none"});
  std::vector<tui::screen_cell> first;
  {
    tui::session a(demo(), {"HIDEMO", "paint", "1"}, opts());
    ASSERT_TRUE(a.wait_for("ready"));
    a.send("x");
    // wait_exit() also takes in the last output, so the cells copied below are the final picture.
    ASSERT_EQ(a.wait_exit(), 0);
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) first.push_back(a.cell(r, c));
    // An ordinary end neither clears nor leaves the screen it drew on.
    EXPECT_EQ(a.output().find("\033[?1049"), std::string::npos);
    EXPECT_EQ(a.output().find("\033[2J"), std::string::npos);
  }
  tui::session b(demo(), {"HIDEMO", "paint", "0"}, opts());
  ASSERT_TRUE(b.wait_for("ready"));
  // The picture may still be arriving after the word that says the program is up.
  b.wait_until([&] {
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) {
        // Cells were stored row by row, so row 24, column 70 is entry 1990.
        const auto& want = first[size_t(r * 80 + c)];
        auto got = b.cell(r, c);
        if (got.ch != want.ch || got.attr != want.attr) return false;
      }
    return true;
  });
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      const auto& want = first[size_t(r * 80 + c)];
      auto got = b.cell(r, c);
      ASSERT_EQ(got.ch, want.ch) << r << "," << c;
      ASSERT_EQ(got.attr, want.attr) << r << "," << c;
    }
  EXPECT_EQ(b.output().find("\033[2J"), std::string::npos);
}

// The child writes on row 12 between two writes of its parent on rows 10 and 14. All three must be
// on the screen at the end, which shows that the parent took over the child's cells instead of
// painting its older picture over them.
TEST_F(Tui, ChildLeavesItsCellsToTheParent) {
  write_status({});
  tui::session s(demo(), {"HIDEMO", "child"}, opts());
  ASSERT_TRUE(s.wait_for("parent after")) << s.text();
  EXPECT_EQ(s.row437(10).substr(5, 13), "parent before");
  EXPECT_EQ(s.row437(12).substr(5, 14), "child was here");
  EXPECT_EQ(s.cell(12, 5).attr, 0x4F);
  // Row 13 was written by neither program, so the background must still be there.
  EXPECT_EQ(s.cell(13, 5).ch, U'\u2591');
  s.send("x");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(Tui, AForeignChildIsPaintedOver) {
  write_status({});
  tui::session s(demo(), {"HIDEMO", "foreign"}, opts());
  ASSERT_TRUE(s.wait_for("parent after")) << s.text();
  // The command cleared the terminal and printed this word behind the system's back; the repaint
  // must have removed it.
  EXPECT_EQ(s.text().find("foreign"), std::string::npos);
  EXPECT_EQ(s.row437(10).substr(5, 13), "parent before");
  EXPECT_EQ(s.row437(0).substr(2, 7), " Proj: ");
  // A cell far from any text shows that the background was repainted too, not just the rows with
  // words.
  EXPECT_EQ(s.cell(20, 40).ch, U'\u2591');
  s.send("x");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(Tui, AfterAForeignProgramThatLeftTheAlternateScreenTheSystemGoesBack) {
  write_status({});
  for (bool under_zem : {true, false}) {
    auto o = opts();
    // This variable is the only difference between the two rounds.
    if (under_zem) o.env.push_back({"ZEMSCREEN", "alternate"});
    tui::session s(demo(), {"HIDEMO", "foreign"}, o);
    ASSERT_TRUE(s.wait_for("parent after")) << s.text();
    const std::string& out = s.output();
    // find() gives the first match, so a position after the command's output also shows that the
    // alternate screen was not entered earlier.
    size_t foreign = out.find("foreign"), back = out.find("\033[?1049h");
    // Only the start command's alternate screen is entered again, and before the repaint.
    if (under_zem) {
      ASSERT_NE(back, std::string::npos);
      EXPECT_GT(back, foreign);
      // Searching from the switch onward finds only text written after it, so this proves a
      // repaint on the alternate screen.
      EXPECT_NE(out.find("parent before", back), std::string::npos);
    } else {
      EXPECT_EQ(back, std::string::npos);
    }
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

TEST_F(Tui, FatalSignalsRestoreTheTerminalAndLeaveThePicture) {
  write_status({});
  for (int sig : {SIGTERM, SIGHUP}) {
    // Without this, the file left by the first signal would satisfy the check in the second round.
    fs::remove(pc / "SCREEN.IMG");
    tui::session s(demo(), {"HIDEMO", "paint", "1"}, opts());
    ASSERT_TRUE(s.wait_for("ready"));
    // Shows that the program did change the terminal modes; otherwise finding line mode after the
    // signal would prove nothing.
    EXPECT_FALSE(s.line_mode());
    s.signal(sig);
    // A program ended by a signal is reported as 128 plus its number, so SIGTERM (15) gives 143.
    EXPECT_EQ(s.wait_exit(), 128 + sig);
    EXPECT_TRUE(s.line_mode());
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_TRUE(fs::exists(pc / "SCREEN.IMG"));
  }
}

TEST_F(Tui, ACrashRestoresTheTerminal) {
  write_status({});
  tui::session s(demo(), {"HIDEMO", "crash"}, opts());
  ASSERT_TRUE(s.wait_for("ready"));
  EXPECT_FALSE(s.line_mode());
  s.send("x");
  // An uncaught exception ends in abort(), so the program dies of SIGABRT (6) and the result is
  // 134.
  EXPECT_EQ(s.wait_exit(), 128 + SIGABRT);
  EXPECT_TRUE(s.line_mode());
  EXPECT_TRUE(s.cursor_visible());
}

TEST_F(Tui, WithoutColoursBrightIsBoldAndLightBackgroundsReversed) {
  write_status({"none", "none", "none", 90});
  tui::session s(demo(), {"HIDEMO", "attrs"}, opts("xterm-mono"));
  ASSERT_TRUE(s.wait_for("ready"));
  // The demo draws slot i in column i, so the columns here are slot numbers in the set for mode
  // 90. The tests look at the flags because cell() leaves reverse out of attr.
  auto normal = s.cell(3, 10), reversed = s.cell(3, 0), bright = s.cell(3, 2), blink = s.cell(3, 23);
  EXPECT_FALSE(normal.bold || normal.reverse);  // 0x07
  EXPECT_TRUE(reversed.reverse && !reversed.bold);  // 0x70
  EXPECT_TRUE(bright.bold && !bright.reverse);      // 0x0F
  EXPECT_TRUE(blink.bold);                          // 0x8F (this entry has no blink)
  s.send("x");
  EXPECT_EQ(s.wait_exit(), 0);
}

// Starts the demo once per video mode and compares its 25 attribute slots with a table. Modes 90,
// 5 and 0 share one set.
TEST_F(Tui, VideoModeChoosesTheAttributeSet) {
  struct mode_case {
    int mode;
    const char* slots;
  };
  const char* video_1 = "70 7F 0F 70 7F 0F 70 7F 0F 0F 07 70 07 70 0F 70 70 0F 07 07 70 0F 70 8F 0F";
  const mode_case cases[] = {
      {3, "1F 19 71 71 73 1F 1B 19 71 0F 2F 4F 02 3E 0F 71 1B 0F 2F 4F 20 0F 70 8F 1F"},
      {2, "70 77 0F 0F 07 70 0F 07 70 07 07 70 0F 70 0F 0F 0F 0F 07 70 0F 0F 70 8F 7F"},
      {7, "0F 07 70 0F 07 70 0F 07 70 07 0F 70 0F 70 0F 0F 0F 0F 0F 70 0F 0F 70 8F 0F"},
      {90, video_1},
      {91, "70 77 07 07 0F 70 07 0F 70 07 07 70 0F 70 0F 0F 0F 0F 07 70 0F 0F 70 8F 7F"},
      {5, video_1},
      {0, video_1},
  };
  for (const auto& m : cases) {
    write_status({"none", "none", "none", m.mode});
    // Bright foregrounds may arrive as indexes 8 to 15 or as bold, depending on the terminal type;
    // cell() folds both into the same attr, so one table serves either.
    tui::session s(demo(), {"HIDEMO", "attrs"}, opts(m.mode == 3 ? "xterm-256color" : "xterm"));
    ASSERT_TRUE(s.wait_for("ready")) << m.mode;
    for (int i = 0; i < 25; ++i) {
      // An entry is two hex digits and a space, so slot 14 starts at offset 42; in mode 3 that is
      // 0F.
      unsigned want = std::stoul(std::string(m.slots + 3 * i, 2), nullptr, 16);
      EXPECT_EQ(s.cell(3, i).attr, want) << "mode " << m.mode << " slot " << i;
      EXPECT_EQ(s.cell(3, i).ch, char32_t('A' + i));
    }
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

TEST_F(Tui, CreateWindowFramesAndTheScreenComesBack) {
  write_status({});
  tui::session s(demo(), {"HIDEMO", "window"}, opts());
  ASSERT_TRUE(s.wait_for("in the box"));
  // These are byte offsets in UTF-8: the ten background cells left of the box take 30 bytes, and
  // the 30 characters of its top edge take 90.
  EXPECT_EQ(s.row(5).substr(30, 3 * 30), "╔" + [] { std::string r; for (int i = 0; i < 28; ++i) r += "═"; return r; }() + "╗");
  EXPECT_EQ(s.cell(6, 10).ch, U'║');
  EXPECT_EQ(s.cell(6, 10).attr, 0x0F);  // slot 14 of the colour set
  EXPECT_EQ(s.cell(6, 11).attr, 0x07);
  s.send("x");
  // The demo writes "closed" after it has put the saved area back, so once the word shows, the box
  // must be gone.
  ASSERT_TRUE(s.wait_for("closed"));
  for (int r = 5; r < 11; ++r)
    for (int c = 10; c < 40; ++c) ASSERT_EQ(s.cell(r, c).ch, U'\u2591') << r << "," << c;
  s.send("x");
  EXPECT_EQ(s.wait_exit(), 0);
}

// No write_status() here: the missing STATUS.GRV is what brings up the box.
TEST_F(Tui, UnreadableStatusShowsTheBoxAndKeepsDefaults) {
  tui::session s(demo(), {"HIDEMO", "paint", "1"}, opts());
  ASSERT_TRUE(s.wait_for(" The file 'STATUS.GRV' can not be opened for reading ")) << s.text();
  // The box must hold the program until a key comes, so this wait is expected to run out; it is
  // kept short because it costs its full time on success.
  EXPECT_FALSE(s.wait_for("ready", 200));
  s.send("x");
  ASSERT_TRUE(s.wait_for("ready"));
  EXPECT_EQ(s.row437(0).substr(9, 4), "none");
  EXPECT_EQ(s.row437(0).substr(34, 4), "none");
  // 176 is the CP437 byte of U+2591, the background character.
  EXPECT_EQ(s.row437(12).substr(10, 20), std::string(20, char(176)));
}

TEST_F(Tui, TheStatusBoxOfPaintZeroRestoresThePreviousPicture) {
  write_status({"PROJ1", "MOTION", "none"});
  std::string before;
  {
    tui::session a(demo(), {"HIDEMO", "paint", "1"}, opts());
    ASSERT_TRUE(a.wait_for("ready"));
    a.send("x");
    ASSERT_EQ(a.wait_exit(), 0);
    before = a.text();
  }
  // The first program needed the file to start without the box; removing it now makes only the
  // second one show it.
  fs::remove(pc / "C" / "ZEM" / "STATUS.GRV");
  tui::session b(demo(), {"HIDEMO", "paint", "0"}, opts());
  ASSERT_TRUE(b.wait_for("can not be opened for reading"));
  b.send("x");
  // Both programs end up with "ready" in the same place, so the whole text can match. Only
  // characters are compared, not attributes.
  ASSERT_TRUE(b.wait_until([&] { return b.text() == before; })) << b.text();
}

TEST_F(Tui, EmergencyAbortWaitsForAKeyAndRestoresTheTerminal) {
  write_status({});
  tui::session s(demo(), {"HIDEMO", "abort"}, opts());
  ASSERT_TRUE(s.wait_for_at(15, 20, "... O U T   O F   M E M O R Y ..."));
  ASSERT_TRUE(s.wait_for_at(20, 30, "...Press any key to continue"));
  // The condition never holds, so this just keeps reading for 100 ms; the program must still be
  // running afterwards, waiting for its key.
  EXPECT_FALSE(s.wait_until([] { return false; }, 100));
  EXPECT_TRUE(s.running());
  s.send("x");
  EXPECT_EQ(s.wait_exit(), 1);
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_TRUE(s.line_mode());
  EXPECT_NE(s.output().rfind("\033[?1l"), std::string::npos);  // keypad mode off again
}

TEST_F(Tui, TerminalTypes) {
  write_status({});
  {
    tui::session s(demo(), {"HIDEMO", "paint", "1"}, opts("no-such-terminal"));
    EXPECT_EQ(s.wait_exit(), 2);
    // With no escape byte in the output, the program can't have moved the cursor or set a colour
    // before it gave up.
    EXPECT_EQ(s.output().find('\033'), std::string::npos) << "nothing is drawn";
  }
  {
    auto o = opts();
    // One row fewer than the 25 the other tests use is enough for the program to refuse with exit
    // code 2.
    o.rows = 24;
    tui::session s(demo(), {"HIDEMO", "paint", "1"}, o);
    EXPECT_EQ(s.wait_exit(), 2);
    EXPECT_EQ(s.output().find('\033'), std::string::npos);
  }
  // Unset and the DOS names run with the configured terminfo entry.
  for (const char* term : {"", "ibm-pc", "c_ansi-pc"}) {
    // The empty string makes the harness remove TERM from the environment instead of setting it to
    // nothing.
    tui::session s(demo(), {"HIDEMO", "paint", "1"}, opts(term));
    EXPECT_TRUE(s.wait_for("ready")) << term;
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0) << term;
  }
  // The DOS TERM of the PC configuration stands before the host's.
  std::ofstream(pc / "PC.CFG") << "TERM=ega-pc\n";
  {
    // The host's type alone ends in exit code 2, as shown above, so reaching "ready" proves that
    // PC.CFG was used.
    tui::session s(demo(), {"HIDEMO", "paint", "1"}, opts("no-such-terminal"));
    EXPECT_TRUE(s.wait_for("ready"));
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
  }
  // Opening the stream truncates the file, so this line replaces the earlier one. The host's xterm
  // would work, and exit code 2 therefore shows that PC.CFG wins here too.
  std::ofstream(pc / "PC.CFG") << "TERM=no-such-terminal\n";
  {
    tui::session s(demo(), {"HIDEMO", "paint", "1"}, opts());
    EXPECT_EQ(s.wait_exit(), 2);
  }
}

struct key_case {
  std::string seq;
  int code;
};

// Sends one key at a time and waits for the demo to report it before sending the next, so
// sequences can't run together. Needs a session started in keys mode.
void check_keys(tui::session& s, const std::vector<key_case>& cases) {
  ASSERT_TRUE(s.wait_for("keys"));
  int n = 0;
  for (const auto& k : cases) {
    s.send(k.seq);
    // The running number keeps an earlier report from passing for this one, even when two keys
    // share a code. The space at the end stops "key=3" from matching "key=31".
    std::string want = "n=" + std::to_string(++n) + " key=" + std::to_string(k.code) + " ";
    ASSERT_TRUE(s.wait_for_at(5, 0, want)) << "sent " << k.seq.substr(1) << " got " << s.row(5);
  }
  // Byte 24 is Ctrl-X, the key on which the demo returns 0.
  s.send("\x18");
  EXPECT_EQ(s.wait_exit(), 0);
}

// Byte 3 arriving as a key shows that the terminal no longer turns Ctrl-C into a signal. The two
// bytes C3 BC are one UTF-8 character, ü, and must come back as the single CP437 code 0x81.
TEST_F(Tui, KeysOfXterm) {
  write_status({});
  tui::session s(demo(), {"HIDEMO", "keys"}, opts());
  check_keys(s, {{tui::key::F(1), 261}, {tui::key::F(10), 270}, {tui::key::shift_F(1), 271},
                 {tui::key::ctrl_F(10), 290}, {tui::key::alt_F(1), 291}, {tui::key::F(11), 302},
                 {tui::key::F(12), 0}, {tui::key::RIGHT, 312}, {tui::key::CTRL_LEFT, 303},
                 {tui::key::CTRL_PGDN, 306}, {tui::key::CTRL_UP, 358}, {tui::key::DEL, 317},
                 {tui::key::SHIFT_TAB, 301}, {tui::key::alt('h'), 347}, {tui::key::alt('='), 331},
                 {tui::key::ENTER, 13}, {tui::key::BACKSPACE, 8}, {"\x03", 3}, {"\xc3\xbc", 0x81},
                 {"a", 'a'}});
}

TEST_F(Tui, EscAloneIsEsc) {
  write_status({});
  tui::session s(demo(), {"HIDEMO", "keys"}, opts());
  // check_keys() waits for the report of Esc before it sends q; sent together, the two would read
  // as Alt-Q.
  check_keys(s, {{tui::key::ESC, 27}, {"q", 'q'}});
}

TEST_F(Tui, KeysOfTheLinuxConsole) {
  write_status({});
  tui::session s(demo(), {"HIDEMO", "keys"}, opts("linux"));
  // The sequences differ from xterm's but the codes must not: F1 is ESC [[A here and ESC O P
  // there, and both give 261.
  check_keys(s, {{"\033[[A", 261}, {"\033[[E", 265}, {"\033[25~", 273}, {"\033[A", 310}, {"\033[1~", 313}});
}

}  // namespace
