// A fresh emulated PC and a fresh front-end state for every test.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include <zem/dos.h>

#include "front.h"
#include "symgen.h"

class front_test : public ::testing::Test {
 protected:
  std::filesystem::path root;
  std::unique_ptr<front_state> state = std::make_unique<front_state>();
  std::vector<std::string> boxes;  // error boxes shown (totals, fatal errors)

  void SetUp() override {
    char tmpl[] = "/tmp/zempc_front_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    std::filesystem::create_directories(root / "C" / "ZEM" / "SYSTEM");
    std::filesystem::create_directories(root / "C" / "WORK");
    setenv("ZEMPC", root.c_str(), 1);
    ASSERT_EQ(dos::chdir("C:\\WORK"), 0);
    set_front_state(state.get());
    state->host.ctx = this;
    state->host.show_error_box = [](void* ctx, const char* text) {
      static_cast<front_test*>(ctx)->boxes.push_back(text);
    };
    state->host.local_time = [](void*, std::tm* t) {
      *t = std::tm{};
      t->tm_year = 124;  // 2024
      t->tm_mon = 2;     // March
      t->tm_mday = 7;
      t->tm_hour = 9;
      t->tm_min = 5;
      t->tm_sec = 3;
    };
  }
  void TearDown() override {
    set_front_state(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  // Host path of a file under C:.
  std::filesystem::path host(const std::string& rel) const { return root / "C" / rel; }
  void write_file(const std::string& rel, const std::string& bytes) const {
    std::filesystem::create_directories(host(rel).parent_path());
    std::ofstream out(host(rel), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string read_file(const std::string& rel) const {
    std::ifstream in(host(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& rel) const { return std::filesystem::exists(host(rel)); }

  // Writes the five files of a control directory from a readable table.
  void install_symbols(const std::string& dir, const std::string& revision, const std::string& table_text) {
    symgen::table t;
    std::string error;
    ASSERT_TRUE(symgen::parse_table(table_text, t, error)) << error;
    for (int k = 0; k < 5; ++k) {
      std::vector<uint8_t> b = symgen::make_symbol_file(symgen::kinds[k], t.records[k]);
      write_file("ZEM/SYSTEM/" + dir + "/" + symgen::file_name(symgen::kinds[k], revision),
                 std::string(b.begin(), b.end()));
    }
  }

  // Runs f; returns the fatal code it ended with (0 when it did not end). The
  // box text is the last of boxes.
  template <class F>
  int fatal_of(F f) {
    try {
      f();
    } catch (const front_fatal& e) {
      return e.code;
    }
    return 0;
  }
};
