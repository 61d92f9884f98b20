// File selection: paging maths, name rules, the name list, and the selector run
// on the memory screen with keys pushed ahead.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "fileprim.h"
#include "temp_pc.h"
#include "zem/kit.h"

namespace {

// Checks the selector from its small helpers up to whole selections, all in one process. The
// helper tests call the paging, name and listing functions directly. The others push a full key
// sequence first and then call the selector, which takes the keys from the memory screen's queue
// until it returns. A sequence therefore has to include the key that closes each message and the
// one that ends the selection. The constants are the kit's codes for the movement keys.
constexpr int RIGHT = 312, LEFT = 311, UP = 310, DOWN = 309, PGDN = 315, PGUP = 316;

// Indexes run in pages of 66, rows of 6. A move that would leave the page or the list keeps the
// index: from 60 with 67 names, Down would reach 66, which exists but is on the next page, so it
// stays 60. PgUp goes to the start of the page before, so 140 gives 66 and 130 gives 0, and on the
// first page to index 0.
TEST(name_list, paging_moves) {
  struct {
    int current, key, count, next;
  } cases[] = {
      {0, PGDN, 67, 66},  {66, PGDN, 67, 66}, {66, PGUP, 67, 0},  {3, PGUP, 67, 0},   {0, PGDN, 66, 0},
      {60, DOWN, 67, 60}, {54, DOWN, 67, 60}, {61, DOWN, 67, 61}, {3, DOWN, 7, 3},    {0, DOWN, 7, 6},
      {3, UP, 67, 3},     {9, UP, 67, 3},     {66, UP, 67, 66},   {65, RIGHT, 67, 65}, {66, RIGHT, 67, 66},
      {5, RIGHT, 67, 6},  {66, LEFT, 67, 66}, {6, LEFT, 67, 5},   {0, LEFT, 67, 0},   {70, 'x', 80, 70},
      {140, PGUP, 150, 66}, {130, PGUP, 140, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(move_in_list(c.current, c.key, c.count), c.next) << c.current << " " << c.key << " " << c.count;
  // Rows count from 1 inside the list window and restart on each page: 66 is the first place of
  // page two, 65 the last place of page one.
  EXPECT_EQ(name_row(66), 1);
  EXPECT_EQ(name_col(66), 2);
  EXPECT_EQ(name_row(65), 11);
  EXPECT_EQ(name_col(65), 67);
}

// Without the extension flag a name has one to eight characters and no dot. With it, one dot and
// up to three more characters are allowed but not required, so "PROG" passes both ways. Drive,
// path and wildcard characters are refused in either case.
TEST(name_list, valid_names) {
  struct {
    const char* name;
    int with_extension, valid;
  } cases[] = {
      {"PROG", 0, 1},         {"PROG1234", 0, 1},     {"PROG12345", 0, 0}, {"", 0, 0},          {"PROG.VOR", 0, 0},
      {"A B", 0, 0},          {"A&B$!%-_", 0, 1},     {"PROG.VOR", 1, 1},  {"PROG", 1, 1},      {"ABCDEFGHIJ.X", 1, 0},
      {"ABCDEFGH.XYZW", 1, 0}, {".VOR", 1, 0},        {"A.B.C", 1, 0},     {"C:PROG.VOR", 1, 0}, {"SUB\\PROG.VOR", 1, 0},
      {"P*.VOR", 1, 0},       {"P?", 0, 0},           {"a+b", 0, 0},       {"x=y", 1, 0},       {"[x]", 0, 0},
      {"a,b", 0, 0},          {"a;b", 0, 0},          {"a|b", 0, 0},       {"a\"b", 0, 0},      {"a/b", 1, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(valid_filename(c.name, c.with_extension), c.valid) << c.name;
}

// Gives each test its own temporary PC, a fresh memory screen and C:\ZEM\USER as the current
// folder, on which the relative patterns rely.
struct selector_test : ::testing::Test {
  temp_pc pc;
  void SetUp() override {
    kit::init_memory();
    dos::chdir("C:\\ZEM\\USER");
  }
  // The list window's text, rows 12-22 of the screen.
  std::string list_text() {
    std::string s;
    for (int r = 12; r <= 22; ++r) s += kit::screen_row(r) + "\n";
    return s;
  }
};

TEST_F(selector_test, names_sort_by_byte_and_lose_their_extension) {
  for (const char* n : {"b.vor", "A.VOR", "_X.VOR", "a1.VOR", "Z.VBK", "0.VOR"}) pc.write(std::string("ZEM/USER/") + n, "x");
  std::filesystem::create_directories(pc.c("ZEM/USER/DIR.VOR"));
  std::vector<std::string> names = make_directory_list("*.VOR", 0, 0);
  // std::string compares bytes as unsigned values, the same order the list has to follow.
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(names, sorted);
  // b.vor counts in spite of its lower case, while Z.VBK has another extension and DIR.VOR is a
  // folder.
  EXPECT_EQ(names.size(), 5u);
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string("A")), 1);
  for (const std::string& n : names) EXPECT_EQ(n.find('.'), std::string::npos) << n;
  // Directories: attribute exactly 0x10, files left out.
  EXPECT_EQ(make_directory_list("*.*", dos::A_SUBDIR, 1), std::vector<std::string>{"DIR.VOR"});
  // Counting with the directory attribute takes files too, as DOS does.
  EXPECT_EQ(num_files("*.*", dos::A_SUBDIR), 7);
  EXPECT_EQ(num_files("*.VOR", 0), 5);
  EXPECT_EQ(files_exist("*.QOB", 0), 0);
  EXPECT_EQ(files_exist("*.VBK", 0), 1);
}

TEST_F(selector_test, getfnlbc_packs_names_within_the_buffer) {
  for (const char* n : {"ONE.VOR", "TWO.VOR", "THREE.VOR"}) pc.write(std::string("ZEM/USER/") + n, "x");
  char buffer[64];
  // The filler makes a missing end mark, or a write past the given size, visible.
  std::memset(buffer, 'z', sizeof buffer);
  int n = getfnlbc("*.VOR", 0, buffer, sizeof buffer, 0);
  ASSERT_EQ(n, 3);
  char* names[4];
  ASSERT_EQ(strbpl(names, 4, buffer), 3);
  // strbpl makes an array of pointers to the packed names and strsrt puts it in order: ONE, THREE,
  // TWO.
  strsrt(names, 3);
  EXPECT_STREQ(names[0], "ONE");
  EXPECT_STREQ(names[2], "TWO");
  std::memset(buffer, 'z', sizeof buffer);
  EXPECT_EQ(getfnlbc("*.VOR", 0, buffer, 10, 1), 1);  // "ONE.VOR\0" and the end mark: 9 bytes
  // The byte after the name's own terminator is the end mark of the whole list.
  EXPECT_EQ(buffer[std::strlen(buffer) + 1], '\0');
  // First byte beyond the size of 10 passed in, so it must still hold the filler.
  EXPECT_EQ(buffer[10], 'z');
}

TEST_F(selector_test, sixty_seven_files_page_and_the_last_is_picked) {
  std::vector<std::string> expect;
  for (int i = 0; i < 67; ++i) {
    char n[16];
    // 37 and 67 share no factor, so every number from 0 to 66 occurs once, but out of order: i = 1
    // gives F37B and i = 2 gives F07C. The list has to sort them itself.
    std::snprintf(n, sizeof n, "F%02d%c.VOR", (i * 37) % 67, 'A' + i % 3);
    pc.write(std::string("ZEM/USER/") + n, "x");
    expect.push_back(std::string(n).substr(0, 4));
  }
  std::sort(expect.begin(), expect.end());
  char name[82] = {};
  // The first PgDn reaches index 66, the last name; the three moves after it have nowhere to go,
  // and Enter picks it.
  kit::push_keys({PGDN, PGDN, RIGHT, DOWN, 13});
  ASSERT_EQ(select_file("*.VOR", 0, name), 0);
  EXPECT_EQ(std::string(name), expect[66] + ".VOR");
  // The indexes run 66, 0, 1, 2, 8. Tab (9) then selects just as Enter does.
  kit::push_keys({PGDN, PGUP, RIGHT, RIGHT, DOWN, 9});
  ASSERT_EQ(select_file("*.VOR", 0, name), 0);
  EXPECT_EQ(std::string(name), expect[8] + ".VOR");
  EXPECT_EQ(dos::getcwd(), "C:\\ZEM\\USER");
}

TEST_F(selector_test, typing_a_letter_opens_the_box_with_it) {
  for (const char* n : {"ALPHA.VOR", "BETA.VOR", "GAMMA.VOR"}) pc.write(std::string("ZEM/USER/") + n, "x");
  char name[82] = {};
  kit::push_keys({'b', 'e', 't', 'a', 13});
  ASSERT_EQ(select_file("*.VOR", 0, name), 0);
  // The typed case is kept and the pattern's extension is added.
  EXPECT_STREQ(name, "beta.VOR");
  // A typed name that does not exist is refused and the list comes back.
  kit::push_keys({'n', 'o', 13, ' ', 27});
  // The blank closes the message and Esc leaves the list, which gives -1.
  EXPECT_EQ(select_file("*.VOR", 0, name), -1);
  // A dot without the extension flag is an illegal name.
  kit::push_keys({'a', '.', 'b', 13, ' ', 27});
  EXPECT_EQ(select_file("*.VOR", 0, name), -1);
}

TEST_F(selector_test, nothing_to_select_and_a_missing_folder) {
  char name[82] = {};
  // The single key closes the notice that there is nothing to choose; the result is then 1,
  // distinct from -1 for Esc.
  kit::push_keys({' '});
  EXPECT_EQ(select_file("*.VOR", 0, name), 1);
  // A folder that cannot be entered lists nothing rather than the current one.
  pc.write("ZEM/USER/HERE.VOR", "x");
  kit::push_keys({' '});
  EXPECT_EQ(select_file("\\NO\\SUCH\\*.VOR", 0, name), 1);
  EXPECT_EQ(dos::getcwd(), "C:\\ZEM\\USER");
}

TEST_F(selector_test, new_names_are_probed_without_touching_existing_files) {
  pc.write("ZEM/USER/OLD.VOR", "keep me");
  ::chmod(pc.c("ZEM/USER/OLD.VOR").c_str(), 0200);
  ::mkfifo(pc.c("ZEM/USER/PIPE.VOR").c_str(), 0644);
  char name[82] = {};
  // mode 2: an existing name is refused, whatever its permissions; then a new one.
  kit::push_keys({'O', 'L', 'D', 13, ' ', 'P', 'I', 'P', 'E', 13, ' ', 'N', 'E', 'W', 13});
  // OLD and PIPE are each refused, with a blank to close the message, and NEW is accepted. Opening
  // the FIFO to read would block for want of a writer, so this also shows that the probe does not
  // wait on it.
  ASSERT_EQ(new_file("*.VOR", 0, name), 0);
  EXPECT_STREQ(name, "NEW.VOR");
  // The probe decides whether the name can be used but leaves no file; creating it is up to the
  // caller.
  EXPECT_FALSE(pc.exists("ZEM/USER/NEW.VOR"));
  ::chmod(pc.c("ZEM/USER/OLD.VOR").c_str(), 0644);
  EXPECT_EQ(pc.read("ZEM/USER/OLD.VOR"), std::vector<uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
  // mode 0 on the FIFO's name: refused without opening it.
  kit::push_keys({'P', 'I', 'P', 'E', 13, ' ', 27});
  EXPECT_EQ(select_file("*.VOR", 0, name), -1);
  // An empty typed name is refused.
  kit::push_keys({13, ' ', 27});
  EXPECT_EQ(new_file("*.VOR", 0, name), -1);
  // A typed name never grows past 8.3: the field stops taking letters at its end.
  for (const char* typed : {"ABCDEFGHI", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}) {
    std::vector<int> k(typed, typed + std::strlen(typed));
    k.push_back(13);
    kit::push_keys(k);
    // With the buffer full of 'z', the name compares equal only if new_file writes the terminator
    // too.
    std::memset(name, 'z', sizeof name);
    EXPECT_EQ(new_file("*.VOR", 0, name), 0) << typed;
    EXPECT_STREQ(name, "ABCDEFGH.VOR") << typed;
    // The surplus letters must be consumed by the box, not left for whoever reads the next key.
    EXPECT_FALSE(kit::key_waiting()) << typed;
  }
}

TEST_F(selector_test, mode_three_leaves_nothing_behind) {
  pc.write("ZEM/USER/OLD.VOR", "x");
  std::filesystem::create_directories(pc.c("ZEM/USER/PROJ"));
  char name[82] = {};
  kit::push_keys({'N', 'E', 'W', 13});
  // A new name gives 2 here, where new_file gives 0.
  EXPECT_EQ(select_a_file("*.VOR", 0, 0, 3, name), 2);
  EXPECT_STREQ(name, "NEW.VOR");
  kit::push_keys({13});
  // Enter takes the first name in the list. A NEW.VOR left by the previous call would sort before
  // OLD.VOR and be picked instead.
  EXPECT_EQ(select_a_file("*.VOR", 0, 0, 3, name), 0);
  EXPECT_STREQ(name, "OLD.VOR");
  kit::push_keys({13});
  EXPECT_EQ(select_a_file("\\ZEM\\USER\\*.*", 0, dos::A_SUBDIR, 3, name), 0);
  EXPECT_STREQ(name, "PROJ");
  kit::push_keys({'F', 'R', 'E', 'S', 'H', 13});
  // For folders, too, a new name is reported as 2 without the folder being made.
  EXPECT_EQ(select_a_file("\\ZEM\\USER\\*.*", 0, dos::A_SUBDIR, 3, name), 2);
  EXPECT_STREQ(name, "FRESH");
  std::vector<std::string> left;
  for (auto& e : std::filesystem::directory_iterator(pc.c("ZEM/USER"))) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"OLD.VOR", "PROJ"}));
  EXPECT_EQ(dos::getcwd(), "C:\\ZEM\\USER");
}

TEST_F(selector_test, the_current_directory_is_kept) {
  std::filesystem::create_directories(pc.c("ZEM/USER/P1"));
  pc.write("ZEM/SYSTEM/A.HLP", "x");
  // The current folder differs from the one being listed, so a selector that changed folder and
  // did not return would be noticed.
  dos::chdir("C:\\ZEM\\USER\\P1");
  char name[82] = {};
  kit::push_keys({13});
  EXPECT_EQ(select_file("\\ZEM\\SYSTEM\\*.HLP", 1, name), 0);
  EXPECT_STREQ(name, "A.HLP");
  EXPECT_EQ(dos::getcwd(), "C:\\ZEM\\USER\\P1");
  kit::push_keys({27});
  EXPECT_EQ(select_file("\\ZEM\\SYSTEM\\*.HLP", 1, name), -1);
  EXPECT_EQ(dos::getcwd(), "C:\\ZEM\\USER\\P1");
}

TEST_F(selector_test, a_callers_name_cursor_comes_back_at_its_place) {
  pc.write("ZEM/USER/A.VOR", "x");
  kit::window* s = kit::stdscr();
  kit::wattrset(s, 0x07);
  kit::mvwaddstr(s, 3, 5, "CALLER  ");
  kit::wrefresh(s);
  // Covers the eight cells from column 5 to 12 of row 3; the checks below look at the first and
  // the last of them.
  create_cursor(s, 3, 5, 8);
  char name[82] = {};
  kit::push_keys({27});
  EXPECT_EQ(select_file("*.VOR", 0, name), -1);
  ASSERT_EQ(_cursor_created, 1);
  EXPECT_EQ(kit::screen_row(3).substr(5, 8), "CALLER  ");
  EXPECT_EQ(kit::screen_cell(3, 5).attr, attr_of(13));
  EXPECT_EQ(kit::screen_cell(3, 12).attr, attr_of(13));
  // It still knows what it covered.
  EXPECT_EQ(delete_cursor(), 0);
  // Deleting the cursor must bring back attribute 0x07. Had the selector recreated it carelessly,
  // it could have saved a wrong attribute as the covered one.
  EXPECT_EQ(kit::screen_cell(3, 5).attr, 0x07);
  // A cursor without a place keeps its hidden text through a selection.
  create_cursor(s, -1, -1, 12);
  write_to_cursor("\\ed.com");
  // The Q goes into the selector's own box and must not end up in the caller's hidden text.
  kit::push_keys({'Q', 13, ' ', 27});
  EXPECT_EQ(select_file("*.VOR", 0, name), -1);
  EXPECT_EQ(_cursor_created, 1);
  EXPECT_STREQ(_hidden_string, "\\ed.com");
  delete_cursor();
  // No cursor before, none after.
  kit::push_keys({27});
  select_file("*.VOR", 0, name);
  // The selector's own cursor must be gone when the caller had none.
  EXPECT_EQ(_cursor_created, 0);
}

std::vector<uint8_t> config_of_type(int type) {
  std::vector<uint8_t> b(264, 0);
  b[0] = uint8_t(type);
  return b;
}

TEST_F(selector_test, projects_of_one_control_type) {
  pc.write("ZEM/USER/AAA/CONFIG.USR", config_of_type(1));
  pc.write("ZEM/USER/BBB/CONFIG.USR", config_of_type(3));
  pc.write("ZEM/USER/CCC/CONFIG.USR", config_of_type(3));
  // Too short at 100 bytes, though its first byte is 3, so its length is what keeps it out of the
  // list.
  pc.write("ZEM/USER/BAD/CONFIG.USR", std::vector<uint8_t>(100, 3));
  pc.write("ZEM/USER/LOOSE.TXT", "x");
  char name[82] = {};
  // The short CONFIG.USR gets its box while the list is built; then the list
  // holds BBB and CCC: Right picks CCC.
  kit::push_keys({' ', RIGHT, RIGHT, 13});
  ASSERT_EQ(select_project(3, name), 0);
  EXPECT_STREQ(name, "CCC");
  // A typed project of another type is refused.
  kit::push_keys({' ', 'A', 'A', 'A', 13, ' ', 27});
  // The first blank closes the box for BAD, the second the refusal of AAA, and Esc then cancels.
  EXPECT_EQ(select_project(3, name), -1);
  kit::push_keys({' ', ' '});
  // No project has type 4, so one blank is for BAD's box and the other for the empty-list notice.
  EXPECT_EQ(select_project(4, name), 1);
  EXPECT_EQ(dos::getcwd(), "C:\\ZEM\\USER");
}

}  // namespace
