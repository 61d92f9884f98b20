/*
 * Checks the DOS file functions against real host files in a temporary PC folder: listings, dates,
 * renaming, deleting, attributes and disk figures. Files are mostly created and inspected from the
 * host side and handled through DOS paths in between, so each test compares both views. Much of it
 * concerns what DOS expects and a host file system does not give by itself, such as names without
 * regard to case and the 8.3 form.
 */
#include <sys/stat.h>
#include <sys/time.h>

#include <ctime>

#include "internal.h"
#include "temp_pc.h"

namespace {

using files = temp_pc;

std::vector<std::string> names(const char* pattern, int attrib) {
  std::vector<std::string> out;
  dos::find_data fd;
  // The find_data carries the position of the search, so the same object must be passed on from
  // findfirst to findnext. A pattern without matches gives an empty list.
  for (int r = dos::findfirst(pattern, &fd, attrib); r == 0; r = dos::findnext(&fd)) out.push_back(fd.name);
  return out;
}

TEST_F(files, listings_show_valid_names_and_directories_only_when_asked) {
  put("C/ZEM/USER/PROG.VOR", "12345");
  put("C/ZEM/USER/readme", "");
  put("C/ZEM/USER/longfilename.txt", "");
  put("C/ZEM/USER/P1/X", "");
  std::filesystem::create_directories(root + "/C/ZEM/USER/locked");
  ::chmod((root + "/C/ZEM/USER/locked").c_str(), 0500);
  ::mkfifo((root + "/C/ZEM/USER/PIPE").c_str(), 0600);
  // The over-long name and the FIFO are left out even though they match the pattern. Capitals sort
  // before small letters, as the next listing shows with locked after PROG.VOR.
  EXPECT_EQ(names("\\ZEM\\USER\\*.*", 0), (std::vector<std::string>{"PROG.VOR", "readme"}));
  EXPECT_EQ(names("\\zem\\user\\*.*", dos::A_SUBDIR),
            (std::vector<std::string>{"P1", "PROG.VOR", "locked", "readme"}));
  EXPECT_EQ(names("\\ZEM\\USER\\*.VOR", dos::A_SUBDIR), (std::vector<std::string>{"PROG.VOR"}));
  EXPECT_TRUE(names("\\ZEM\\USER\\*.XYZ", 0).empty());
  EXPECT_TRUE(names("\\ZEM\\NOSUCH\\*.*", 0).empty());

  dos::find_data fd;
  ASSERT_EQ(dos::findfirst("\\ZEM\\USER\\LOCKED", &fd, dos::A_SUBDIR), 0);
  EXPECT_EQ(fd.attrib, dos::A_SUBDIR);  // exactly 0x10, whatever the permissions
  ASSERT_EQ(dos::findfirst("\\ZEM\\USER\\PROG.VOR", &fd, 0), 0);
  EXPECT_EQ(fd.size, 5u);
  EXPECT_EQ(fd.attrib, dos::A_ARCH);
  ::chmod((root + "/C/ZEM/USER/locked").c_str(), 0700);
}

TEST_F(files, listing_dates_are_packed_dos_local_time) {
  put("C/F.DAT", "");
  struct tm lt {};
  lt.tm_year = 1994 - 1900;
  lt.tm_mon = 6;
  lt.tm_mday = 15;
  lt.tm_hour = 13;
  lt.tm_min = 45;
  lt.tm_sec = 31;
  // Lets mktime work out whether daylight saving applies, so the local hour stays 13 in any time
  // zone.
  lt.tm_isdst = -1;
  struct timeval tv[2] = {{mktime(&lt), 0}, {mktime(&lt), 0}};
  ASSERT_EQ(::utimes((root + "/C/F.DAT").c_str(), tv), 0);
  dos::find_data fd;
  ASSERT_EQ(dos::findfirst("F.DAT", &fd, 0), 0);
  // The year counts from 1980 and the month from 1, so tm_mon 6 becomes 7 and the word is 14 << 9
  // | 7 << 5 | 15 = 7407.
  EXPECT_EQ(fd.wr_date, ((1994 - 1980) << 9) | (7 << 5) | 15);
  // DOS keeps seconds in units of two, so 31 is stored as 15 and the odd second is lost.
  EXPECT_EQ(fd.wr_time, (13 << 11) | (45 << 5) | 15);
  uint16_t d, t;
  ASSERT_EQ(dos::set_ftime("F.DAT", uint16_t((10 << 9) | (2 << 5) | 3), uint16_t((4 << 11) | (5 << 5) | 6)), 0);
  ASSERT_EQ(dos::get_ftime("f.dat", d, t), 0);
  EXPECT_EQ(d, (10 << 9) | (2 << 5) | 3);
  EXPECT_EQ(t, (4 << 11) | (5 << 5) | 6);
}

TEST_F(files, a_listing_is_a_snapshot_and_survives_copies) {
  put("C/A.TXT", "");
  put("C/B.TXT", "");
  put("C/C.TXT", "");
  dos::find_data fd;
  ASSERT_EQ(dos::findfirst("*.TXT", &fd, 0), 0);
  EXPECT_STREQ(fd.name, "A.TXT");
  std::filesystem::remove(root + "/C/B.TXT");
  put("C/D.TXT", "");
  // The copy is made while the search stands at A.TXT. It must then continue from there by itself,
  // although the original has meanwhile run to its end.
  dos::find_data copy = fd;
  ASSERT_EQ(dos::findnext(&fd), 0);
  // B.TXT is already deleted but was there when the search began; D.TXT came later and does not
  // appear.
  EXPECT_STREQ(fd.name, "B.TXT");
  ASSERT_EQ(dos::findnext(&fd), 0);
  EXPECT_STREQ(fd.name, "C.TXT");
  EXPECT_EQ(dos::findnext(&fd), -1);
  ASSERT_EQ(dos::findnext(&copy), 0);
  EXPECT_STREQ(copy.name, "B.TXT");
}

TEST_F(files, rename_never_replaces) {
  put("C/P/OLD.VOR", "old");
  put("C/P/other.vor", "other");
  EXPECT_EQ(dos::rename("\\P\\OLD.VOR", "\\P\\OTHER.VOR"), -1);
  EXPECT_EQ(dos::rename("\\P\\old.vor", "\\p\\old.VOR"), -1);  // itself, another spelling
  EXPECT_EQ(get("C/P/OLD.VOR"), "old");
  EXPECT_EQ(get("C/P/other.vor"), "other");
  EXPECT_EQ(dos::rename("\\P\\OLD.VOR", "\\P\\TOOLONGNAME.VOR"), -1);
  EXPECT_EQ(dos::rename("\\P\\NOSUCH", "\\P\\X"), -1);
  // The new name is given in small letters but is created on the host in capitals, and the file
  // moves to another directory.
  ASSERT_EQ(dos::rename("\\p\\old.vor", "\\new.vor"), 0);
  EXPECT_EQ(get("C/NEW.VOR"), "old");
  EXPECT_FALSE(there("C/P/OLD.VOR"));
  ASSERT_EQ(dos::rename("\\P", "\\Q"), 0);  // directories too
  EXPECT_TRUE(there("C/Q/other.vor"));
  dos::fail_next(dos::fault::rename, "\\NEW.VOR");
  EXPECT_EQ(dos::rename("\\NEW.VOR", "\\N2.VOR"), -1);
  EXPECT_EQ(dos::rename("\\NEW.VOR", "\\N2.VOR"), 0);  // the hook was used up
}

TEST_F(files, delete_by_pattern_and_single_deletes) {
  for (const char* f : {"PROG.VOR", "PROG.QOB", "prog", "PROG2.VOR", "OTHER.VOR"}) put(std::string("C/") + f, "");
  std::filesystem::create_directories(root + "/C/PROG.DIR");
  // The pattern takes PROG.VOR, PROG.QOB and prog, whose extension is empty. PROG2.VOR differs in
  // the name part, and PROG.DIR stays because it is a directory.
  EXPECT_EQ(dos::delete_pattern("PROG.*"), 3);
  EXPECT_TRUE(there("C/PROG2.VOR"));
  EXPECT_TRUE(there("C/PROG.DIR"));
  EXPECT_EQ(dos::delete_pattern("OTHER.QOB"), 0);
  EXPECT_EQ(dos::delete_pattern("other.vor"), 1);
  EXPECT_EQ(dos::remove("PROG.DIR"), -1);
  EXPECT_EQ(dos::remove("\\PROG2.VOR"), 0);
  EXPECT_EQ(dos::remove("\\PROG2.VOR"), -1);
  EXPECT_EQ(dos::rmdir("PROG.DIR"), 0);
  put("C/D/F", "");
  EXPECT_EQ(dos::rmdir("D"), -1);  // not empty
  ASSERT_EQ(dos::chdir("\\D"), 0);
  // With its file gone the directory is empty, so being the current one is the only reason left
  // for the refusal.
  std::filesystem::remove(root + "/C/D/F");
  EXPECT_EQ(dos::rmdir("\\D"), -1);  // current
  ASSERT_EQ(dos::chdir("\\"), 0);
  EXPECT_EQ(dos::rmdir("\\D"), 0);
}

TEST_F(files, read_only_attribute_is_kept_and_honoured) {
  put("C/F.DAT", "data");
  uint8_t a = 0;
  ASSERT_EQ(dos::get_attributes("F.DAT", a), 0);
  EXPECT_EQ(a, dos::A_ARCH);
  ASSERT_EQ(dos::set_attributes("F.DAT", dos::A_RDONLY), 0);
  ASSERT_EQ(dos::get_attributes("F.DAT", a), 0);
  // Only the read-only bit was set, yet the archive bit is reported along with it.
  EXPECT_EQ(a, dos::A_ARCH | dos::A_RDONLY);
  EXPECT_EQ(dos::fopen("F.DAT", "w"), nullptr);  // even for root
  EXPECT_EQ(dos::remove("F.DAT"), -1);
  EXPECT_EQ(get("C/F.DAT"), "data");
  ASSERT_EQ(dos::set_attributes("F.DAT", dos::A_ARCH), 0);
  EXPECT_EQ(dos::remove("F.DAT"), 0);
  std::filesystem::create_directories(root + "/C/D");
  ASSERT_EQ(dos::get_attributes("D", a), 0);
  EXPECT_EQ(a, dos::A_SUBDIR);
  uint32_t size = 1;
  // A directory has no size to report: the call fails instead of returning 0.
  EXPECT_EQ(dos::get_size("D", size), -1);
  EXPECT_TRUE(dos::is_directory("d") && !dos::is_regular_file("d") && dos::exists("d"));
}

TEST_F(files, free_space_cluster_size_and_version_are_settable) {
  EXPECT_GT(dos::disk_free(), 0u);
  EXPECT_GE(dos::cluster_size(), 512u);
  config("DISK_FREE=4096\nCLUSTER_SIZE_C=2048\nDOS_VERSION=3.20\n");
  EXPECT_EQ(dos::disk_free(3), 4096u);
  EXPECT_EQ(dos::cluster_size(0), 2048u);
  // The major number is in the high byte and the minor in the low one, so 3.20 gives 3 and 20,
  // which is 0x14.
  EXPECT_EQ(dos::version(), 0x0314);
  pc::set_config("DOS_VERSION", "3.3");
  // A single minor digit counts as tens: 3.3 means 3.30, and 30 is 0x1E.
  EXPECT_EQ(dos::version(), 0x031E);
  pc::set_config("DOS_VERSION", nullptr);
  config("");
  // With the set value withdrawn and the configuration emptied, the version falls back to 5.00.
  EXPECT_EQ(dos::version(), 0x0500);
}

}  // namespace
