// Whole roads through the compiler: a KPX source in a project's VORNE folder of
// a temporary PC, GRVORCM1 then GRVORCM2 run in a terminal as the coordinator
// runs them, and the object they leave read back and checked on its own.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "m68k_tools.h"

namespace road {

namespace fs = std::filesystem;

// A global of the object, from its debug symbol table.
struct global {
  int offset = -1;    // in Data_arr
  char kind = 0, type = 0;
};

struct object {
  int control_type = 0;
  bool debug = false;
  std::vector<uint8_t> file, code, data;
  std::map<std::string, global> globals;   // scope 0 variables and arrays
  int steps = 0;                           // "Program Steps" of the summary
  std::string summary;                     // pass 2's box as shown
};

// The pass-1 switches of a control type as the coordinator builds them: -c1
// for type 1, the six values of the axis configuration file for type 3.
std::vector<std::string> control_switches(int type);

struct compiler : ::testing::Test {
  fs::path pc, vorne;
  void SetUp() override;
  void TearDown() override;

  fs::path file(const std::string& name) const { return vorne / name; }
  std::string read(const std::string& name) const;
  // Runs GRVORCM1 with the switches (control switches included) and base;
  // its exit code. A program with errors gets its totals box answered.
  int pass1(const std::vector<std::string>& switches, const std::string& base, std::string* screen = nullptr);
  // Runs GRVORCM2 [-l] base; its exit code and the box it showed.
  int pass2(bool listing, const std::string& base, std::string* screen = nullptr);
  // Writes <base>.VOR, runs both passes and reads the object back. Failures
  // of either pass are test failures (with what they showed). An axis switch
  // in `more` (-a1) stands for the configured one.
  object build(int type, const std::string& base, const std::string& source,
               const std::vector<std::string>& more = {}, bool listing = false);
  // The lint over Code_arr; every fault is a test failure.
  void lint(const object& o);
};

// Reads a .qob (either header form); false when it is malformed.
bool parse_object(const std::vector<uint8_t>& file, object& o);

// Runs the object's code in the guest; false when the guest is not built.
// status: the guest's exit (0 the program ended).
bool run(object& o, int& status);

int32_t long_of(const object& o, const std::string& name, int element = -1);
float real_of(const object& o, const std::string& name, int element = -1);
int byte_of(const object& o, const std::string& name, int element = -1);

}  // namespace road
