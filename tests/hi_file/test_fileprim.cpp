// File primitives and the project configuration record, on a PC folder of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "fileprim.h"
#include "temp_pc.h"
#include "zem/kit.h"

namespace {

// Overwrites in place without growing the vector or adding a NUL, so at plus the length must stay
// within b. Embedded NULs are copied because the length comes from the string.
void put(std::vector<uint8_t>& b, size_t at, const std::string& s) { std::memcpy(b.data() + at, s.data(), s.size()); }

// A CONFIG.USR built by hand: every field distinct, bytes after each NUL not zero.
std::vector<uint8_t> config_fixture() {
  // The layout is 264 bytes: three 16-bit numbers at 0, 2 and 4, texts from 6 on, and two more
  // numbers at 260 and 262, low byte first. A text field includes room for its NUL; the project
  // name, for example, takes bytes 6 to 14 for 8 characters.
  std::vector<uint8_t> b(264, 0);
  b[0] = 3; b[2] = 5; b[4] = 7;
  // The explicit length keeps the bytes after the NUL; a string made from the bare literal would
  // stop at "PROJ1".
  put(b, 6, std::string("PROJ1\0xy", 8));
  put(b, 15, std::string("Ann Developer\0junk", 18));
  put(b, 41, "12-24-1991");
  put(b, 61, "ZEM-760 Rev 4.1");
  put(b, 86, "first comment");
  put(b, 157, std::string("second comment\0\x7f\x80", 17));
  put(b, 228, "rev text three");
  put(b, 253, "1.23");
  b[260] = 0x34; b[261] = 0x12;
  // Gives 0x8102, a value with the top bit set, which is why the round-trip test compares it as
  // uint16_t.
  b[262] = 0x02; b[263] = 0x81;
  return b;
}

// A new temp_pc is built for each test, so no files carry over. The member pc does not hide the
// namespace pc in pc::set_config, since a name before :: is looked up among namespaces and types
// only.
struct hi_file : ::testing::Test {
  temp_pc pc;
  void SetUp() override { kit::init_memory(); }
  void TearDown() override {
    pc::set_config("DISK_FREE", nullptr);
    pc::set_config("CLUSTER_SIZE", nullptr);
  }
};

TEST_F(hi_file, config_record_round_trips_byte_for_byte) {
  std::vector<uint8_t> fixture = config_fixture();
  pc.write("ZEM/USER/P1/CONFIG.USR", fixture);
  std::filesystem::create_directories(pc.c("ZEM/USER/P2"));
  project_configuration r;
  ASSERT_EQ(get_config("P1", &r), 0);
  EXPECT_EQ(r.control_type, 3);
  EXPECT_EQ(r.application, 5);
  EXPECT_EQ(r.last_tool, 7);
  EXPECT_STREQ(r.project_name, "PROJ1");
  EXPECT_STREQ(r.developer, "Ann Developer");
  EXPECT_STREQ(r.creation_date, "12-24-1991");
  EXPECT_STREQ(r.firmware_name, "ZEM-760 Rev 4.1");
  EXPECT_STREQ(r.comment1, "first comment");
  EXPECT_STREQ(r.comment2, "second comment");
  EXPECT_STREQ(r.revision_text, "rev text three");
  EXPECT_STREQ(r.system_revision, "1.23");
  EXPECT_EQ(r.revision_number, 0x1234);
  EXPECT_EQ(uint16_t(r.project_revision), 0x8102);
  ASSERT_EQ(file_config("P2", &r), 0);
  // Compares whole files, so the record has to carry the bytes behind each NUL too; saving just
  // the visible strings would lose "xy" and "junk".
  EXPECT_EQ(pc.read("ZEM/USER/P2/CONFIG.USR"), fixture);
}

TEST_F(hi_file, config_text_without_nul_is_cut_at_its_width) {
  std::vector<uint8_t> b = config_fixture();
  // The ninth letter lands on byte 14, where the NUL belongs. The reader must stop after 8
  // characters instead of running on into the developer field at 15.
  put(b, 6, "ABCDEFGHI");                    // 9 bytes, no NUL
  put(b, 253, "1234567");                    // 7 bytes, no NUL, runs into the revision number
  pc.write("ZEM/USER/P1/CONFIG.USR", b);
  project_configuration r;
  ASSERT_EQ(get_config("P1", &r), 0);
  EXPECT_STREQ(r.project_name, "ABCDEFGH");
  EXPECT_STREQ(r.system_revision, "123456");
  EXPECT_EQ(r.revision_number, 0x1234);
}

TEST_F(hi_file, config_of_the_wrong_length_is_unreadable_and_changes_nothing) {
  // An empty file and one byte either side of the right length, 264.
  for (size_t size : {size_t(0), size_t(263), size_t(265)}) {
    std::vector<uint8_t> b = config_fixture();
    b.resize(size, 0);
    pc.write("ZEM/USER/P1/CONFIG.USR", b);
    project_configuration r;
    // Filling the record with a known byte lets the memcmp below notice a partly filled record
    // after a failed read.
    std::memset(&r, 0x55, sizeof r);
    project_configuration before = r;
    // Queued beforehand because the error box waits for a key; without one the test would not get
    // past get_config.
    kit::push_keys({' '});  // dismisses the error box
    EXPECT_EQ(get_config("P1", &r), 1) << size;
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << size;
    EXPECT_FALSE(kit::key_waiting()) << size;  // the error box took its key
  }
  kit::push_keys({' '});
  project_configuration r;
  EXPECT_EQ(get_config("NOPROJ", &r), 1);
}

TEST_F(hi_file, failed_config_save_keeps_the_old_file) {
  std::vector<uint8_t> fixture = config_fixture();
  pc.write("ZEM/USER/P1/CONFIG.USR", fixture);
  project_configuration r;
  ASSERT_EQ(get_config("P1", &r), 0);
  // Byte 0 of the file is 3, so a save that got through in spite of the fault would show there as
  // 1.
  r.control_type = 1;
  // The old file has to survive a failure at each of these stages, so the new contents may not be
  // written over it directly; it can be replaced only once they are complete.
  for (dos::fault f : {dos::fault::write, dos::fault::close, dos::fault::rename}) {
    dos::fail_next(f, "C:\\ZEM\\USER\\P1\\CONFIG.USR");
    kit::push_keys({' '});
    EXPECT_EQ(file_config("P1", &r), 1);
    EXPECT_FALSE(kit::key_waiting());  // the error box took its key
    EXPECT_EQ(pc.read("ZEM/USER/P1/CONFIG.USR"), fixture);
    dos::clear_faults();
  }
  // With the faults cleared the same record saves, which shows that the failures came from the
  // faults and not from the record or the path.
  EXPECT_EQ(file_config("P1", &r), 0);
  EXPECT_EQ(pc.read("ZEM/USER/P1/CONFIG.USR")[0], 1);
}

TEST_F(hi_file, copy_needs_room_for_one_cluster_more_than_the_source_fills) {
  pc::set_config("CLUSTER_SIZE", "2048");
  // The space needed is (size / cluster + 1) * cluster, with integer division. 2049 bytes give 1 +
  // 1 = 2 clusters, or 4096; 4096 bytes give 2 + 1 = 3, or 6144; an empty file still needs one,
  // 2048. Each size is tried with exactly enough space and with one byte less.
  struct {
    size_t size;
    const char* free;
    int result;
  } cases[] = {
      {2049, "4096", 1},  // just over one cluster: two clusters
      {2049, "4095", 0},
      {4096, "6144", 1},  // exactly two clusters: three
      {4096, "6143", 0},
      {0, "2048", 1},
      {0, "2047", 0},
  };
  for (const auto& c : cases) {
    pc.write("SRC.DAT", std::vector<uint8_t>(c.size, 'x'));
    // A target left by the previous round would make the exists check below meaningless.
    std::filesystem::remove(pc.c("DST.DAT"));
    pc::set_config("DISK_FREE", c.free);
    EXPECT_EQ(verify_copy("SRC.DAT"), c.result) << c.size << " " << c.free;
    EXPECT_EQ(copy_file("SRC.DAT", "DST.DAT"), c.result) << c.size << " " << c.free;
    EXPECT_EQ(pc.exists("DST.DAT"), c.result == 1);
  }
  // A missing source is let through to a copy that fails.
  EXPECT_EQ(verify_copy("NONE.DAT"), 1);
  // copy_file has three results: 1 for copied, 0 for too little space, 2 for a copy that was tried
  // and failed.
  EXPECT_EQ(copy_file("NONE.DAT", "DST2.DAT"), 2);
  EXPECT_FALSE(pc.exists("DST2.DAT"));
}

TEST_F(hi_file, space_is_checked_on_the_default_drive) {
  pc::set_config("CLUSTER_SIZE", "512");
  pc::set_config("DISK_FREE_C", "0");
  std::filesystem::create_directories(pc.root + "/A");
  pc.write("SRC.DAT", std::string(10, 'x'));
  // The target is on A:, yet the zero free space on C:, the current drive, is what stops the copy.
  EXPECT_EQ(copy_file("SRC.DAT", "A:\\SRC.DAT"), 0);
  EXPECT_FALSE(std::filesystem::exists(pc.root + "/A/SRC.DAT"));
  // TearDown does not reset this setting, so the test has to do it here.
  pc::set_config("DISK_FREE_C", nullptr);
}

TEST_F(hi_file, copy_rename_delete_take_names_with_shell_characters) {
  pc::set_config("DISK_FREE", "10000000");
  pc::set_config("CLUSTER_SIZE", "512");
  dos::chdir("C:\\ZEM\\USER");
  pc.write("ZEM/USER/A&B$.VOR", std::string("program text\r\n"));
  uint16_t date = 0, time = 0;
  // DOS packs the date as (year - 1980) * 512 + month * 32 + day, here 13 * 512 + 32 + 1 = 0x1A21,
  // and the hour in the top five bits of the time, 12 * 2048 = 0x6000.
  ASSERT_EQ(dos::set_ftime("A&B$.VOR", 0x1A21, 0x6000), 0);  // 1 Jan 1993, 12:00
  ASSERT_EQ(dos::get_ftime("A&B$.VOR", date, time), 0);

  EXPECT_EQ(copy_file("A&B$.VOR", "C!D.VOR"), 1);
  EXPECT_EQ(pc.read("ZEM/USER/C!D.VOR"), pc.read("ZEM/USER/A&B$.VOR"));
  uint16_t cdate = 0, ctime = 0;
  ASSERT_EQ(dos::get_ftime("C!D.VOR", cdate, ctime), 0);
  EXPECT_EQ(cdate, date);
  EXPECT_EQ(ctime, time);

  // A target that is a folder or a wildcard takes the source's name.
  std::filesystem::create_directories(pc.c("ZEM/USER/P1"));
  EXPECT_EQ(copy_file("A&B$.VOR", "P1"), 1);
  // The star is filled with the source's root, and the extension comes from the pattern: A&B$.BAK.
  EXPECT_EQ(copy_file("A&B$.VOR", "\\ZEM\\USER\\P1\\*.BAK"), 1);
  EXPECT_TRUE(pc.exists("ZEM/USER/P1/A&B$.VOR"));
  EXPECT_TRUE(pc.exists("ZEM/USER/P1/A&B$.BAK"));

  // Success is 0 here, whereas copy_file reports it as 1.
  EXPECT_EQ(rename_file("C!D.VOR", "E%F.VOR"), 0);
  EXPECT_TRUE(pc.exists("ZEM/USER/E%F.VOR"));
  EXPECT_FALSE(pc.exists("ZEM/USER/C!D.VOR"));

  delete_file("E%F.VOR");
  EXPECT_FALSE(pc.exists("ZEM/USER/E%F.VOR"));
  EXPECT_TRUE(pc.exists("ZEM/USER/A&B$.VOR"));
}

TEST_F(hi_file, failed_copy_is_reported_and_leaves_no_target) {
  pc::set_config("DISK_FREE", "10000000");
  pc::set_config("CLUSTER_SIZE", "512");
  pc.write("SRC.DAT", std::string(3000, 'y'));
  for (dos::fault f : {dos::fault::write, dos::fault::close, dos::fault::rename}) {
    dos::fail_next(f, "C:\\DST.DAT");
    // There is ample room, so the result must be 2 and not 0; callers can tell a failed copy from
    // a full disk.
    EXPECT_EQ(copy_file("SRC.DAT", "DST.DAT"), 2);
    EXPECT_FALSE(pc.exists("DST.DAT"));
    dos::clear_faults();
  }
  // An existing target survives a failed copy over it.
  pc.write("DST.DAT", std::string("old"));
  dos::fail_next(dos::fault::write, "C:\\DST.DAT");
  EXPECT_EQ(copy_file("SRC.DAT", "DST.DAT"), 2);
  EXPECT_EQ(pc.read("DST.DAT"), std::vector<uint8_t>({'o', 'l', 'd'}));
}

TEST_F(hi_file, delete_expands_the_extension_only) {
  for (const char* n : {"PROG.VOR", "PROG.VBK", "PROG.TRE", "PROGRAM.VOR", "OTHER.VOR"}) pc.write(n, std::string("x"));
  // The root has to match as a whole: PROGRAM.VOR begins with PROG but must stay.
  delete_file("PROG.*");
  EXPECT_FALSE(pc.exists("PROG.VOR"));
  EXPECT_FALSE(pc.exists("PROG.VBK"));
  EXPECT_FALSE(pc.exists("PROG.TRE"));
  EXPECT_TRUE(pc.exists("PROGRAM.VOR"));
  // A root holding a wildcard never reaches the delete.
  for (const char* p : {"*.VOR", "*.*", "PRO?RAM.VOR", "*", ".VOR"}) delete_file(p);
  EXPECT_TRUE(pc.exists("PROGRAM.VOR"));
  EXPECT_TRUE(pc.exists("OTHER.VOR"));
}

// A stand-in spooler in C:\DOS that logs each argument on a line of its own.
void install_spooler(const temp_pc& pc, const std::string& rel, const std::string& log) {
  // One line per argument makes splitting visible: a name broken up or expanded by a shell would
  // not come back as the single line it was passed as. The echo writes to standard output and
  // stays out of the log.
  pc.write(rel, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log + "'; done\necho noise\n");
  ::chmod(pc.c(rel).c_str(), 0755);
}

TEST_F(hi_file, print_hands_the_name_to_the_spooler_as_one_argument) {
  std::string log = pc.root + "/print.log";
  install_spooler(pc, "DOS/PRINT.EXE", log);
  pc.write("A&B$(x).TXT", std::string("text"));
  // Has to follow the installation, since this call looks for the spooler and sets the flags.
  initialize_printer();
  ASSERT_EQ(exe_print, 1);
  EXPECT_EQ(com_print, 0);
  EXPECT_EQ(dos_print("A&B$!.TXT"), 0);
  dos_print_cancel();
  std::ifstream in(log);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all, "A&B$!.TXT\n/T\n");
}

