/*
 * Checks the streams that dos::fopen hands out and the whole-file calls beside them: line-end
 * translation, offsets, exclusive creation, faults on request and replacement with a backup. Raw
 * bytes are planted with put and read through the dos functions, or written through them and
 * compared with get, which translates nothing. The streams work with the ordinary C calls, and the
 * result of dos::fclose tells whether the data was written.
 */
#include <cstring>

#include "temp_pc.h"

namespace {

using streams = temp_pc;

TEST_F(streams, text_mode_reads_drop_cr_before_lf_and_stop_at_ctrl_z) {
  // Only the CR directly before an LF goes, so the row with three CRs keeps two. Ctrl-Z ends the
  // text and is not returned itself. In the last row 4095 characters and the CR fill 4096 bytes,
  // which leaves the LF to the next block.
  struct {
    std::string raw, text;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\nb\n", "a\nb\n"},
      {"a\r\nb\x1a" "after", "a\nb"},
      {"\x1a", ""},
      {"a\rb\r\r\n", "a\rb\r\n"},
      {"end\r", "end\r"},
      {std::string(4095, 'x') + "\r\n" + "y", std::string(4095, 'x') + "\ny"},  // CR ends a read block
  };
  for (auto& c : cases) {
    put("C/T.TXT", c.raw);
    std::string text;
    ASSERT_EQ(dos::read_text_file("T.TXT", text), 0);
    EXPECT_EQ(text, c.text) << c.raw.substr(0, 20);
    std::vector<uint8_t> bytes;
    // The binary read must return every raw byte, including Ctrl-Z and what follows it.
    ASSERT_EQ(dos::read_file("T.TXT", bytes), 0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.raw);
  }
  std::string none;
  EXPECT_EQ(dos::read_text_file("MISSING.TXT", none), -1);
}

TEST_F(streams, text_offsets_are_raw_file_offsets) {
  put("C/H.HLP", "{1}ab\r\ncd\r\n{2}ef\r\n");
  FILE* f = dos::fopen("H.HLP", "r");
  ASSERT_NE(f, nullptr);
  char line[32];
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "{1}ab\n");
  // The line is five characters plus CR LF, 7 bytes in the file, although fgets returned only six
  // characters.
  EXPECT_EQ(std::ftell(f), 7);
  // The two lines take 7 + 4 = 11 bytes and {2} three more, so 14 is where ef begins.
  ASSERT_EQ(std::fseek(f, 14, SEEK_SET), 0);
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "ef\n");
  EXPECT_EQ(std::ftell(f), 18);
  EXPECT_EQ(std::fgetc(f), EOF);
  std::fclose(f);
}

TEST_F(streams, text_mode_writes_cr_lf_binary_writes_bytes) {
  FILE* f = dos::fopen("T.TXT", "w");
  ASSERT_NE(f, nullptr);
  std::fputs("one\ntwo\n", f);
  std::fprintf(f, "%d\n", 3);
  // The offset counts the CRs written to the file: 5 + 5 + 3 = 13.
  EXPECT_EQ(std::ftell(f), 13);
  EXPECT_EQ(dos::fclose(f), 0);
  EXPECT_EQ(get("C/T.TXT"), "one\r\ntwo\r\n3\r\n");
  f = dos::fopen("T.TXT", "ab");
  ASSERT_NE(f, nullptr);
  std::fputs("\n\x1a", f);
  EXPECT_EQ(dos::fclose(f), 0);
  EXPECT_EQ(get("C/T.TXT"), "one\r\ntwo\r\n3\r\n\n\x1a");
  // Read and write on one stream.
  f = dos::fopen("T.TXT", "r+b");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'o');
  // C demands a positioning call between reading and writing on one stream, and a seek by zero is
  // enough. The N then replaces the second byte.
  ASSERT_EQ(std::fseek(f, 0, SEEK_CUR), 0);
  std::fputc('N', f);
  ASSERT_EQ(std::fseek(f, 0, SEEK_SET), 0);
  char buf[4] = {};
  EXPECT_EQ(std::fread(buf, 1, 3, f), 3u);
  EXPECT_STREQ(buf, "oNe");
  EXPECT_EQ(dos::fclose(f), 0);
  EXPECT_EQ(dos::fopen("NOSUCH.TXT", "r"), nullptr);
  std::filesystem::create_directories(root + "/C/DIR");
  // On Linux the C library opens a folder for reading and fails only at the first read, so the
  // refusal has to come earlier.
  EXPECT_EQ(dos::fopen("DIR", "r"), nullptr);
  ASSERT_EQ(::mkfifo((root + "/C/PIPE").c_str(), 0600), 0);
  EXPECT_EQ(dos::fopen("PIPE", "r"), nullptr);  // at once, without waiting for a writer
}

