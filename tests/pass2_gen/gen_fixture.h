// Shared set-up of the code-generator tests: a pass-2 state without a screen,
// fatal errors caught as their text, and whole runs of the driver over
// authored i-code files.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "codegen.h"
#include "icd_builder.h"
#include "m68k_tools.h"
#include "pass2.h"
#include "zem/dos.h"
#include "zem/endian.h"

inline std::string last_error;

inline const pass2_screen quiet_screen{
    [] {}, [](const char*) { return 1; }, [](int) {}, [](const char*) {},
    [](const char* t) { last_error = t; }, [] {},
};

// i-code operator word
constexpr int32_t O(int code) { return -code; }

// Text of the fatal error that fn raises ("" when it raises none).
inline std::string fatal_of(const std::function<void()>& fn) {
  last_error.clear();
  p2.summary.clear();
  try {
    fn();
  } catch (const pass2_exit&) {
    size_t p = last_error.rfind("\r\n");
    return p == std::string::npos ? last_error : last_error.substr(p + 2);
  }
  return "";
}

// Big-endian bytes of code words [from, count).
inline std::vector<uint8_t> code_bytes(uint32_t from = 2) {
  std::vector<uint8_t> b;
  for (uint32_t i = from; i < p2.code_count; ++i) zem::add_be16(b, p2.code[i]);
  return b;
}

struct gen_test : ::testing::Test {
  void SetUp() override {
    p2_screen = quiet_screen;
    reset_pass2_state();
    p2.control_type = 1;
    p2.code_count = 2;
    init_lbld_table();
    init_mbld_table();
    reset_registers(2);
  }
};

// Runs the whole driver over an authored i-code file in a private emulated PC.
struct program_test : gen_test {
  std::filesystem::path root;
  void SetUp() override {
    gen_test::SetUp();
    char tmpl[] = "/tmp/p2progXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    std::filesystem::create_directories(root / "C" / "WORK");
    setenv("ZEMPC", root.c_str(), 1);
    ASSERT_EQ(dos::chdir("C:\\WORK"), 0);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // Compiles b; returns the fatal error's text, "" after a clean run.
  std::string compile(const icd_builder& b) {
    EXPECT_EQ(dos::replace_file("PROG.icd", b.bytes()), 0);
    last_error.clear();
    std::string a0 = "GRVORCM2", a1 = "PROG";
    char* argv[] = {a0.data(), a1.data(), nullptr};
    p2_screen = quiet_screen;
    int rc = pass2_main(2, argv);
    if (rc == 0) return "";
    size_t p = last_error.find("\r\n");
    return p == std::string::npos ? last_error : last_error.substr(p + 2);
  }
  std::vector<uint8_t> object() {
    std::vector<uint8_t> f;
    EXPECT_EQ(dos::read_file("PROG.qob", f), 0);
    return f;
  }
  // Compiles and runs the object in the guest; returns Data_arr after the run.
  std::vector<uint8_t> run(const icd_builder& b, int expected_status = 0) {
    EXPECT_EQ(compile(b), "");
    linted_code();
    std::vector<uint8_t> f = object();
    if (f.size() < 50) return {};
    uint32_t code_end = zem::get_be32(f.data() + 30), data_size = zem::get_be32(f.data() + 34);
    std::vector<uint8_t> code(f.begin() + 50, f.begin() + code_end);
    std::vector<uint8_t> data(f.begin() + code_end, f.begin() + code_end + data_size);
    EXPECT_EQ(run_guest(code, data), expected_status);
    return data;
  }
  // The whole Code_arr, linted; a test fails on any fault.
  std::vector<uint8_t> linted_code() {
    std::vector<uint8_t> code = code_bytes(0);
    for (const std::string& f : lint_code(code, int(p2.step_count))) ADD_FAILURE() << f << "\n" << hex(code);
    return code;
  }
};