TEST_F(hi_file, print_never_runs_a_program_of_the_current_folder) {
  std::string log = pc.root + "/planted.log";
  std::filesystem::create_directories(pc.c("ZEM/USER/P1"));
  install_spooler(pc, "ZEM/USER/P1/PRINT.EXE", log);
  install_spooler(pc, "ZEM/USER/P1/PRINT.COM", log);
  // Both planted programs are now in the current folder while C:\DOS is empty, so a search that
  // included the current folder would find them.
  dos::chdir("C:\\ZEM\\USER\\P1");
  initialize_printer();
  EXPECT_EQ(com_print + exe_print, 0);
  EXPECT_EQ(dos_print("PRINT.EXE"), 1);
  dos_print_cancel();
  // The script creates its log as soon as it gets an argument, so a missing log means that neither
  // planted program was run with one.
  EXPECT_FALSE(std::filesystem::exists(log));
}

TEST_F(hi_file, print_com_sets_the_com_flag) {
  std::string log = pc.root + "/print.log";
  install_spooler(pc, "DOS/PRINT.COM", log);
  initialize_printer();
  EXPECT_EQ(com_print, 1);
  EXPECT_EQ(exe_print, 0);
}

TEST(hi_path, split_and_join) {
  struct {
    // The parts as strsfn returns them: the drive keeps its colon, the folder has no closing
    // backslash unless it is the root, and the extension comes without its dot. The last dot of
    // the name divides, so X.Y.Z gives X.Y and Z.
    const char *path, *drive, *dir, *name, *ext;
  } cases[] = {
      {"C:\\ZEM\\SYSTEM\\GRVHELP.HLP", "C:", "\\ZEM\\SYSTEM", "GRVHELP", "HLP"},
      {"\\zem\\system\\grvhelp.hlp", "", "\\zem\\system", "grvhelp", "hlp"},
      {"\\ROOT.TXT", "", "\\", "ROOT", "TXT"},
      {"PROG.VOR", "", "", "PROG", "VOR"},
      {"A:NAME", "A:", "", "NAME", ""},
      {"SUB\\X.Y.Z", "", "SUB", "X.Y", "Z"},
  };
  for (const auto& c : cases) {
    char drive[80], dir[80], name[80], ext[80];
    strsfn(c.path, drive, dir, name, ext);
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
    char joined[200];
    strmfn(joined, drive, dir, name, ext);
    EXPECT_STREQ(joined, c.path) << c.path;
  }
  char out[80];
  // strmfn adds the colon missing after the drive, and does not double the backslash or the dot
  // that are already there.
  strmfn(out, "C", "\\ZEM\\", "X", ".PTR");
  EXPECT_STREQ(out, "C:\\ZEM\\X.PTR");
  strmfe(out, "\\A.B\\PROG.VOR", "VBK");
  EXPECT_STREQ(out, "\\A.B\\PROG.VBK");
  // The dot in the folder A.B must not be taken for the start of an extension, so LIS is appended
  // to PROG.
  strmfe(out, "\\A.B\\PROG", "LIS");
  EXPECT_STREQ(out, "\\A.B\\PROG.LIS");
  strmfe(out, "PROG.VOR", "");
  EXPECT_STREQ(out, "PROG");
}