TEST_F(streams, exclusive_create_never_touches_what_is_there) {
  put("C/OLD.DAT", "keep");
  ::chmod((root + "/C/OLD.DAT").c_str(), 0200);
  ASSERT_EQ(::mkfifo((root + "/C/PIPE.DAT").c_str(), 0600), 0);
  // The link points at nothing, so a check that follows it would call the name free, and creating
  // through it would make NOWHERE.
  ASSERT_EQ(::symlink((root + "/C/NOWHERE").c_str(), (root + "/C/LINK.DAT").c_str()), 0);
  std::filesystem::create_directories(root + "/C/DIR.DAT");
  for (const char* name : {"OLD.DAT", "old.dat", "PIPE.DAT", "LINK.DAT", "DIR.DAT"})
    EXPECT_EQ(dos::fopen(name, "wbx"), nullptr) << name;
  ::chmod((root + "/C/OLD.DAT").c_str(), 0644);
  EXPECT_EQ(get("C/OLD.DAT"), "keep");
  EXPECT_FALSE(std::filesystem::exists(root + "/C/NOWHERE"));
  FILE* f = dos::fopen("NEW.DAT", "wbx");
  ASSERT_NE(f, nullptr);
  std::fputs("new", f);
  EXPECT_EQ(dos::fclose(f), 0);
  EXPECT_EQ(get("C/NEW.DAT"), "new");
}

TEST_F(streams, injected_write_and_close_failures_reach_the_close) {
  put("C/F.DAT", "");
  // The fault is set before the open and finds its file without a drive letter and in another
  // case.
  dos::fail_next(dos::fault::write, "\\F.DAT");
  FILE* f = dos::fopen("f.dat", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("lost", f);
  // The fputs result is not checked because a buffered write can seem to succeed; the close must
  // report the loss.
  EXPECT_EQ(dos::fclose(f), EOF);
  f = dos::fopen("F.DAT", "wb");  // used up
  std::fputs("kept", f);
  EXPECT_EQ(dos::fclose(f), 0);
  dos::fail_next(dos::fault::close, "C:\\F.DAT");
  f = dos::fopen("F.DAT", "w");
  std::fputs("x", f);
  EXPECT_EQ(dos::fclose(f), EOF);
  // From the configuration: every write of that file fails, for any program.
  config("FAIL_WRITE=C:\\OTHER.DAT;C:\\F.DAT\n");
  f = dos::fopen("F.DAT", "w");
  EXPECT_EQ(std::fputs("x\n", f), EOF);
  EXPECT_EQ(dos::fclose(f), EOF);
  f = dos::fopen("G.DAT", "w");
  std::fputs("x", f);
  EXPECT_EQ(dos::fclose(f), 0);
}

TEST_F(streams, replace_file_writes_whole_files_and_keeps_backups) {
  ASSERT_EQ(dos::replace_text_file("\\CFG.TXT", "a\nb\n"), 0);
  EXPECT_EQ(get("C/CFG.TXT"), "a\r\nb\r\n");
  put("C/ZEM/p.vor", "version 1");
  // The target keeps its existing spelling p.vor, while the backup is a new name and appears in
  // upper case.
  ASSERT_EQ(dos::replace_file("\\ZEM\\P.VOR", {'v', '2'}, "\\ZEM\\P.BAK"), 0);
  EXPECT_EQ(get("C/ZEM/p.vor"), "v2");
  EXPECT_EQ(get("C/ZEM/P.BAK"), "version 1");
  ASSERT_EQ(dos::replace_file("\\ZEM\\P.VOR", {'v', '3'}, "\\ZEM\\P.BAK"), 0);
  EXPECT_EQ(get("C/ZEM/p.vor"), "v3");
  EXPECT_EQ(get("C/ZEM/P.BAK"), "v2");
  // The empty braces give the end iterator. Two entries, target and backup, mean that no working
  // file stayed behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root + "/C/ZEM"), {}), 2);
  EXPECT_EQ(dos::replace_file("\\NODIR\\X.DAT", {'x'}), -1);
}

TEST_F(streams, a_failed_save_leaves_target_and_backup_byte_identical) {
  // The explicit length of 7 carries the embedded NUL and the Ctrl-Z; without it the string would
  // stop after 5 characters.
  const std::string old_target = std::string("old\r\n\0\x1a", 7), old_backup = "older";
  for (dos::fault what : {dos::fault::write, dos::fault::close, dos::fault::rename}) {
    for (bool with_backup : {false, true}) {
      // Both files are written afresh each round, so one round's damage cannot hide in the next.
      put("C/P/T.DAT", old_target);
      put("C/P/T.BAK", old_backup);
      dos::fail_next(what, "\\P\\T.DAT");
      EXPECT_EQ(dos::replace_file("\\P\\T.DAT", {'n', 'e', 'w'}, with_backup ? "\\P\\T.BAK" : nullptr), -1);
      EXPECT_EQ(get("C/P/T.DAT"), old_target);
      EXPECT_EQ(get("C/P/T.BAK"), old_backup);
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root + "/C/P"), {}), 2);  // no temporary left
      // A fault that was not used up must not reach the next round.
      dos::clear_faults();
    }
  }
  // The hook from the configuration reaches the save as well.
  config("FAIL_WRITE=C:\\P\\T.DAT\n");
  EXPECT_EQ(dos::replace_file("\\P\\T.DAT", {'n'}), -1);
  EXPECT_EQ(get("C/P/T.DAT"), old_target);
}

}  // namespace
