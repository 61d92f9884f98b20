// STATUS.GRV as the shell writes it, and the F5-Configuration settings.
#include <gtest/gtest.h>

#include <cstring>

#include "status.h"
#include "temp_pc.h"
#include "zem/kit.h"

namespace {

// Copies the text without a closing NUL and without a bounds check, so the caller must keep it
// inside the record.
void put(std::vector<uint8_t>& b, size_t at, const std::string& s) { std::memcpy(b.data() + at, s.data(), s.size()); }

// A name field as the shell leaves it: the name, its NUL, blanks, a NUL at byte 18.
std::string name_field(const std::string& name) {
  // "PROJ1" gives the five letters, a NUL at byte 5, blanks from 6 to 17 and a NUL at 18. A name
  // may have at most 18 characters.
  std::string f(19, ' ');
  f.replace(0, name.size(), name);
  f[name.size()] = '\0';
  f[18] = '\0';
  return f;
}

// Builds a full 274-byte record with values in the spare areas too, so a round trip that drops or
// moves one of them fails the comparison.
std::vector<uint8_t> status_fixture() {
  std::vector<uint8_t> b(274, 0);
  put(b, 0, name_field("PROJ1"));
  put(b, 19, name_field("KPX Programming"));
  put(b, 38, name_field("none"));
  b[57] = 1; b[59] = 1; b[61] = 0;
  put(b, 63, "H:\\USR\\BIN\\VI");
  b[127] = 1;
  b[129] = 3;
  put(b, 131, "ZEM760");
  b[150] = 3;
  b[152] = 1;
  b[154] = 4;
  for (int i = 0; i < 18; ++i) b[156 + i] = uint8_t(0xA0 + i);  // nine spare words
  // Each text takes 12 of its 20 bytes, "tail" lying behind the NUL. The fifth starts at 254 and
  // its field ends the record at 274.
  for (int s = 0; s < 5; ++s) put(b, 174 + 20 * s, std::string("spare ") + char('1' + s) + std::string("\0tail", 5));
  return b;
}

// Runs the shell's code against an in-memory screen and a temporary PC. The loaded settings are
// globals that outlive a test, so tests call get_status() before relying on them.
struct status_test : ::testing::Test {
  temp_pc pc;
  void SetUp() override {
    kit::init_memory();
    pc.write("ZEM/STATUS.GRV", status_fixture());
  }
};

TEST_F(status_test, record_round_trips_with_its_spares) {
  ASSERT_EQ(get_status(), 0);
  EXPECT_STREQ(project_array, "PROJ1");
  EXPECT_STREQ(editor_string, "H:\\USR\\BIN\\VI");
  EXPECT_EQ(control_type, 3);
  EXPECT_EQ(keyboard_type, 4);
  // The ninth spare word lies at bytes 172 and 173, which hold 0xB0 and 0xB1. Low byte first, that
  // makes 0xB1B0.
  EXPECT_EQ(uint16_t(_spare[8]), 0xB1B0);
  EXPECT_EQ(encode_status_record(), status_fixture());
  // With the old file gone, the bytes read below can only come from the new write.
  std::filesystem::remove(pc.c("ZEM/STATUS.GRV"));
  ASSERT_EQ(write_status_file(), 0);
  EXPECT_EQ(pc.read("ZEM/STATUS.GRV"), status_fixture());
}

TEST_F(status_test, spare_texts_without_nul_go_back_as_read) {
  std::vector<uint8_t> b = status_fixture();
  // Two fields are filled to their last byte without a NUL. In memory the text is cut to 19
  // characters, yet encoding must return the twentieth byte as it was read.
  for (int i = 0; i < 20; ++i) {
    b[174 + 20 * 2 + i] = 'S';
    b[174 + 20 * 4 + i] = i < 19 ? 'T' : 0xFF;
  }
  pc.write("ZEM/STATUS.GRV", b);
  ASSERT_EQ(get_status(), 0);
  EXPECT_EQ(std::string(_spare_str[2]), std::string(19, 'S'));  // still a text
  EXPECT_EQ(encode_status_record(), b);
  // A spare text a program has set goes out as it is now.
  std::strcpy(_spare_str[4], "set");
  std::vector<uint8_t> out = encode_status_record();
  EXPECT_EQ(std::string(out.begin() + 174 + 80, out.begin() + 174 + 84), std::string("set\0", 4));
  // Everything before the fifth spare text, at 254, must be unchanged, including the missing NUL
  // of the third.
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 254, b.begin()));
}

