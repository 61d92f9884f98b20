// The bound text cursor under the library's boxes, on a real terminal.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "harness.h"

namespace fs = std::filesystem;

TEST(box_cursor, hidden_while_a_box_covers_it_shown_beside_one) {
  char tmpl[] = "/tmp/zembox.XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string pc = tmpl;
  fs::create_directories(pc + "/C/ZEM/SYSTEM");
  {
    tui::options o;
    o.zempc = pc;
    o.cwd = pc + "/C";
    tui::session s(BOXDEMO_PATH, {"BOXDEMO"}, o);
    // No status file: its box first, then the program.
    ASSERT_TRUE(s.wait_for("STATUS.GRV"));
    s.send("x");
    ASSERT_TRUE(s.wait_for_at(24, 70, "ready"));
    ASSERT_TRUE(s.wait_until([&] { return s.cursor_visible(); }));
    EXPECT_EQ(s.cursor(), std::make_pair(8, 15));

    s.send("x");
    ASSERT_TRUE(s.wait_for_at(7, 13, " over the cursor "));
    ASSERT_TRUE(s.wait_until([&] { return !s.cursor_visible(); }));
    s.send("x");
    ASSERT_TRUE(s.wait_until([&] { return s.text().find("over the cursor") == std::string::npos; }));
    ASSERT_TRUE(s.wait_until([&] { return s.cursor_visible(); }));
    EXPECT_EQ(s.cursor(), std::make_pair(8, 15));

    // The error box lies elsewhere: the cursor shows once it has closed.
    s.send("x");
    ASSERT_TRUE(s.wait_for_at(18, 41, " beside the cursor "));
    s.send("x");
    ASSERT_TRUE(s.wait_until([&] { return s.text().find("beside the cursor") == std::string::npos; }));
    ASSERT_TRUE(s.wait_until([&] { return s.cursor_visible(); }));
    EXPECT_EQ(s.cursor(), std::make_pair(8, 15));
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
  }
  fs::remove_all(pc);
}

// A program may end while an information box is still shown: the terminal is
// handed back all the same, and the box stays in the picture the next program
// starts on.
TEST(box_cursor, an_info_box_open_at_the_end_leaves_the_terminal_handed_back) {
  char tmpl[] = "/tmp/zembox.XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string pc = tmpl;
  fs::create_directories(pc + "/C/ZEM/SYSTEM");
  {
    tui::options o;
    o.zempc = pc;
    o.cwd = pc + "/C";
    tui::session s(BOXDEMO_PATH, {"BOXDEMO", "EXIT"}, o);
    ASSERT_TRUE(s.wait_for("STATUS.GRV"));
    s.send("x");
    ASSERT_TRUE(s.wait_for_at(24, 70, "ready"));
    ASSERT_TRUE(s.wait_for_at(7, 13, " still open at the end "));
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_TRUE(s.line_mode());
  }
  fs::remove_all(pc);
}

// Boxes stack: a box beside the cursor, or the help window with its list, never
// shows the cursor while a box beneath still covers it.
TEST(box_cursor, stays_hidden_while_any_open_box_covers_it) {
  char tmpl[] = "/tmp/zembox.XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string pc = tmpl;
  fs::create_directories(pc + "/C/ZEM/SYSTEM");
  std::ofstream(pc + "/C/ZEM/SYSTEM/BOXDEMO.HLP", std::ios::binary) << "{1}\r\n Help over the cursor\r\n";
  {
    tui::options o;
    o.zempc = pc;
    o.cwd = pc + "/C";
    tui::session s(BOXDEMO_PATH, {"BOXDEMO", "STACK"}, o);
    ASSERT_TRUE(s.wait_for("STATUS.GRV"));
    s.send("x");
    ASSERT_TRUE(s.wait_for_at(24, 70, "ready"));
    ASSERT_TRUE(s.wait_until([&] { return s.cursor_visible(); }));
    s.send("x");
    ASSERT_TRUE(s.wait_for_at(7, 13, " first, over the cursor "));
    ASSERT_TRUE(s.wait_until([&] { return !s.cursor_visible(); }));
    s.send("x");
    ASSERT_TRUE(s.wait_for_at(18, 41, " second, beside it "));
    EXPECT_FALSE(s.cursor_visible());
    s.send("x");
    ASSERT_TRUE(s.wait_until([&] { return s.text().find("second, beside") == std::string::npos; }));
    EXPECT_FALSE(s.cursor_visible());
    s.send("x");
    ASSERT_TRUE(s.wait_until([&] { return s.text().find("first, over") == std::string::npos; }));
    ASSERT_TRUE(s.wait_until([&] { return s.cursor_visible(); }));
    EXPECT_EQ(s.cursor(), std::make_pair(8, 15));
    // The help window covers rows 8-23; its selections list lies above it.
    s.send("x");
    ASSERT_TRUE(s.wait_for_at(10, 0, " Help over the cursor"));
    ASSERT_TRUE(s.wait_for_at(2, 56, "   HELP selections    "));
    EXPECT_FALSE(s.cursor_visible());
    s.send(tui::key::ESC);
    ASSERT_TRUE(s.wait_until([&] { return s.text().find("Help over") == std::string::npos; }));
    ASSERT_TRUE(s.wait_until([&] { return s.cursor_visible(); }));
    EXPECT_EQ(s.cursor(), std::make_pair(8, 15));
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
  }
  fs::remove_all(pc);
}
