// The shell's command line, launch requests and About text.
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "families.h"
#include "help_file.h"
#include "hi_test_pc.h"
#include "shell.h"
#include "status.h"
#include "zem/endian.h"

namespace {

// The NUL is appended on its own because building a std::string from the literal stops before the
// literal's terminator. The size is 11 for the folder, 1 tab, 12 for the program and 1 NUL, 25 in
// all.
const std::string editor_request = std::string("\\ZEM\\SYSTEM\tGRVOREDT.EXE") + '\0';

TEST(launch_request, editor_request_is_25_bytes_and_arguments_join_by_tabs) {
  std::vector<uint8_t> r;
  ASSERT_TRUE(build_launch_request("\\ZEM\\SYSTEM", "GRVOREDT.EXE", {}, r));
  EXPECT_EQ(r.size(), 25u);
  EXPECT_EQ(std::string(r.begin(), r.end()), editor_request);
  // r still holds the first request here, so the exact comparison below also proves that a build
  // replaces the old bytes instead of appending to them.
  ASSERT_TRUE(build_launch_request("\\ZEM\\SYSTEM", "GRCKREVS.EXE", {"PROJ1", "0"}, r));
  EXPECT_EQ(std::string(r.begin(), r.end()), std::string("\\ZEM\\SYSTEM\tGRCKREVS.EXE\tPROJ1\t0") + '\0');
}

TEST(launch_request, over_252_bytes_is_refused_whole) {
  std::vector<uint8_t> r;
  // 11 + 1 + 12 + 1 + n + 1: n = 226 makes 252 bytes, 227 one too many.
  EXPECT_TRUE(build_launch_request("\\ZEM\\SYSTEM", "GRVOREDT.EXE", {std::string(226, 'a')}, r));
  EXPECT_EQ(r.size(), 252u);
  // r goes in holding the 252 bytes of the accepted request. It has to come back empty, so a
  // refusal clears the output and leaves no old or shortened request behind.
  EXPECT_FALSE(build_launch_request("\\ZEM\\SYSTEM", "GRVOREDT.EXE", {std::string(227, 'a')}, r));
  EXPECT_TRUE(r.empty());
}

// The first four digits are the segment and the last four the offset, so "12345678" gives 0x1234
// and 0x5678. The length must be exactly eight. A leading blank or sign is refused even when the
// total length is eight, which a plain strtoul would let through.
TEST(command_line, loader_address_is_eight_hex_digits) {
  struct {
    const char* text;
    bool ok;
    uint16_t segment, offset;
  } cases[] = {
      {"12345678", true, 0x1234, 0x5678}, {"abcdef01", true, 0xABCD, 0xEF01}, {"00000000", true, 0, 0},
      {"1234567", false, 0, 0},           {"123456789", false, 0, 0},         {"1234567G", false, 0, 0},
      {"", false, 0, 0},                  {nullptr, false, 0, 0},             {" 1234567", false, 0, 0},
      {"+1234567", false, 0, 0},
  };
  for (auto& c : cases) {
    // 0xEEEE is expected by no accepted case, so an output that was never written shows up as a
    // mismatch. For refused texts the outputs are not checked.
    uint16_t s = 0xEEEE, o = 0xEEEE;
    EXPECT_EQ(parse_loader_address(c.text, s, o), c.ok) << (c.text ? c.text : "null");
    if (c.ok) {
      EXPECT_EQ(s, c.segment);
      EXPECT_EQ(o, c.offset);
    }
  }
}

// The result points at the text right after the option letter. With both spellings present the
// earlier argument wins, and a different letter gives null.
TEST(command_line, find_option_takes_the_letter_in_either_case) {
  char a0[] = "GRV", a1[] = "VIDEO2", a2[] = "-A12345678", a3[] = "-a87654321", a4[] = "-B1";
  char* both[] = {a0, a1, a2, a3};
  EXPECT_STREQ(find_option(4, both, "-A"), "12345678");
  char* lower[] = {a0, a3};
  EXPECT_STREQ(find_option(2, lower, "-A"), "87654321");
  char* none[] = {a0, a1, a4};
  EXPECT_EQ(find_option(3, none, "-A"), nullptr);
  // Index 0 is the program name and is never searched, even if it looks like the option.
  char* program_name_only[] = {a2};
  EXPECT_EQ(find_option(1, program_name_only, "-A"), nullptr);
}

// The loader's buffer is stood in for by a file whose extension is the loader address. Tests must
// therefore pass "12345678" to write here, and can read the result back as plain bytes.
class loader_buffer : public hi_test_pc {
 protected:
  std::string buffer;
  void SetUp() override {
    hi_test_pc::SetUp();
    buffer = root + "/GRVLOAD.12345678";
    // Opening and closing at once leaves an empty file, so a buffer nobody wrote to reads back as
    // zero bytes. The tests that expect no write depend on that.
    std::ofstream(buffer).close();
    chmod(buffer.c_str(), 0600);
  }
  // Reads the whole file in binary. A file that cannot be opened also gives an empty vector.
  std::vector<uint8_t> contents() {
    std::ifstream in(buffer, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(loader_buffer, request_reaches_the_loader_buffer_with_the_current_directory) {
  ASSERT_TRUE(write_launch_request("12345678", "\\ZEM\\SYSTEM", "GRVOREDT.EXE", {}));
  std::vector<uint8_t> b = contents();
  // The layout starts with a 2-byte length and the 25-byte request, and at least 2 more bytes must
  // follow. The check is fatal because the iterators below reach offset 27.
  ASSERT_GE(b.size(), 2u + 25u + 2u);
  // The length is little-endian and counts only the request, not its own two bytes.
  EXPECT_EQ(zem::get_le16(b.data()), 25);
  EXPECT_EQ(std::string(b.begin() + 2, b.begin() + 27), editor_request);
}

TEST_F(loader_buffer, nothing_is_written_without_an_address_or_when_refused) {
  EXPECT_FALSE(write_launch_request(nullptr, "\\ZEM\\SYSTEM", "GRVOREDT.EXE", {}));
  EXPECT_FALSE(write_launch_request("1234567", "\\ZEM\\SYSTEM", "GRVOREDT.EXE", {}));
  // 300 argument bytes make a request of 11 + 1 + 12 + 1 + 300 + 1 = 326 bytes, over the limit of
  // 252, so the refusal must come before the buffer is touched.
  EXPECT_FALSE(write_launch_request("12345678", "\\ZEM\\SYSTEM", "GRVOREDT.EXE", {std::string(300, 'a')}));
  EXPECT_TRUE(contents().empty());
}

// hand_off_command ends the process, so each call runs in a child process of EXPECT_EXIT. The
// buffer is a real file, so the parent sees what the child wrote. The two calls that must write
// nothing come first, while the file is still empty.
TEST_F(loader_buffer, hand_off_ends_with_its_code_and_99_writes_nothing) {
  EXPECT_EXIT(hand_off_command("12345678", 99, "\\ZEM\\SYSTEM", "GRVOREDT.EXE", {}), testing::ExitedWithCode(99), "");
  EXPECT_TRUE(contents().empty());
  EXPECT_EXIT(hand_off_command(nullptr, 0, "\\ZEM\\SYSTEM", "GRVOREDT.EXE", {}), testing::ExitedWithCode(0), "");
  EXPECT_TRUE(contents().empty());
  EXPECT_EXIT(hand_off_command("12345678", 0, "\\ZEM\\SYSTEM", "GRVOREDT.EXE", {}), testing::ExitedWithCode(0), "");
  std::vector<uint8_t> b = contents();
  ASSERT_GE(b.size(), 27u);
  EXPECT_EQ(std::string(b.begin() + 2, b.begin() + 27), editor_request);
}

TEST(about, revision_is_the_last_line_outside_the_entries_padded_to_five) {
  struct {
    const char* name;
    std::string text, rev;
  } cases[] = {
      {"one line", "1.2.3 package\n", "1.2.3"},
      {"entry lines are skipped", "*Rev A\nQ2.10\nline3\nline4\n5\n6\nP4.01\n", "P4.01"},
      {"the last outside line wins", "A1234567\n*x\na\nb\nc\nd\ne\n", "A1234"},
      {"a short last line is padded", "first\nab\n", "ab   "},
      {"a blank last line gives blanks", "first\n\n", "     "},
      {"no line end kept", "first\nab\r\n", "ab   "},
      {"empty file", "", "     "},
      {"a NUL never reaches the text", std::string("x\0y\n", 4), "x y  "},
  };
  for (auto& c : cases) EXPECT_EQ(firmware_revision(c.text), c.rev) << c.name;
}

class startup : public hi_test_pc {};

TEST_F(startup, diskette_drives_from_the_equipment_word_enable_the_drive_lines) {
  for (int n : {0, 1, 2, 4}) {
    // The temporary stream closes at the end of this statement, so the setting is on disk before
    // enable_floppy_drives runs.
    std::ofstream(root + "/PC.CFG") << "FLOPPIES=" << n << "\n";
    enable_floppy_drives();
    EXPECT_EQ(diskette_drives(), n);
    // The drive lines start at item 2 of the list. With two drives, items 2 and 3 are enabled and
    // items 4 and 5 disabled.
    for (int line = 0; line < 4; ++line)
      EXPECT_EQ(floppy_list.items[2 + line].state, line < n ? ENABLED : DISABLED) << n << " " << line;
  }
}

TEST_F(startup, new_project_offers_only_installed_families) {
  write_host("ZEM/SYSTEM/ZEM760/FIRMWARE.REV", "7.60\r\n");
  check_family_vello();
  check_family_quob();
  check_family_kelvor();
  check_family_zem760();
  EXPECT_EQ(family_list.items[2].state, DISABLED);  // ZEM-740
  EXPECT_EQ(family_list.items[3].state, DISABLED);  // LX-40
  EXPECT_EQ(family_list.items[4].state, DISABLED);  // ZEM-740-X
  EXPECT_EQ(family_list.items[5].state, ENABLED);   // ZEM-760
}

class about_box : public hi_test_pc {};

TEST_F(about_box, lists_each_installed_family_aligned) {
  // The '*' line and the five after it are an entry, so the revision is the seventh line, Q2.1. It
  // is padded to five and followed by one more blank, hence the two blanks expected before the
  // line end.
  write_host("ZEM/SYSTEM/QUOB/FIRMWARE.REV", "*Q740 entry\r\nQ2.10\r\nx\r\n1\r\n2\r\n3\r\nQ2.1\r\n");
  write_host("ZEM/SYSTEM/ZEM760/FIRMWARE.REV", "7.60a\r\n");
  std::string t = about_text();
  EXPECT_NE(t.find("\n     Outer Shell   - Revision 2.00        \n"), std::string::npos) << t;
  EXPECT_NE(t.find("\n     ZEM-740 GRV   - Revision Q2.1  \n"), std::string::npos) << t;
  EXPECT_NE(t.find("\n     ZEM-760 GRV   - Revision 7.60a \n"), std::string::npos) << t;
  EXPECT_EQ(t.find("LX-40"), std::string::npos);
  EXPECT_EQ(t.find('\r'), std::string::npos);
}

// Alt-H on any menu, item or list of the shell finds its topic in the shipped help file.
TEST(shipped_help, every_help_number_of_the_shell_has_a_topic) {
  std::ifstream in(HELP_PATH, std::ios::binary);
  std::vector<uint8_t> text((std::istreambuf_iterator<char>(in)), {});
  std::vector<help_pointer_record> topics = scan_help_markers(text);
  auto has = [&](int n) {
    for (const help_pointer_record& t : topics)
      if (t.number == n) return true;
    return false;
  };
  // Topics 1 and 2 belong to no menu or list record, so they are entered by hand. The rest are
  // gathered from the shell's own tables.
  std::vector<std::pair<std::string, int>> numbers = {{"no project", 1}, {"outside any menu", 2}};
  // Collects the menu's number and those of the items in all its groups. A null menu adds nothing,
  // so families and applications can be passed without a check.
  auto menu = [&](const menu_record* m) {
    if (!m) return;
    numbers.push_back({m->title, m->help});
    for (int g = 0; g < m->group_count; ++g)
      for (int i = 0; i < m->groups[g].count; ++i) numbers.push_back({m->groups[g].items[i].text, m->groups[g].items[i].help});
  };
  menu(&file_menu);
  menu(&project_menu);
  menu(&configuration_menu);
  for (const control_family& f : families) {
    menu(f.descriptor->application_menu);
    for (int a = 0; a < f.descriptor->app_count; ++a) menu(f.descriptor->apps[a].utility_menu);
  }
  for (const list_record* l : {&family_list, &floppy_list}) {
    numbers.push_back({"list", l->help});
    for (int i = 0; i < l->count; ++i) numbers.push_back({l->items[i].text, l->items[i].help});
  }
  numbers.push_back({"keyboard list", keyboard_list.help});
  for (int i = 0; i < keyboard_list.count; ++i) numbers.push_back({keyboard_list.items[i].text, keyboard_list.items[i].help});
  numbers.push_back({"editor template", editor_template.help});
  numbers.push_back({"editor not found", editor_not_found.help});
  // Stops here if the help file was not read or its markers not recognised, instead of reporting
  // nearly every number below as missing.
  ASSERT_GT(topics.size(), 100u);
  // Help number 0 is accepted without a topic.
  for (const auto& [what, n] : numbers) EXPECT_TRUE(n == 0 || has(n)) << "topic " << n << " of " << what;
}

}  // namespace