TEST_F(status_test, short_or_long_record_is_unreadable_and_a_full_name_is_cut) {
  // One byte less or more than 274 is refused just as an empty file is.
  for (size_t size : {size_t(0), size_t(273), size_t(275)}) {
    std::vector<uint8_t> b = status_fixture();
    b.resize(size, 0);
    pc.write("ZEM/STATUS.GRV", b);
    // A known name is set first, to show that a refused record leaves the globals alone.
    std::strcpy(project_array, "none");
    EXPECT_EQ(get_status(), 1) << size;
    EXPECT_STREQ(project_array, "none") << size;
  }
  std::vector<uint8_t> b = status_fixture();
  // Both fields are filled with no room for a NUL, so each loses its last character. The
  // application name right behind the first must still read correctly.
  put(b, 0, std::string(19, 'P'));
  put(b, 63, std::string(64, 'e'));
  pc.write("ZEM/STATUS.GRV", b);
  ASSERT_EQ(get_status(), 0);
  EXPECT_EQ(std::string(project_array), std::string(18, 'P'));
  EXPECT_EQ(std::string(editor_string), std::string(63, 'e'));
  EXPECT_EQ(std::string(application_array), "KPX Programming");
}

TEST_F(status_test, name_fields_are_blanked_then_written) {
  ASSERT_EQ(get_status(), 0);
  // The status line is filled with x, so blanks found there later must have been written by the
  // setters.
  kit::mvwaddstr(kit::stdscr(), 0, 0, std::string(80, 'x').c_str());
  set_project_status("P2", 1);
  set_application_status("A name longer than eighteen", 1);
  set_utility_status("Edit", 1);
  std::vector<uint8_t> b = encode_status_record();
  EXPECT_EQ(std::string(b.begin(), b.begin() + 19), name_field("P2"));
  // The first 18 characters are kept and the NUL takes the field's last byte.
  EXPECT_EQ(std::string(b.begin() + 19, b.begin() + 38), std::string("A name longer than") + '\0');
  EXPECT_EQ(std::string(b.begin() + 38, b.begin() + 57), name_field("Edit"));
  EXPECT_EQ(b[61], 1);
  // The old names' places on the status line are blank.
  for (int col : {8, 33, 58}) EXPECT_EQ(kit::screen_row(0).substr(size_t(col), 18), std::string(18, ' ')) << col;
  clear_status_fields();
  b = encode_status_record();
  EXPECT_EQ(std::string(b.begin(), b.begin() + 19), name_field("none"));
  EXPECT_EQ(std::string(b.begin() + 38, b.begin() + 57), name_field("none"));
  // The OR is zero only when all three status bytes are zero.
  EXPECT_EQ(b[57] | b[59] | b[61], 0);
}

TEST_F(status_test, failed_write_shows_the_box_and_keeps_the_old_file) {
  ASSERT_EQ(get_status(), 0);
  set_beeper(0);
  // Whichever of the three steps fails, the old file must remain whole.
  for (dos::fault f : {dos::fault::write, dos::fault::close, dos::fault::rename}) {
    dos::fail_next(f, "C:\\ZEM\\STATUS.GRV");
    // The key that dismisses the error box has to be queued before the call, which returns only
    // after the box is closed.
    kit::push_keys({' '});
    EXPECT_EQ(write_status_file(), 1);
    EXPECT_EQ(pc.read("ZEM/STATUS.GRV"), status_fixture());
    dos::clear_faults();
  }
  // The setting stayed in memory and the next write carries it.
  ASSERT_EQ(write_status_file(), 0);
  EXPECT_EQ(pc.read("ZEM/STATUS.GRV")[127], 0);
}