TEST(hi_path, packed_names_sorted_by_byte) {
  // The closing \0 and the literal's own NUL make an empty name, which ends the packed list.
  const char packed[] = "zeta\0Alpha\0beta\0\xe9t\xe9\0B\0";
  char* names[6];
  ASSERT_EQ(strbpl(names, 6, packed), 5);
  strsrt(names, 5);
  EXPECT_STREQ(names[0], "Alpha");
  EXPECT_STREQ(names[1], "B");
  EXPECT_STREQ(names[2], "beta");
  EXPECT_STREQ(names[3], "zeta");
  // Bytes compare as unsigned: 0xE9 sorts after 'z', 0x7A. As a signed char it would be negative
  // and come first.
  EXPECT_STREQ(names[4], "\xe9t\xe9");
  // Five names do not fit into four slots, and the result is -1, not a shortened list.
  EXPECT_EQ(strbpl(names, 4, packed), -1);
  char end[8];
  EXPECT_EQ(stpcpy(end, "abc"), end + 3);
  EXPECT_STREQ(ascii_project_revision(), "0000");
}

TEST_F(hi_file, find_and_directory_utilities) {
  pc.write("ZEM/USER/P1/B.VOR", std::string("bb"));
  pc.write("ZEM/USER/P1/A.VOR", std::string("a"));
  dos::chdir("C:\\ZEM\\USER\\P1");
  char cd[80];
  ASSERT_EQ(getcd(0, cd), 0);
  EXPECT_STREQ(cd, "ZEM\\USER\\P1");
  find_record fd;
  std::vector<std::string> seen;
  // The search state lives in fd and each dnext reuses it, so the name is copied out before the
  // next call. The sort that follows makes the check independent of the order in which files are
  // found.
  for (int r = dfind(&fd, "*.VOR", 0); r == 0; r = dnext(&fd)) seen.emplace_back(fd.name);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"A.VOR", "B.VOR"}));
  EXPECT_EQ(dfind(&fd, "*.QOB", 0), -1);
  // Second argument 1 sets the attributes and 0 reads them, so the next call has to find the
  // read-only bit set here.
  EXPECT_EQ(chgfa("A.VOR", 1, dos::A_RDONLY), 0);
  EXPECT_EQ(chgfa("A.VOR", 0, 0) & dos::A_RDONLY, dos::A_RDONLY);
  EXPECT_EQ(chgfa("NONE.VOR", 0, 0), -1);
  char found[120];
  EXPECT_EQ(getpfe(found, "NOSUCH"), -1);
}

}  // namespace
