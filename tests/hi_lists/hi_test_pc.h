// A fresh emulated PC in a temporary folder and the kit in memory, per test.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "hi.h"
#include "zem/kit.h"

// Gives each test its own disk tree and an in-memory screen. SetUp points ZEMPC at the new folder
// before it starts the kit; TearDown closes the kit and deletes the tree. A derived fixture that
// overrides either one must call the base version.
class hi_test_pc : public ::testing::Test {
 protected:
  std::string root;

  void SetUp() override {
    char tmpl[] = "/tmp/zemhi.XXXXXX";
    // mkdtemp writes the final name into tmpl itself, so the array must be writable.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    std::filesystem::create_directories(root + "/C/ZEM/SYSTEM");
    std::filesystem::create_directories(root + "/C/ZEM/USER");
    setenv("ZEMPC", root.c_str(), 1);
    kit::init_memory();
    initialize_attributes(3);
  }
  void TearDown() override {
    if (kit::active()) kit::endwin();
    // With an error code, a failed removal does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  std::string host(const std::string& rel) const { return root + "/C/" + rel; }
  void write_host(const std::string& rel, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(host(rel)).parent_path());
    std::ofstream(host(rel), std::ios::binary) << bytes;
  }

  // Fills the screen with a pattern so restored cells can be told apart.
  static void paint_pattern() {
    kit::window* s = kit::stdscr();
    for (int r = 0; r < kit::ROWS; ++r)
      for (int c = 0; c < kit::COLS; ++c) {
        // Attribute and letter repeat at different intervals, so shifted cells rarely match.
        kit::wattrset(s, uint8_t(0x10 + (r + c) % 7));
        kit::mvwaddch(s, r, c, uint8_t('a' + (r * 3 + c) % 26));
      }
    kit::wrefresh(s);
  }
  static std::string text_at(int row, int col, int n) { return kit::screen_row(row).substr(col, n); }
};
