// The .icd file of small programs, decoded and compared with the shapes of
// the i-code; forward calls, labels and FOR ids, write failures.
#include <zem/bios.h>

#include "icd_reader.h"
#include "kpx_fixture.h"

namespace {

// Each test works on the one icd member: build() fills it, and index_of() then turns a name into
// the record index that stands for that name in the word stream. Call build() first. Tests that
// only look at reported errors call compile() directly and never touch icd.
class icode : public kpx_test {
 public:
  icd_file icd;
  // Linear search that reads each name from the pool as a zero-terminated string at its record's
  // offset. The first match wins, and -1 means the name is absent. Operators in the words are
  // negative while entries appear as their index, so a result of 0 or more can be compared with a
  // word directly.
  int index_of(const char* name) {
    for (size_t i = 0; i < icd.records.size(); ++i)
      if (std::string(icd.pool.c_str() + icd.records[i].name_offset) == name) return int(i);
    return -1;
  }
  // Compiles, writes and decodes; checks every slot was filled and every
  // position was taken from the stack.
  void build(const std::string& text) {
    // The order matters: the stack and the slots say something only about a program that compiled
    // without reports, and decoding needs the file that write_icode_file has just put on disk. A
    // failing ASSERT leaves build() only, not the test that called it.
    compile(text);
    ASSERT_EQ(numbers(), std::vector<int>{});
    EXPECT_EQ(cstate->ic.sp, 0);
    write_icode_file(cstate->ic, "T");
    ASSERT_TRUE(decode_icd_file(read_file("WORK/T.ICD"), icd));
    for (int32_t w : icd.words) ASSERT_NE(w, UNSET_SLOT);
  }
  // Words with operands by name: "#I" an entry, "@n" a literal's value.
  std::vector<int32_t> w(std::initializer_list<const char*> names) {
    std::vector<int32_t> out;
    for (const char* s : names) {
      if (s[0] == '#') out.push_back(index_of(s + 1));
      else out.push_back(std::atoi(s) > 0 ? -std::atoi(s) : std::atoi(s));
    }
    return out;
  }
};

TEST_F(icode, ProgramFrameHeaderAndRecords) {
  state->sw.t_value = 2;
  // As a signed 16-bit value this is -2. Sign extension would put 0xFFFFFFFE in the header, so the
  // check for 0xFFFE below tells the two conversions apart.
  state->sw.revision_number = int16_t(0xFFFE);
  build("PROGRAM P\nVAR I : INTEGER\nBEGIN\n  I = 1\nEND P\n");
  EXPECT_EQ(icd.header[0], 1);
  EXPECT_EQ(icd.header[1], 2);
  EXPECT_EQ(icd.header[6], 0);
  EXPECT_EQ(uint32_t(icd.header[7]), 0xFFFEu);  // zero-extended
  int p = index_of("P");
  ASSERT_GE(p, 0);
  EXPECT_EQ(icd.records[size_t(p)].kind, 'O');
  // [P] PROGRAM slot PROGRAM_JUMP MAIN_BEGIN BODY 1 [I] ASSIGN END_STMT ...
  ASSERT_EQ(icd.words.size(), 13u);
  EXPECT_EQ(icd.words[0], p);
  EXPECT_EQ(icd.words[1], -533);
  // Positions count words from 0: the slot at index 2 holds 4, and words[4] is the -561 checked
  // below.
  EXPECT_EQ(icd.words[2], 4);  // the position of MAIN_BEGIN
  EXPECT_EQ(icd.words[3], -540);
  EXPECT_EQ(icd.words[4], -561);
  EXPECT_EQ(icd.words[5], -504);
  EXPECT_EQ(icd.words[7], index_of("I"));
  EXPECT_EQ(icd.words[8], -503);
  // The trailing END_STMT of the block is dropped before END.
  std::vector<int32_t> tail(icd.words.end() - 4, icd.words.end());
  // The tail covers words 9 to 12 of 13, directly after the assignment operator at 8, so a
  // statement end left in place would shift it and change the count.
  EXPECT_EQ(tail, (std::vector<int32_t>{p, -528, p, -534}));
}

TEST_F(icode, StructuredStatementsAndTheirPositions) {
  build("PROGRAM P\nVAR B : BOOLEAN\n I : INTEGER\nBEGIN\n"
        "  IF B THEN\n    I = 1\n  ELSE\n    I = 2\n  ENDIF\n"
        "  WHILE B DO\n    I = 3\n  ENDWHILE\n"
        "  REPEAT\n    I = 4\n  UNTIL B\n"
        "  FOR I = 1 TO 5 DO\n  ENDFOR\nEND P\n");
  const std::vector<int32_t>& x = icd.words;
  int b = index_of("B"), i = index_of("I");
  // The frame is the six words 0 to 5 seen in the previous test, so the first statement starts at
  // 6.
  size_t k = 6;  // after the frame
  // IF: [B] slot 539 505 ... slot 523 ... (the IF slot: after 523)
  ASSERT_EQ(x[k], b);
  ASSERT_EQ(x[k + 2], -539);
  size_t if_slot = k + 1, else_at = 0;
  // The first -523 belongs to the only IF in the program. The searches for the later statements
  // start where the previous one ended, so each finds its own operator.
  for (size_t j = k; j < x.size(); ++j)
    if (x[j] == -523) {
      else_at = j;
      break;
    }
  ASSERT_GT(else_at, 0u);
  // A false condition lands on the word after -523, the first of the ELSE part.
  EXPECT_EQ(size_t(x[if_slot]), else_at + 1);
  // The word before -523 is the jump over the ELSE part. Its target is the end of the IF, which is
  // also where the WHILE begins.
  size_t endif_at = size_t(x[else_at - 1]);
  // WHILE: 574 [B] slot 575 ... [start] 532, start right after 574.
  ASSERT_EQ(x[endif_at], -574);
  EXPECT_EQ(x[endif_at + 1], b);
  EXPECT_EQ(x[endif_at + 3], -575);
  size_t endwhile = 0;
  for (size_t j = endif_at; j < x.size(); ++j)
    if (x[j] == -532) {
      endwhile = j;
      break;
    }
  ASSERT_GT(endwhile, 0u);
  // The jump back goes to the condition, one word after -574, so B is evaluated again on every
  // round. The exit slot leads past -532.
  EXPECT_EQ(size_t(x[endwhile - 1]), endif_at + 1);
  EXPECT_EQ(size_t(x[endif_at + 2]), endwhile + 1);
  // REPEAT: 557 ... [B] [start] 565 505.
  ASSERT_EQ(x[endwhile + 1], -557);
  size_t until = 0;
  for (size_t j = endwhile; j < x.size(); ++j)
    if (x[j] == -565) {
      until = j;
      break;
    }
  ASSERT_GT(until, 0u);
  // REPEAT has its test at the bottom, so its jump back goes to the first word of the body, just
  // after -557.
  EXPECT_EQ(size_t(x[until - 1]), endwhile + 2);
  EXPECT_EQ(x[until + 1], -505);
  // FOR: 535 1 [I] 503 0 5 [I] slot 566 ... [start] 536; start is [I] before 566.
  size_t f = until + 2;
  ASSERT_EQ(x[f], -535);
  EXPECT_EQ(x[f + 2], i);
  EXPECT_EQ(x[f + 3], -503);
  EXPECT_EQ(x[f + 4], 0);  // no step number without -d
  EXPECT_EQ(x[f + 6], i);
  EXPECT_EQ(x[f + 8], -566);
  EXPECT_EQ(x[f + 10], -536);
  EXPECT_EQ(size_t(x[f + 9]), f + 6);
  EXPECT_EQ(size_t(x[f + 7]), f + 11);
}

TEST_F(icode, ForwardCallsAreRecordedAndCompared) {
  compile("PROGRAM P\nVAR I : INTEGER\n R : REAL\nBEGIN\n  S (I)\n  S (R)\nEND P\n"
          "ROUTINE S (X : INTEGER)\nBEGIN\nEND S\n");
  EXPECT_EQ(numbers(), std::vector<int>{57});
  reports.clear();
  // S is never declared here and its two calls differ in the number of arguments. That gives two
  // reports, in this order.
  compile("PROGRAM P\nVAR I : INTEGER\nBEGIN\n  S (I, I)\n  S (I)\nEND P\n");
  EXPECT_EQ(numbers(), (std::vector<int>{59, 61}));
}

TEST_F(icode, IntegerArgumentForARealParameterBecomesArgToReal) {
  build("PROGRAM P\nVAR I : INTEGER\n R : REAL\nROUTINE S (X : REAL; Y : REAL)\nBEGIN\nEND S\n"
        "BEGIN\n  S (I, R)\nEND P\n");
  int s = index_of("S");
  auto& x = icd.words;
  auto at = std::find(x.begin(), x.end(), -558);
  ASSERT_NE(at, x.end());
  // Seven words, from the routine's index before -558 to -517. The INTEGER argument is followed by
  // -510 and the REAL one by -511, so the conversion is chosen for each argument separately.
  std::vector<int32_t> call(at - 1, at + 6);
  EXPECT_EQ(call, (std::vector<int32_t>{s, -558, index_of("I"), -510, index_of("R"), -511, -517}));
}

// F returns a value and G does not. A single 75 shows that the RETURN seen in F does not count for
// G.
TEST_F(icode, SecondFunctionWithoutReturnIsReported) {
  compile("PROGRAM P\nROUTINE F : INTEGER\nBEGIN\n  RETURN (1)\nEND F\n"
          "ROUTINE G : INTEGER\nBEGIN\nEND G\nBEGIN\nEND P\n");
  EXPECT_EQ(numbers(), std::vector<int>{75});
}

TEST_F(icode, GotoIntoOrOutOfForIsReported) {
  const char* head = "PROGRAM P\nVAR I : INTEGER\nBEGIN\n";
  // Here L is already defined when the GOTO is met. In the next program it comes later, so the
  // same check has to work for a label that is still open.
  compile(std::string(head) + "L ::\n  FOR I = 1 TO 2 DO\n    GOTO L\n  ENDFOR\nEND P\n");
  EXPECT_EQ(numbers(), std::vector<int>{68});
  reports.clear();
  compile(std::string(head) + "  FOR I = 1 TO 2 DO\n    GOTO L\n  ENDFOR\nL ::\nEND P\n");
  EXPECT_EQ(numbers(), std::vector<int>{68});
  reports.clear();
  compile(std::string(head) + "  GOTO M\nEND P\n");
  EXPECT_EQ(numbers(), std::vector<int>{16});
}

TEST_F(icode, WriteOrCloseFailureRemovesTheFileWithFatal18) {
  // A close failure comes after the words were written, so even a file that looks complete must be
  // removed.
  for (dos::fault f : {dos::fault::write, dos::fault::close}) {
    compile("PROGRAM P\nBEGIN\nEND P\n");
    dos::fail_next(f, "C:\\WORK\\T.ICD");
    EXPECT_EQ(fatal_of([&] { write_icode_file(cstate->ic, "T"); }), fatal::ICODE_OPEN);
    EXPECT_FALSE(exists("WORK/T.ICD"));
    dos::clear_faults();
  }
}

TEST_F(icode, StaleIcodeFileIsRemoved) {
  write_file("WORK/T.ICD", "old");
  remove_icode_file("T");
  EXPECT_FALSE(exists("WORK/T.ICD"));
}

TEST_F(icode, CapacitiesEndWithFatal2AndTheirRoutine) {
  struct cap {
    std::string text;
    const char* routine;
  };
  auto fors = [](int n) {
    std::string s = "PROGRAM P\nVAR I : INTEGER\nBEGIN\n";
    for (int i = 0; i < n; ++i) s += "FOR I = 1 TO 2 DO\n";
    for (int i = 0; i < n; ++i) s += "ENDFOR\n";
    return s + "END P\n";
  };
  std::string names = "PROGRAM P\nVAR ";
  for (int i = 0; i < 33; ++i) names += (i ? ", V" : "V") + std::to_string(i);
  names += " : INTEGER\nBEGIN\nEND P\n";
  std::string labels = "PROGRAM P\nBEGIN\n";
  for (int i = 0; i < 32; ++i) labels += "GOTO L" + std::to_string(i) + "\n";
  labels += "END P\n";
  const cap caps[] = {{fors(16), "push_for_stack"}, {names, "load__var_q"}, {labels, "load_label_q"}};
  for (const cap& c : caps) {
    boxes.clear();
    EXPECT_EQ(fatal_of([&] { compile(c.text); }), fatal::BUFFER) << c.routine;
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find(c.routine), std::string::npos) << boxes.back();
  }
  // Sixteen nested loops fail above and fifteen pass, which pins the limit from both sides.
  EXPECT_EQ(fatal_of([&] { compile(fors(15)); }), 0);

