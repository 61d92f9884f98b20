// The bound text cursor under the library's boxes, on a real terminal.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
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
