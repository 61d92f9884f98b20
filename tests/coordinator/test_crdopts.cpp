#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "crdopts.h"

using args = std::vector<std::string>;

TEST(CoordinatorOptions, WordsToPassOneArguments) {
  struct row {
    coordinator_defaults d;
    int type;
    args expected;
  };
  const row rows[] = {
      // Defaults: no listing, debug on, include off, no warnings.
      {initial_defaults, 1, {"GRVORCM1", "-d", "-c1", "prog"}},
      {initial_defaults, 2, {"GRVORCM1", "-d", "-c2", "prog"}},
      // Listing off hides -l -v -w -n whatever their words say.
      {{{1, 3, 5, 0, 8, 11, 12, 14}}, 1, {"GRVORCM1", "-i", "-g", "-c1", "prog"}},
      // Listing on: its switches in their order.
      {{{1, 3, 4, 0, 8, 10, 12, 14}}, 2, {"GRVORCM1", "-l", "-v", "-w", "-n", "-d", "-i", "-g", "-c2", "prog"}},
      {{{0, 2, 4, 0, 9, 11, 13, 15}}, 1, {"GRVORCM1", "-l", "-c1", "prog"}},
      // Types without a family switch get none.
      {initial_defaults, 0, {"GRVORCM1", "-d", "prog"}},
  };
  for (const row& r : rows) EXPECT_EQ(pass1_arguments(r.d, r.type, nullptr, "prog"), r.expected);
}

TEST(CoordinatorOptions, AxisConfigurationForTypeThree) {
  auto axes = parse_axis_config("1\r\n7 axes\n2 blank and text\nx3\n0\n");
  EXPECT_EQ(pass1_arguments(initial_defaults, 3, &axes, "p"),
            (args{"GRVORCM1", "-d", "-t1", "-b7", "-a2", "-f", "-r0", "-c", "p"}));
  // A line over 79 characters does not shift the lines after it.
  std::string longline(120, '5');
  auto a2 = parse_axis_config("1\n" + longline + "\n3\n4\n5\n3\n");
  EXPECT_EQ(a2[1], std::string(79, '5'));
  EXPECT_EQ(a2[2], "3");
  EXPECT_EQ(a2[5], "3");
}

TEST(CoordinatorOptions, PassTwoNeverKeepsTheIcode) {
  EXPECT_EQ(pass2_arguments(initial_defaults, "prog"), (args{"GRVORCM2", "prog"}));
  coordinator_defaults d = initial_defaults;
  d.word[2] = 4;
  EXPECT_EQ(pass2_arguments(d, "prog"), (args{"GRVORCM2", "-l", "prog"}));
}

TEST(CoordinatorOptions, DefaultsFile) {
  // Short file: only the words it covers; a corrupt word keeps its default; word 3 as read.
  std::vector<uint8_t> bytes = {1, 0, 77, 0, 4, 0, 0x34, 0x12};
  coordinator_defaults d = decode_defaults(bytes);
  EXPECT_EQ(d.word[0], 1);
  EXPECT_EQ(d.word[1], 2);
  EXPECT_EQ(d.word[2], 4);
  EXPECT_EQ(d.word[3], 0x1234);
  EXPECT_EQ(d.word[4], 9);
  EXPECT_EQ(d.word[7], 15);
  auto out = encode_defaults(d);
  ASSERT_EQ(out.size(), 16u);
  EXPECT_EQ(out[6], 0x34);
  EXPECT_EQ(out[7], 0x12);
  EXPECT_EQ(encode_defaults(decode_defaults({})), encode_defaults(initial_defaults));
  EXPECT_EQ(option_word(6), -1);
  EXPECT_STREQ(defaults_path(2), "\\ZEM\\SYSTEM\\KELVOR\\VORNE.DEF");
}

TEST(CoordinatorOptions, SampleDefaultsFilesHoldTheDefaults) {
  for (int type : {1, 2, 3}) {
    std::string dos = defaults_path(type);
    std::string rel = dos.substr(1);
    for (char& c : rel)
      if (c == '\\') c = '/';
    std::ifstream in(std::string(DATA_PC) + "/" + rel, std::ios::binary);
    ASSERT_TRUE(in) << rel;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes, encode_defaults(initial_defaults)) << rel;
  }
}
