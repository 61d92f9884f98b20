// Help files, pointer files and help pages, on authored help files.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "help_file.h"
#include "hi_test_pc.h"
#include "zem/dos.h"
#include "zem/endian.h"

namespace {

// Checks the help library from marker text to displayed page: a help file is written on the host
// side, define_utility_help binds it and leaves help_table and num_help_entries filled,
// find_help_topic turns a number into an offset, and read_help_page cuts the page that starts
// there. The binding also leaves a pointer file, whose raw records are compared with the table or
// with an independent search. Binding state is global, so a test has to bind its own file before
// it shows or looks up a topic. The page and marker tests skip the disk and work on byte vectors.
std::string crlf(const std::string& s) {
  std::string out;
  for (char c : s) {
    // Every LF gets a CR, even one that already has it, so only LF-only text may go in. That is
    // why the Ctrl-Z case below appends its ready-made CR LF tail after the call.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::string numbered_lines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += " line " + std::to_string(i) + "\n";
  return s;
}

class help : public hi_test_pc {
 protected:
  void TearDown() override {
    // The binding is global and outlives the temporary folder. Left set, it would let the next
    // test start bound to a help file that is gone.
    help_defined = 0;
    hi_test_pc::TearDown();
  }
  // Reads the pointer file straight from the host, so the check does not depend on the library's
  // own reader. A record is six bytes, little-endian: a 16-bit topic number, then a 32-bit offset.
  // A file that cannot be opened gives an empty list.
  std::vector<help_pointer_record> ptr_records(const std::string& rel) {
    std::vector<uint8_t> b;
    std::string s;
    std::FILE* f = std::fopen(host(rel).c_str(), "rb");
    if (!f) return {};
    int c;
    while ((c = std::fgetc(f)) != EOF) b.push_back(uint8_t(c));
    std::fclose(f);
    std::vector<help_pointer_record> out;
    // Stops before an incomplete record: nine bytes give one record, since the second would need
    // twelve.
    for (size_t i = 0; i + 6 <= b.size(); i += 6)
      out.push_back({int16_t(zem::get_le16(&b[i])), zem::get_le32(&b[i + 2])});
    return out;
  }
};

// Only a dot after the last backslash counts as an extension, so the one in DIR.X stays and NAME
// gets .PTR appended. A drive letter, the folders and the case of the name are kept.
TEST(help_path, pointer_file_replaces_only_the_extension) {
  struct {
    const char* help;
    const char* ptr;
  } cases[] = {
      {"\\zem\\system\\grvhelp.hlp", "\\zem\\system\\grvhelp.PTR"},
      {"C:\\ZEM\\SYSTEM\\X.HLP", "C:\\ZEM\\SYSTEM\\X.PTR"},
      {"SUB\\X.HLP", "SUB\\X.PTR"},
      {"A:NAME", "A:NAME.PTR"},
      {"\\DIR.X\\NAME", "\\DIR.X\\NAME.PTR"},
  };
  for (auto& c : cases) EXPECT_EQ(help_pointer_path(c.help), c.ptr) << c.help;
}

// Six markers are written and four must be recorded: 12a counts as 12, while 99999 and the
// twelve-digit number exceed 32767 and are dropped. The last marker closes the file with no line
// end after it.
TEST_F(help, pointer_offsets_equal_the_marker_ends_found_by_grep) {
  std::string text = crlf(
      "Text before the first marker is never shown\n"
      "{10}\nTen\n"
      "{12a}\nTwelve\n"
      "{99999}\nToo big\n"
      "{123456789012}\nEleven digits kept, still too big\n"
      "{10}\nSecond ten\n"
      "{7}");
  write_host("ZEM/SYSTEM/T.HLP", text);
  ASSERT_EQ(define_utility_help("\\ZEM\\SYSTEM\\T.HLP"), 0);

  // grep -bo gives the byte offset of each match; the record points past it.
  std::vector<std::pair<int, uint32_t>> grep_found;
  std::string cmd = "grep -bo '{[^}]*}' '" + host("ZEM/SYSTEM/T.HLP") + "'";
  std::FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[256];
  while (std::fgets(line, sizeof line, p)) {
    unsigned long off;
    char match[200];
    // The width 199 leaves room for the terminating zero in match.
    if (std::sscanf(line, "%lu:%199s", &off, match) != 2) continue;
    std::string digits;
    for (const char* m = match; *m; ++m)
      if (*m >= '0' && *m <= '9' && digits.size() < 11) digits += *m;
    long long n = std::stoll(digits);
    // The opening sentence takes 43 bytes and its CR LF two, so grep reports the first {10} at 45
    // and the record must hold 45 + 4 = 49.
    if (n <= 32767) grep_found.push_back({int(n), uint32_t(off + std::strlen(match))});
  }
  pclose(p);
  ASSERT_EQ(grep_found.size(), 4u);  // 10, 12, 10, 7

  std::vector<help_pointer_record> ptr = ptr_records("ZEM/SYSTEM/T.PTR");
  ASSERT_EQ(ptr.size(), grep_found.size());
  for (size_t i = 0; i < ptr.size(); ++i) {
    EXPECT_EQ(ptr[i].number, grep_found[i].first) << i;
    EXPECT_EQ(ptr[i].offset, grep_found[i].second) << i;
  }
  EXPECT_EQ(num_help_entries, 4);
  // Duplicates: the first in file order wins.
  const help_pointer_record* ten = find_help_topic(10);
  ASSERT_NE(ten, nullptr);
  EXPECT_EQ(ten->offset, grep_found[0].second);
  // The page starts right behind the brace, so the empty rest of the marker's line is its first
  // row.
  EXPECT_EQ(read_help_page(bytes(text), ten->offset).lines, (std::vector<std::string>{"", "Ten"}));

  // Equal date and time are what mark a pointer file as current at the next binding, so the
  // rebuilt file must carry the help file's stamp and not the moment it was written.
  uint16_t hd, ht, pd, pt;
  ASSERT_EQ(dos::get_ftime("\\ZEM\\SYSTEM\\T.HLP", hd, ht), 0);
  ASSERT_EQ(dos::get_ftime("\\ZEM\\SYSTEM\\T.PTR", pd, pt), 0);
  EXPECT_EQ(pd, hd);
  EXPECT_EQ(pt, ht);
}

TEST_F(help, pointer_file_is_reused_while_current_and_rebuilt_after_a_change) {
  write_host("ZEM/SYSTEM/R.HLP", crlf("{1}\nOne\n{2}\nTwo\n"));
  ASSERT_EQ(define_utility_help("\\ZEM\\SYSTEM\\R.HLP"), 0);
  ASSERT_EQ(num_help_entries, 2);

  // A pointer file with the help file's date and time is taken as it is
  // (a short tail ignored): one record, not a rescan.
  uint16_t d, t;
  ASSERT_EQ(dos::get_ftime("\\ZEM\\SYSTEM\\R.HLP", d, t), 0);
  // The length is given because the data holds zero bytes. It reads as topic 7 at offset 3 plus
  // three spare bytes, values a scan of R.HLP could not produce.
  write_host("ZEM/SYSTEM/R.PTR", std::string("\x07\x00\x03\x00\x00\x00\x01\x02\x03", 9));
  // Stamped after the write, since writing gives the file a new time.
  ASSERT_EQ(dos::set_ftime("\\ZEM\\SYSTEM\\R.PTR", d, t), 0);
  ASSERT_EQ(define_utility_help("\\ZEM\\SYSTEM\\R.HLP"), 0);
  ASSERT_EQ(num_help_entries, 1);
  EXPECT_EQ(help_table[0].number, 7);
  EXPECT_EQ(help_table[0].offset, 3u);

  // The help file changes: its new time makes the next binding rebuild.
  ASSERT_EQ(dos::set_ftime("\\ZEM\\SYSTEM\\R.HLP", d, uint16_t(t ^ 0x20)), 0);
  ASSERT_EQ(define_utility_help("\\ZEM\\SYSTEM\\R.HLP"), 0);
  EXPECT_EQ(num_help_entries, 2);
  EXPECT_NE(find_help_topic(2), nullptr);
  EXPECT_EQ(kit::screen_row(12).find("Initializing HELP"), std::string::npos);  // its box is gone
}

TEST_F(help, a_stale_pointer_file_that_cannot_be_replaced_is_not_used) {
  write_host("ZEM/SYSTEM/S.HLP", crlf("{1}\nOne\n"));
  ASSERT_EQ(define_utility_help("\\ZEM\\SYSTEM\\S.HLP"), 0);
  // The help file is edited; the pointer file's rewrite fails.
  write_host("ZEM/SYSTEM/S.HLP", crlf("Some words first\n{2}\nTwo\n{1}\nOne again\n"));
  uint16_t d, t;
  ASSERT_EQ(dos::get_ftime("\\ZEM\\SYSTEM\\S.HLP", d, t), 0);
  // Flipping one bit guarantees a different time whatever t was. Without it the edit could fall
  // into the same DOS time step as the first version, and the old pointer file would pass as
  // current.
  ASSERT_EQ(dos::set_ftime("\\ZEM\\SYSTEM\\S.HLP", d, uint16_t(t ^ 0x20)), 0);
  dos::fail_next(dos::fault::write, "\\ZEM\\SYSTEM\\S.PTR");
  // Binding still succeeds, because the table can come from the scan without the pointer file
  // being saved.
  ASSERT_EQ(define_utility_help("\\ZEM\\SYSTEM\\S.HLP"), 0);
  // Disarms the fault in case it was not used up, so it cannot hit later file calls.
  dos::clear_faults();
  EXPECT_EQ(ptr_records("ZEM/SYSTEM/S.PTR").size(), 1u);  // the old file stays
  ASSERT_EQ(num_help_entries, 2);
  // The old record puts topic 1 at offset 3, now inside "Some words first". The new marker ends at
  // 31, so only a fresh offset leads to "One again".
  const help_pointer_record* one = find_help_topic(1);
  ASSERT_NE(one, nullptr);
  std::vector<uint8_t> b;
  ASSERT_EQ(dos::read_file("\\ZEM\\SYSTEM\\S.HLP", b), 0);
  EXPECT_EQ(read_help_page(b, one->offset).lines, (std::vector<std::string>{"", "One again"}));
}

TEST_F(help, help_without_markers_has_an_empty_table) {
  write_host("ZEM/SYSTEM/E.HLP", crlf("no markers here\nat all\n"));
  // A help file without markers still binds; the failure shows up only when a topic is asked for.
  ASSERT_EQ(define_utility_help("\\ZEM\\SYSTEM\\E.HLP"), 0);
  EXPECT_EQ(num_help_entries, 0);
  kit::push_keys({'k'});
  EXPECT_EQ(display_help(5), 3);  // " Can't find help message. "
  EXPECT_FALSE(kit::key_waiting());
}

TEST_F(help, display_help_results) {
  paint_pattern();
  std::vector<kit::cell> before = kit::screen_image();
  // A failed binding returns 1, and display_help then answers 1 as well, after a box that takes
  // one key.
  EXPECT_EQ(define_utility_help("\\ZEM\\SYSTEM\\NONE.HLP"), 1);
  kit::push_keys({'k'});
  EXPECT_EQ(display_help(3), 1);  // no help file bound

  write_host("ZEM/SYSTEM/D.HLP", crlf("{3}\nThree\n"));
  ASSERT_EQ(define_utility_help("\\ZEM\\SYSTEM\\D.HLP"), 0);
  kit::push_keys({'k'});
  EXPECT_EQ(display_help(0), 3);
  kit::push_keys({'k'});
  EXPECT_EQ(display_help(4), 3);
  // Alt-H inside the help: " HELP system already entered. ", then the list again.
  kit::push_keys({key::ALT_H, 'k', key::PGDN, key::ESC});
  // The first k closes the nested-help box. PgDn finds no second page and changes nothing, and Esc
  // leaves.
  EXPECT_EQ(display_help(3), 0);
  EXPECT_FALSE(kit::key_waiting());
  // If this stayed set, the next call would be taken for help opened inside help.
  EXPECT_EQ(help_entered, 0);
  EXPECT_EQ(kit::screen_image(), before);

  // The help file disappears after binding: its box, never a crash.
  std::remove(host("ZEM/SYSTEM/D.HLP").c_str());
  kit::push_keys({'k'});
  // The table still knows topic 3, but the text is read when it is shown, so the result is the
  // same as with no file bound.
  EXPECT_EQ(display_help(3), 1);
  EXPECT_EQ(kit::screen_image(), before);
}

TEST(help_pages, pages_of_authored_topics) {
  struct page_case {
    const char* name;
    std::string file;
    std::vector<size_t> page_sizes;  // lines of each page, following has_next
  };
  // The empty rest of the {1} line is row 1 and the numbered lines are rows 2 to 14, which fills a
  // page exactly.
  const std::string fourteen = "{1}\n" + numbered_lines(2, 14);  // 14 lines with the marker's own
  const page_case cases[] = {
      {"exactly 14 lines before the next marker: one page", crlf(fourteen + "{2}\n"), {14}},
      {"exactly 14 lines at the end of the file", crlf(fourteen), {14}},
      {"15 lines: a second page of one", crlf(fourteen + " line 15\n{2}\n"), {14, 1}},
      {"a trailing Ctrl-Z ends the topic", crlf(fourteen) + "\x1a line after ctrl-z\r\n", {14}},
      {"a brace anywhere in a line ends the topic", crlf("{1}\n a\n b } c\n d\n"), {2}},
      {"LF-only file", "{1}\n" + numbered_lines(2, 20), {14, 6}},
  };
  for (const page_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> b = bytes(c.file);
    std::vector<help_pointer_record> marks = scan_help_markers(b);
    ASSERT_FALSE(marks.empty());
    size_t start = marks[0].offset;
    std::vector<size_t> sizes;
    // The bound keeps a next_start that fails to advance from looping forever; the sizes then
    // simply do not match.
    for (int guard = 0; guard < 10; ++guard) {
      help_page_text p = read_help_page(b, start);
      sizes.push_back(p.lines.size());
      for (const std::string& l : p.lines) EXPECT_EQ(l.find('\r'), std::string::npos);
      if (!p.has_next) break;
      start = p.next_start;
    }
    EXPECT_EQ(sizes, c.page_sizes);
  }
}

TEST(help_pages, long_lines_continue_on_the_next_row) {
  std::string eighty(80, 'x'), hundred(100, 'y');
  std::vector<uint8_t> b = bytes(crlf("{1}" + eighty + "\n" + hundred + "\nend\n"));
  // Offset 3 is just past "{1}". The 100 characters split into rows of 80 and 20, which makes four
  // rows with the first line and "end".
  help_page_text p = read_help_page(b, 3);
  ASSERT_EQ(p.lines.size(), 4u);
  EXPECT_EQ(p.lines[0], eighty);  // its line end belongs to it: no empty row
  EXPECT_EQ(p.lines[1], std::string(80, 'y'));
  EXPECT_EQ(p.lines[2], std::string(20, 'y'));
  EXPECT_EQ(p.lines[3], "end");
}

// Digits are gathered from anywhere between the braces, so x4y2 gives 42 and an empty pair gives
// 0. The third marker fills bytes 7 to 12, hence offset 13, and {9} behind the Ctrl-Z is not seen.
TEST(help_pages, markers_after_ctrl_z_and_odd_markers) {
  std::vector<help_pointer_record> m = scan_help_markers(bytes("{1}a{}b{x4y2}c\x1a{9}"));
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].number, 1);
  EXPECT_EQ(m[1].number, 0);
  EXPECT_EQ(m[2].number, 42);
  EXPECT_EQ(m[2].offset, 13u);
  // A marker cut by the end of the file ends there.
  m = scan_help_markers(bytes("{5"));
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].offset, 2u);
  EXPECT_TRUE(scan_help_markers({}).empty());
}

}  // namespace
