// The file menu by type on a project folder holding every extension with its
// companions: what each operation leaves behind, with keys pushed ahead on the
// memory screen. A box shown counts as one beep (the beeper is on) and one key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fileprim.h"
#include "ftypes.h"
#include "temp_pc.h"
#include "zem/kit.h"

namespace fs = std::filesystem;

namespace {

constexpr int ENTER = 13, ESC = 27, RIGHT = 312;

const char* const every_ext[] = {"RLX", "OBJ", "DOC", "PBK", "UPD", "CON", "USR", "NCD", "MAP", "RPT", "MTB",
                                 "RNG", "DIO", "RBK", "DBK", "QPR", "ABI", "BAK", "VOR", "LIS", "VBK", "TRE",
                                 "TBK", "QOB", "VN",  "ERR", "MSG", "IMS", "MRP", "PPG", "SD",  "DFE"};

std::vector<int> keys(const std::string& typed) {
  std::vector<int> k;
  for (unsigned char c : typed) k.push_back(c);
  return k;
}

std::set<std::string> split(const std::string& words) {
  std::set<std::string> s;
  size_t pos = 0;
  while (pos < words.size()) {
    size_t end = words.find(' ', pos);
    if (end == std::string::npos) end = words.size();
    if (end > pos) s.insert(words.substr(pos, end - pos));
    pos = end + 1;
  }
  return s;
}

struct file_menu : ::testing::Test {
  temp_pc pc;
  std::string dir = "ZEM/USER/P1/VORNE/";
  int beeps = 0;

  void SetUp() override {
    kit::init_memory();
    beeper_status = 1;
    _verification_mode = 0;
    fs::create_directories(pc.c(dir));
    dos::chdir("C:\\ZEM\\USER\\P1\\VORNE");
  }
  void TearDown() override {
    _verification_mode = 0;
    pc::set_config("DISK_FREE", nullptr);
    pc::set_config("CLUSTER_SIZE", nullptr);
  }
  // PROG with every extension (each holding its own name), and OTHER.VOR.
  void every_file() {
    for (const char* e : every_ext) pc.write(dir + "PROG." + e, std::string("PROG.") + e);
    pc.write(dir + "OTHER.VOR", "other");
  }
  // The folder's names in upper case.
  std::set<std::string> names() const {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(pc.c(dir))) {
      std::string n = e.path().filename().string();
      std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return char(std::toupper(c)); });
      s.insert(n);
    }
    return s;
  }
  std::string content(const std::string& name) const {
    auto b = pc.read(dir + name);
    return std::string(b.begin(), b.end());
  }
  void press(const std::vector<int>& k) {
    beeps = kit::beep_count();
    kit::push_keys(k);
  }
  // Every pushed key was read, and `boxes` error boxes were shown.
  void all_read(int boxes = 0) {
    EXPECT_FALSE(kit::key_waiting());
    EXPECT_EQ(kit::beep_count() - beeps, boxes);
  }
};

TEST(file_types, patterns_and_roots) {
  char p[16];
  get_file_string(9, p);
  EXPECT_STREQ(p, "*.vor");
  get_file_string(22, p);
  EXPECT_STREQ(p, "*.sd");
  for (int bad : {-1, 24, 27, 1000}) {
    get_file_string(bad, p);
    EXPECT_STREQ(p, "") << bad;
    EXPECT_EQ(find_file_type(bad), nullptr);
  }
  char root[16];
  extract_root("PROG.VOR", root);
  EXPECT_STREQ(root, "prog");
  extract_root("My File.x", root);
  EXPECT_STREQ(root, "my");
  int valid = 0;
  for (auto [name, ok] : std::vector<std::pair<const char*, int>>{
           {"A$&#@!%-", 1}, {"prog_1", 1}, {"", 0}, {"ABCDEFGHI", 0}, {"a.b", 0}, {"a b", 0}, {"a(b", 0}}) {
    verify_file_name(name, &valid);
    EXPECT_EQ(valid, ok) << name;
  }
}

