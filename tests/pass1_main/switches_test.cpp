// The command line of pass 1: value switches and their ranges, flags, the file
// base and the usage cases with their fatal numbers and box texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors.h"
#include "p1main.h"
#include "screen_host.h"

namespace {

// The parser reaches its state through a global pointer, which SetUp aims at this fixture. Error
// boxes come back through the host callback and are collected in boxes, so a test can check both
// what was set and what the user would have seen.
struct command_line : ::testing::Test {
  front_state state;
  std::vector<std::string> boxes;

  void SetUp() override {
    set_front_state(&state);
    front_host h;
    h.ctx = this;
    // A lambda without captures converts to a plain function pointer, so the fixture has to travel
    // in ctx.
    h.show_error_box = [](void* ctx, const char* text) { static_cast<command_line*>(ctx)->boxes.push_back(text); };
    bind_driver_host(h);
  }
  // The state dies with the fixture, so the global pointer must not outlive it.
  void TearDown() override { set_front_state(nullptr); }

  // Runs the command-line steps of the main sequence; the fatal code, or 0.
  int parse(std::vector<std::string> args) {
    args.insert(args.begin(), "GRVORCM1");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    try {
      enter_source_file(int(args.size()), argv.data());
      init_switches();
      parse_switch_string();
      get_file_base();
    } catch (const front_fatal& f) {
      return f.code;
    }
    return 0;
  }
};

// The value is compared only when the case is accepted; for a rejected one the 0 is a filler.
struct range_case {
  const char* arg;
  int fatal;  // 0: accepted
  long value;
};

// Finds the field that a switch letter sets and widens it to long, so one table can cover fields
// of different types. An unknown letter gives -1, which no accepted case expects.
long value_of(const front_switches& sw, char letter) {
  switch (letter) {
    case 'a': return sw.axes;
    case 'b': return long(sw.configured);
    case 'c': return sw.control_type;
    case 'f': return long(sw.default_object);
    case 'r': return long(sw.r_value);
    case 't': return sw.t_value;
  }
  return -1;
}

TEST_F(command_line, value_switches_keep_to_their_ranges) {
  // The cases sit on both sides of each limit. Type 4 is a gap inside the range of -c, and -r
  // alone accepts 0. 65539 - 65536 is 3, so a 16-bit conversion before the check would let it
  // pass. Reading stops at the first character that is not a digit, so -a2x is 2, but at least one
  // digit is needed.
  const range_case cases[] = {
      {"-a1", 0, 1},     {"-a3", 0, 3},     {"-a0", 19, 0},   {"-a4", 19, 0},    {"-a", 19, 0},
      {"-b1", 0, 1},     {"-b7", 0, 7},     {"-b0", 19, 0},   {"-b8", 19, 0},
      {"-c1", 0, 1},     {"-c2", 0, 2},     {"-c3", 0, 3},    {"-c5", 0, 5},     {"-c4", 19, 0},
      {"-c0", 19, 0},    {"-c6", 19, 0},    {"-c65539", 19, 0},  // never wrapped into the range
      {"-f1", 0, 1},     {"-f7", 0, 7},     {"-f0", 19, 0},   {"-f8", 19, 0},
      {"-r0", 0, 0},     {"-r7", 0, 7},     {"-r8", 19, 0},   {"-r-1", 19, 0},
      {"-t1", 0, 1},     {"-t3", 0, 3},     {"-t0", 19, 0},   {"-t4", 19, 0},
      {"-a2x", 0, 2},    {"-cx", 19, 0},    {"-c+3", 0, 3},   {"-b-7", 19, 0},
  };
  for (const range_case& c : cases) {
    // Without this, a value left by the previous case could hide a switch that was not stored.
    state.sw = front_switches{};
    boxes.clear();
    EXPECT_EQ(parse({c.arg, "PROG"}), c.fatal) << c.arg;
    if (c.fatal) {
      ASSERT_EQ(boxes.size(), 1u) << c.arg;
      EXPECT_EQ(boxes[0], "\nIllegal axis configuration file \n Compilation aborted.\n") << c.arg;
    } else {
      EXPECT_TRUE(boxes.empty()) << c.arg;
      EXPECT_EQ(value_of(state.sw, c.arg[1]), c.value) << c.arg;
      EXPECT_EQ(state.sw.file_base, "PROG");
    }
  }
}

TEST_F(command_line, values_in_any_order_and_the_last_one_wins) {
  ASSERT_EQ(parse({"-t2", "-b5", "PROG", "-a3", "-f4", "-r6", "-c1", "-c3"}), 0);
  EXPECT_EQ(state.sw.t_value, 2);
  EXPECT_EQ(state.sw.configured, 5u);
  EXPECT_EQ(state.sw.axes, 3);
  // Three axes set the three lowest bits: 1 + 2 + 4 = 7.
  EXPECT_EQ(state.sw.axis_mask(), 7u);
  EXPECT_EQ(state.sw.default_object, 4u);
  EXPECT_EQ(state.sw.r_value, 6u);
  EXPECT_EQ(state.sw.control_type, 3);
  // Value switches are not words of the switch string.
  EXPECT_EQ(get_switch_string().words, std::vector<std::string>{"PROG"});
}

TEST_F(command_line, flags_defaults_and_page_sizes) {
  ASSERT_EQ(parse({"PROG"}), 0);
  EXPECT_FALSE(state.sw.debug || state.sw.warnings || state.sw.include_listing || state.sw.listing ||
               state.sw.verbose);
  EXPECT_EQ(state.sw.page_width, 80);
  EXPECT_EQ(state.sw.page_length, 58);
  // Zero stands for no -c at all; -c0 itself is refused.
  EXPECT_EQ(state.sw.control_type, 0);

  state.sw = front_switches{};
  ASSERT_EQ(parse({"-w", "-n", "-l", "PROG", "-v", "-d", "-i", "-g"}), 0);
  EXPECT_TRUE(state.sw.debug && state.sw.warnings && state.sw.include_listing && state.sw.listing &&
              state.sw.verbose);
  EXPECT_EQ(state.sw.page_width, 120);
  EXPECT_EQ(state.sw.page_length, 64);
  EXPECT_EQ(state.sw.file_base, "PROG");
  EXPECT_EQ(get_switch_string().words, (std::vector<std::string>{"-w", "-n", "-l", "PROG", "-v", "-d", "-i", "-g"}));
}

TEST_F(command_line, flags_come_from_the_arguments_never_from_the_base) {
  // A search for "-l" inside the text would find one in this name, so flags must be matched as
  // whole arguments.
  ASSERT_EQ(parse({"x-l-w-g"}), 0);
  EXPECT_EQ(state.sw.file_base, "x-l-w-g");
  EXPECT_FALSE(state.sw.listing);
  EXPECT_FALSE(state.sw.warnings);
  EXPECT_EQ(state.sw.page_width, 80);
}

struct usage_case {
  std::vector<std::string> args;
  int fatal;
  const char* text;  // the fatal text with its detail
};

TEST_F(command_line, usage_cases_open_the_fatal_box_with_the_usage_line) {
  // A known letter with extra characters gives 9, an unknown one 10, and a second base 11. Letters
  // are case-sensitive, so -A1 and -L are unknown. In the last row -dd alone would give 9, so the
  // 10 shows that -q was met first.
  const usage_case cases[] = {
      {{"-dd", "PROG"}, 9, "Invalid switch: -dd"},
      {{"PROG", "-lx"}, 9, "Invalid switch: -lx"},
      {{"-x", "PROG"}, 10, "Unrecognized switch: -x"},
      {{"-", "PROG"}, 10, "Unrecognized switch: -"},
      {{"-A1", "PROG"}, 10, "Unrecognized switch: -A1"},
      {{"-L", "PROG"}, 10, "Unrecognized switch: -L"},
      {{"PROG", "OTHER"}, 11, "Filename base already found, unrecognized parameter: OTHER"},
      // The first fault ends the parse.
      {{"-q", "-dd"}, 10, "Unrecognized switch: -q"},
  };
  for (const usage_case& c : cases) {
    boxes.clear();
    EXPECT_EQ(parse(c.args), c.fatal) << c.text;
    ASSERT_EQ(boxes.size(), 1u) << c.text;
    EXPECT_EQ(boxes[0], std::string("\nUsage: qbvorcm1 -w -n -l -v -d -i filebase\n") + c.text +
                            "\n Compilation aborted.\n");
  }
  // The usage line belongs to that box only.
  boxes.clear();
  // Runs after the usage cases on the same state, so a usage line left over from them would show
  // up here.
  EXPECT_EQ(parse({"-c4", "PROG"}), 19);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].find("Usage"), std::string::npos);
}

// The screen lines when an error window cannot be made name it by its negative number.
TEST(error_windows, failure_lines_name_the_window) {
  // With 0 as the first argument the line leaves out the -2; with 1 it prints the number it was
  // given.
  EXPECT_EQ(error_window_failure_line(0, -2), "... O U T   O F   M E M O R Y ...");
  EXPECT_EQ(error_window_failure_line(1, -1), "... create_error_windows() -1 ...");
  EXPECT_EQ(error_window_failure_line(1, -3), "... create_error_windows() -3 ...");
}

}  // namespace
