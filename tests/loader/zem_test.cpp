// The start command on a terminal: whatever the programs leave, the terminal
// comes back in its line modes, on its normal screen, with the keypad reset.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

TEST(zem, the_terminal_is_given_back_whatever_the_programs_left) {
  fs::path pc = fs::temp_directory_path() / ("zem_" + std::to_string(::getpid()));
  fs::remove_all(pc);
  fs::create_directories(pc / "C" / "ZEM" / "SYSTEM");
  fs::path loader = pc / "C" / "ZEM" / "SYSTEM" / "GRVLOAD.EXE";
  // A loader that dies with the terminal raw, keypad mode on and the cursor hidden.
  std::ofstream(loader) << "#!/bin/sh\nstty raw -echo -isig\nprintf '\\033[?1h\\033=\\033[?25l'\nexit 7\n";
  fs::permissions(loader, fs::perms::owner_all);
  // Unset and the DOS names stand for the configured entry; a real one is itself.
  for (const char* term : {"", "ibm-pc", "xterm"}) {
    tui::options o;
    o.zempc = pc.string();
    o.cwd = pc.string();
    o.term = term;
    tui::session s(ZEM_PATH, {"zem"}, o);
    EXPECT_EQ(s.wait_exit(), 7) << term;
    EXPECT_TRUE(s.line_mode()) << term;
    EXPECT_TRUE(s.cursor_visible()) << term;
    const std::string& out = s.output();
    EXPECT_NE(out.find("\033[?1049h"), std::string::npos) << term;
    size_t keypad_off = out.rfind("\033[?1l"), normal_screen = out.rfind("\033[?1049l");
    EXPECT_NE(keypad_off, std::string::npos) << term;
    EXPECT_NE(normal_screen, std::string::npos) << term;
    EXPECT_LT(keypad_off, normal_screen) << term;
  }
  fs::remove_all(pc);
}

TEST(zem, a_session_starts_in_the_configured_or_the_terminals_video_mode) {
  fs::path pc = fs::temp_directory_path() / ("zem_video_" + std::to_string(::getpid()));
  fs::remove_all(pc);
  fs::create_directories(pc / "C" / "ZEM" / "SYSTEM");
  fs::path loader = pc / "C" / "ZEM" / "SYSTEM" / "GRVLOAD.EXE";
  std::ofstream(loader) << "#!/bin/sh\ncat \"$ZEMPC/VIDEO.STA\" > \"$ZEMPC/SEEN\" 2>/dev/null\nexit 0\n";
  fs::permissions(loader, fs::perms::owner_all);
  struct video_case {
    const char* term;
    const char* config;
    const char* seen;
  } cases[] = {{"xterm", "", "3\n"}, {"xterm-mono", "", "7\n"}, {"xterm-mono", "VIDEO_MODE=2\n", ""}};
  for (const auto& c : cases) {
    std::ofstream(pc / "VIDEO.STA") << "91\n";  // what the last session left
    std::ofstream(pc / "PC.CFG") << c.config;
    tui::options o;
    o.zempc = pc.string();
    o.cwd = pc.string();
    o.term = c.term;
    tui::session s(ZEM_PATH, {"zem"}, o);
    EXPECT_EQ(s.wait_exit(), 0);
    std::ifstream in(pc / "SEEN");
    std::string seen((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(seen, c.seen) << c.term << " " << c.config;
  }
  fs::remove_all(pc);
}

}  // namespace