  // The array's capacity comes from the largest free block.
  pc::set_config("LARGEST_FREE_BLOCK", "1040");  // 10 words
  boxes.clear();
  // One assignment already took 13 words in the first test, so two cannot fit in 10.
  EXPECT_EQ(fatal_of([&] { compile("PROGRAM P\nVAR I : INTEGER\nBEGIN\n I = 1\n I = 2\nEND P\n"); }), fatal::BUFFER);
  EXPECT_NE(boxes.back().find("output_"), std::string::npos);
  pc::set_config("LARGEST_FREE_BLOCK", "999");
  EXPECT_EQ(fatal_of([&] { compile("PROGRAM P\nBEGIN\nEND P\n"); }), fatal::ALLOCATION);
  pc::set_config("LARGEST_FREE_BLOCK", nullptr);
}

}  // namespace

// FOR ids are never reused, so they pass 255: id 257 has the low byte of the
// main program's level, and must still be told apart from it.
TEST_F(icode, GotoAcrossForIdsBeyond255IsReported) {
  std::string loops;
  // These loops follow one another instead of nesting, so they use up ids without reaching the
  // nesting limit. The FOR in each tail then gets id 257, and 257 - 256 = 1.
  for (int i = 0; i < 255; ++i) loops += "  FOR I = 1 TO 2 DO\n  ENDFOR\n";
  const std::string head = "PROGRAM P\nVAR I : INTEGER\nBEGIN\n" + loops;
  // The rows jump out of the loop forwards and backwards, then into it. The last stays inside one
  // loop and must give no report, so a check that rejects every GOTO fails too.
  struct row {
    const char* tail;
    std::vector<int> want;
  } rows[] = {
      {"  FOR I = 1 TO 2 DO\n    GOTO L\n  ENDFOR\nL ::\nEND P\n", {68}},
      {"L ::\n  FOR I = 1 TO 2 DO\n    GOTO L\n  ENDFOR\nEND P\n", {68}},
      {"  GOTO L\n  FOR I = 1 TO 2 DO\nL ::\n  ENDFOR\nEND P\n", {68}},
      {"  FOR I = 1 TO 2 DO\nL ::\n    GOTO L\n  ENDFOR\nEND P\n", {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.tail);
    reports.clear();
    compile(head + r.tail);
    EXPECT_EQ(numbers(), r.want);
  }
}