TEST(configuration_menu, items_and_check_marks) {
  EXPECT_STREQ(configuration_menu.title, " F5-Configuration ");
  EXPECT_EQ(configuration_menu.key, 265);
  EXPECT_EQ(configuration_menu.help, 50);
  ASSERT_EQ(configuration_menu.group_count, 4);
  menu_group* g = configuration_menu.groups;
  EXPECT_EQ(g[1].check, 1);
  EXPECT_EQ(g[2].check, 1);
  const char* texts[] = {" Text editor setup... (T) ", " Keyboard setup...    (K) ", "   Beeper OFF         (F) ",
                         "   Beeper ON          (N) ", "   Verify OFF         (O) ", "   Verify ON          (V) ",
                         " Enter DOS shell      (D) "};
  int n = 0;
  // n runs on across the groups, so the order of the groups is checked along with their items.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < g[i].count; ++j) EXPECT_STREQ(g[i].items[j].text, texts[n++]);
  EXPECT_EQ(n, 7);
  set_beeper(1);
  EXPECT_EQ(beeper_status, 1);
  // The chosen index equals the setting: item 0 is OFF and item 1 is ON.
  EXPECT_EQ(g[1].chosen, 1);
  set_verify(0);
  EXPECT_EQ(_verification_mode, 0);
  EXPECT_EQ(g[2].chosen, 0);
  set_verify(1);
  EXPECT_EQ(g[2].chosen, 1);
  // Choosing through the items' own actions and args.
  g[1].items[0].action(g[1].items[0].arg);
  EXPECT_EQ(beeper_status, 0);
  EXPECT_EQ(g[1].chosen, 0);
}

TEST_F(status_test, keyboard_type_from_the_option_list) {
  ASSERT_EQ(get_status(), 0);
  ASSERT_EQ(keyboard_type, 4);
  // 'g' picks entry 3 of the list, which differs from the 4 loaded from the file, so the change is
  // visible.
  kit::push_keys({'g'});
  set_keyboard_type(0);
  EXPECT_EQ(keyboard_type, 3);
  EXPECT_EQ(keyboard_list.chosen, 3);
  kit::push_keys({27});
  set_keyboard_type(0);
  EXPECT_EQ(keyboard_type, 3);
  EXPECT_EQ(keyboard_list.chosen, 3);
  // Memory only: the file is untouched until the next write.
  EXPECT_EQ(pc.read("ZEM/STATUS.GRV"), status_fixture());
}

TEST_F(status_test, editor_setup_takes_only_an_existing_file) {
  ASSERT_EQ(get_status(), 0);
  pc.write("EDITOR/ED.COM", "x");
  pc.write("EDITOR/E1.COM", "x");
  // One call to set_text_editor() takes all three attempts, so every key is collected here and
  // queued before it starts.
  std::vector<int> keys;
  auto type = [&](const std::string& s) { keys.insert(keys.end(), s.begin(), s.end()); };
  // The field starts with the stored path: wipe it with Home and Del.
  auto wipe = [&] {
    keys.push_back(313);
    // One Del for each of the field's 42 cells empties it whatever the length of the path.
    for (int i = 0; i < 42; ++i) keys.push_back(317);
  };
  wipe();
  type("\\editor\\missing.com");
  keys.push_back(13);
  keys.push_back(' ');  // the error box
  wipe();
  // The wildcard matches both files made above and is still refused.
  type("\\editor\\e?.com");
  keys.push_back(13);
  keys.push_back(' ');
  wipe();
  type("\\editor\\ed.com");
  keys.push_back(13);
  kit::push_keys(keys);
  set_text_editor(0);
  EXPECT_STREQ(editor_string, "\\editor\\ed.com");
  std::vector<uint8_t> saved = pc.read("ZEM/STATUS.GRV");
  ASSERT_EQ(saved.size(), 274u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data()) + 63), "\\editor\\ed.com");
  // Esc keeps what was there.
  kit::push_keys({'x', 27});
  // The typed x is dropped along with the edit.
  set_text_editor(0);
  EXPECT_STREQ(editor_string, "\\editor\\ed.com");
}

}  // namespace