TEST_F(file_menu, rename_takes_each_types_companions_along) {
  struct row {
    int type;
    const char* gone;     // PROG.* no longer there
    const char* renamed;  // NEW.* there
  } rows[] = {
      {9, "VOR LIS VBK TRE TBK QOB", "VOR VBK TRE TBK QOB"},
      {0, "RLX OBJ DOC PBK UPD", "RLX PBK UPD"},
      {1, "CON USR NCD MAP RPT MTB", "CON"},
      {2, "RNG DIO DOC RBK DBK", "RNG DIO RBK DBK"},
      {3, "QPR ABI DOC BAK", "QPR ABI DOC BAK"},
      {19, "MSG IMS MRP", "MSG IMS MRP"},
      {22, "SD DFE", "SD DFE"},
      {10, "VN", "VN"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    // Rename never asks, in confirmation mode or not.
    _verification_mode = int16_t(&r - rows) % 2;
    fs::remove_all(pc.c(dir));
    fs::create_directories(pc.c(dir));
    every_file();
    std::set<std::string> expected = names();
    for (const std::string& e : split(r.gone)) expected.erase("PROG." + e);
    for (const std::string& e : split(r.renamed)) expected.insert("NEW." + e);
    // OTHER.VOR comes first among the sources.
    std::vector<int> k;
    if (r.type == 9) k.push_back(RIGHT);
    k.push_back(ENTER);
    for (int c : keys("NEW\r")) k.push_back(c);
    press(k);
    frename(r.type, "");
    all_read();
    EXPECT_EQ(names(), expected);
    for (const std::string& e : split(r.renamed)) EXPECT_EQ(content("NEW." + e), "PROG." + e);
  }
}

TEST_F(file_menu, failed_main_rename_leaves_every_companion) {
  every_file();
  std::set<std::string> before = names();
  dos::fail_next(dos::fault::rename, "PROG.VOR");
  std::vector<int> k = {RIGHT, ENTER};
  for (int c : keys("NEW\rx")) k.push_back(c);
  press(k);
  frename(9, "");
  all_read(1);
  EXPECT_EQ(names(), before);
}

TEST_F(file_menu, rename_never_replaces_a_stale_companion) {
  pc.write(dir + "PROG.VOR", "v");
  pc.write(dir + "PROG.TRE", "new tree");
  pc.write(dir + "NEW.TRE", "stale");
  press(keys("\rNEW\r"));
  frename(9, "");
  all_read();
  EXPECT_EQ(content("NEW.VOR"), "v");
  EXPECT_EQ(content("NEW.TRE"), "stale");
  EXPECT_EQ(content("PROG.TRE"), "new tree");
}

TEST_F(file_menu, delete_removes_each_types_companions) {
  struct row {
    int type;
    const char* gone;
  } rows[] = {
      {9, "VOR VBK TRE TBK LIS QOB"}, {0, "RLX OBJ DOC PBK UPD"}, {1, "CON USR NCD MAP RPT MTB"},
      {2, "RNG DIO DOC RBK DBK"},     {3, "QPR DOC ABI BAK"},     {19, "MSG IMS MRP"},
      {22, "SD DFE"},                 {18, "QOB"},                {11, "LIS"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    fs::remove_all(pc.c(dir));
    fs::create_directories(pc.c(dir));
    every_file();
    std::set<std::string> expected = names();
    for (const std::string& e : split(r.gone)) expected.erase("PROG." + e);
    // OTHER.VOR comes first among the sources.
    if (r.type == 9)
      press({RIGHT, ENTER});
    else
      press({ENTER});
    fdelete(r.type, "");
    all_read();
    EXPECT_EQ(names(), expected);
  }
}

TEST_F(file_menu, delete_asks_only_in_confirmation_mode) {
  pc.write(dir + "PROG.VOR", "v");
  pc.write(dir + "PROG.QOB", "q");
  // On: No goes back to the selector, Esc there ends with nothing deleted.
  _verification_mode = 1;
  press({ENTER, 'N', ESC});
  fdelete(9, "");
  all_read();
  EXPECT_EQ(names(), split("PROG.VOR PROG.QOB"));
  // On: No, then the file again and Yes.
  press({ENTER, 'N', ENTER, 'Y'});
  fdelete(9, "");
  all_read();
  EXPECT_TRUE(names().empty());
  // Off: no question.
  _verification_mode = 0;
  pc.write(dir + "PROG.VOR", "v");
  press({ENTER});
  fdelete(9, "");
  all_read();
  EXPECT_TRUE(names().empty());
}

TEST_F(file_menu, the_active_file_is_refused_by_its_root) {
  every_file();
  std::set<std::string> before = names();
  // The chosen file's root is the active one's, whatever its extension.
  press({RIGHT, ENTER, 'x'});
  frename(9, "prog.tre");
  all_read(1);
  // The new name is the active one.
  press({ENTER, 'A', 'C', 'T', ENTER, 'x'});
  frename(10, "ACT.VOR");
  all_read(1);
  // Delete goes back to the selector after the box.
  press({RIGHT, ENTER, 'x', ESC});
  fdelete(9, "PROG");
  all_read(1);
  press({ENTER, 'x'});
  fprint(11, "Prog.Vor");
  all_read(1);
  press({ENTER, 'x'});
  fdisplay(12, "PROG");
  all_read(1);
  press({ENTER, 'x'});
  frecover(14, "prog.vor");
  all_read(1);
  press({ENTER, 'x'});
  fcopy(3, "PROG.QPR", "");
  all_read(1);
  press({ENTER, 'P', 'R', 'O', 'G', '2', ENTER, 'x'});
  fcopy(3, "PROG2", "");
  all_read(1);
  EXPECT_EQ(names(), before);
}

TEST_F(file_menu, copy_takes_companions_and_undoes_a_copy_that_cannot_finish) {
  pc.write(dir + "PROG.QPR", std::string(100, 'q'));
  pc.write(dir + "PROG.DOC", std::string(100, 'd'));
  pc.write(dir + "PROG.ABI", std::string(4000, 'a'));
  pc.write(dir + "PROG.BAK", "b");
  std::set<std::string> before = names();
  pc::set_config("CLUSTER_SIZE", "512");

  // Room for the .qpr and its .doc, not for the .abi: nothing copied stays.
  pc::set_config("DISK_FREE", "2048");
  press(keys("\rNEW\rx"));
  fcopy(3, "", "");
  all_read(1);
  EXPECT_EQ(names(), before);

  // No room for the file itself.
  pc::set_config("DISK_FREE", "0");
  press(keys("\rNEW\rx"));
  fcopy(3, "", "");
  all_read(1);
  EXPECT_EQ(names(), before);

  // A write that fails on the main file, then on a companion: reported, nothing left.
  pc::set_config("DISK_FREE", "10000000");
  for (const char* failing : {"NEW.QPR", "NEW.ABI"}) {
    SCOPED_TRACE(failing);
    dos::fail_next(dos::fault::write, failing);
    press(keys("\rNEW\rx"));
    fcopy(3, "", "");
    all_read(1);
    EXPECT_EQ(names(), before);
  }

  // Room enough: the .doc, then the .abi, never the .bak; no question asked.
  _verification_mode = 1;
  press(keys("\rNEW\r"));
  fcopy(3, "", "");
  all_read();
  std::set<std::string> after = before;
  for (const char* n : {"NEW.QPR", "NEW.DOC", "NEW.ABI"}) after.insert(n);
  EXPECT_EQ(names(), after);
  EXPECT_EQ(content("NEW.ABI"), std::string(4000, 'a'));

  // A missing companion is passed over in silence.
  fs::remove(pc.c(dir + "PROG.DOC"));
  press(keys("\rNEW2\r"));
  fcopy(3, "", "");
  all_read();
  EXPECT_TRUE(names().count("NEW2.QPR") && names().count("NEW2.ABI"));
}

struct copy_from_project : file_menu {
  void project(const std::string& name, int type, int revision) {
    std::vector<uint8_t> b(264, 0);
    b[0] = uint8_t(type);
    std::memcpy(&b[6], name.data(), name.size());
    b[262] = uint8_t(revision);
    pc.write("ZEM/USER/" + name + "/CONFIG.USR", b);
  }
  void SetUp() override {
    file_menu::SetUp();
    std::strcpy(project_array, "P1");
    control_type = 3;
    project("P1", 3, 1);
    project("P2", 3, 1);
    project("P3", 1, 1);  // another control type: never offered
    fs::create_directories(pc.c("ZEM/USER/P1/QPR"));
    pc.write("ZEM/USER/P2/QPR/AXES.QPR", "axes");
    pc.write("ZEM/USER/P2/QPR/AXES.DOC", "doc");
    pc.write("ZEM/USER/P2/VORNE/MOVE.VOR", "move");
    pc.write("ZEM/USER/P2/VORNE/MOVE.TRE", "tree");
  }
};

TEST_F(copy_from_project, parameter_sets_need_equal_project_revisions) {
  dos::chdir("C:\\ZEM\\USER\\P1\\QPR");
  dir = "ZEM/USER/P1/QPR/";
  // P2 is the second project offered; its set, then the new name.
  std::vector<int> pick = {RIGHT, ENTER, ENTER};
  for (int c : keys("MINE\r")) pick.push_back(c);
  press(pick);
  fcopyp(3, "");
  all_read();
  EXPECT_EQ(names(), split("MINE.QPR MINE.DOC"));
  EXPECT_EQ(content("MINE.DOC"), "doc");

  // Different revisions: the box, and nothing asked or copied after it.
  project("P2", 3, 2);
  fs::remove(pc.c(dir + "MINE.QPR"));
  fs::remove(pc.c(dir + "MINE.DOC"));
  press({RIGHT, ENTER, 'x'});
  fcopyp(3, "");
  all_read(1);
  EXPECT_TRUE(names().empty());
}

TEST_F(copy_from_project, sources_are_copied_whatever_the_revisions) {
  project("P2", 3, 7);
  std::vector<int> pick = {RIGHT, ENTER, ENTER};
  for (int c : keys("MOVE\r")) pick.push_back(c);
  press(pick);
  fcopyp(9, "");
  all_read();
  EXPECT_EQ(names(), split("MOVE.VOR MOVE.TRE"));
  EXPECT_EQ(content("MOVE.TRE"), "tree");
}

TEST_F(copy_from_project, an_unreadable_configuration_ends_it) {
  pc.write("ZEM/USER/P1/CONFIG.USR", "short");
  // The selector still offers P2 (P1 left out with its box); then get_config's box.
  press({'x', ENTER, 'x'});
  fcopyp(9, "");
  all_read(2);
  EXPECT_TRUE(names().empty());
}

TEST_F(file_menu, recover_makes_the_backup_the_working_file) {
  pc.write(dir + "PROG.VBK", "backup");
  pc.write(dir + "PROG.VOR", "working");
  pc.write(dir + "PROG.TRE", "tree");
  pc.write(dir + "PROG.TBK", "tree backup");
  pc.write(dir + "PROG.LIS", "l");
  pc.write(dir + "PROG.QOB", "q");
  pc.write(dir + "PROG.VN", "kept");
  // Confirmation mode: No ends with nothing changed.
  _verification_mode = 1;
  std::set<std::string> before = names();
  press({ENTER, 'N'});
  frecover(14, "");
  all_read();
  EXPECT_EQ(names(), before);
  press({ENTER, 'Y'});
  frecover(14, "");
  all_read();
  EXPECT_EQ(names(), split("PROG.VOR PROG.TRE PROG.VN"));
  EXPECT_EQ(content("PROG.VOR"), "backup");
  EXPECT_EQ(content("PROG.TRE"), "tree backup");

  // I/O backup, confirmation off; a missing working file is no obstacle.
  _verification_mode = 0;
  fs::remove_all(pc.c(dir));
  fs::create_directories(pc.c(dir));
  pc.write(dir + "IO.RBK", "rbk");
  pc.write(dir + "IO.DIO", "dio");
  pc.write(dir + "IO.DBK", "dbk");
  pc.write(dir + "IO.DOC", "doc");
  press({ENTER});
  frecover(17, "");
  all_read();
  EXPECT_EQ(names(), split("IO.RNG IO.DIO"));
  EXPECT_EQ(content("IO.RNG"), "rbk");
  EXPECT_EQ(content("IO.DIO"), "dbk");
}

TEST_F(file_menu, recover_keeps_the_backup_when_its_rename_fails) {
  pc.write(dir + "PROG.BAK", "backup");
  pc.write(dir + "PROG.QPR", "working");
  pc.write(dir + "PROG.ABI", "image");
  dos::fail_next(dos::fault::rename, "PROG.BAK");
  press({ENTER, 'x'});
  frecover(13, "");
  all_read(1);
  EXPECT_EQ(content("PROG.BAK"), "backup");
  EXPECT_EQ(content("PROG.ABI"), "image");
  // Only backup types recover.
  press({});
  frecover(9, "");
  all_read();
}

TEST_F(file_menu, unknown_types_do_nothing) {
  every_file();
  std::set<std::string> before = names();
  press({});
  for (int bad : {-1, 24, 99}) {
    frename(bad, "");
    fdelete(bad, "");
    fdisplay(bad, "");
    fprint(bad, "");
    fcopy(bad, "", "");
    fcopyp(bad, "");
  }
  all_read();
  EXPECT_EQ(names(), before);
}

}  // namespace
