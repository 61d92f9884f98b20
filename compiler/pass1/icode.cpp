// The i-code array, slots and patching, step marks, the final rewrite and the
// .icd file.
#include "icode.h"

#include <cstdio>
#include <string>
#include <zem/bios.h>
#include <zem/dos.h>
#include <zem/endian.h>

#include "errors.h"
#include "lexer.h"
#include "symfile.h"
#include "symtab.h"

namespace {

// fatal_error throws for BUFFER, so callers rely on this not returning and have no exit of their
// own after it.
void overflow(const char* routine) { fatal_error(fatal::BUFFER, routine); }

void append(icode_state& ic, int32_t word, const char* routine) {
  if (ic.words.size() >= ic.capacity) overflow(routine);
  ic.words.push_back(word);
}

// Enters a line into the step buffer unless it is already the last entry;
// false when it was there.
bool enter_step(int line) {
  std::vector<uint16_t>& steps = fe().step_buffer;
  if (steps.empty()) steps.push_back(0);
  if (steps.back() == uint16_t(line)) return false;
  if (steps.size() >= STEP_BUFFER) overflow("record_step");
  steps.push_back(uint16_t(line));
  return true;
}

bool put(std::FILE* f, const std::vector<uint8_t>& bytes) {
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

}  // namespace

void init_i_code(icode_state& ic) {
  ic.sp = 0;
  ic.moved_count = 0;
  ic.words.clear();
  uint32_t block = bios::largest_free_block();
  if (block < 1000) fatal_error(fatal::ALLOCATION, "less than 1K");
  // The check above keeps this unsigned subtraction from wrapping. A block of 401000 gives 100000
  // words; only 65536 are reserved at once, and the array grows on demand up to capacity.
  ic.capacity = (block - 1000) / 4;
  ic.words.reserve(ic.capacity < 65536 ? ic.capacity : 65536);
}

void init_step_buffer() { fe().step_buffer.assign(1, 0); }

int icode_count(const icode_state& ic) { return int(ic.words.size()); }

void output__operand(icode_state& ic, int32_t word) { append(ic, word, "output__operand"); }

// The sign tells an operator from an operand: END_STMT is stored as -505.
void output_operator(icode_state& ic, int code) { append(ic, -code, "output_operator"); }

void push_i_code_stack(icode_state& ic, int32_t position) {
  if (ic.sp >= POSITION_STACK) overflow("push_i_code_stack");
  ic.positions[ic.sp++] = position;
}

int32_t pop_i_code_stack(icode_state& ic) {
  if (ic.sp <= 0) overflow("pop_i_code_stack");
  return ic.positions[--ic.sp];
}

void reserve_slot(icode_state& ic) {
  // The count before the append is the index of the new slot, so it must be pushed first.
  push_i_code_stack(ic, icode_count(ic));
  append(ic, UNSET_SLOT, "output__operand");
}

void patch(icode_state& ic, int32_t position, int32_t value) {
  // A position outside the array is ignored.
  if (position >= 0 && size_t(position) < ic.words.size()) ic.words[size_t(position)] = value;
}

int literal_index(int32_t value) {
  int i = install_integer_literal(std::to_string(value).c_str());
  set_id_value(i, value);
  return i;
}

void patch_with_literal(icode_state& ic, int32_t position, int32_t value) {
  patch(ic, position, literal_index(value));
}

void patch_with_literal_type3(icode_state& ic, int32_t position, int32_t value) {
  if (fe().sw.control_type == 3) patch_with_literal(ic, position, value);
}

void drop_trailing_end_stmt(icode_state& ic) {
  if (!ic.words.empty() && ic.words.back() == -op::END_STMT) ic.words.pop_back();
}

// With 10 words and from 7, words 7 to 9 go to the queue and 7 stay. from must not exceed the word
// count, or resize would add zero words. The queue holds one batch: a second move discards words
// not yet written back. Positions saved for moved words no longer fit once output_icq appends them
// elsewhere.
void move_icode_into_icq(icode_state& ic, int32_t from) {
  ic.moved_count = 0;
  for (size_t i = size_t(from); i < ic.words.size(); ++i) {
    if (ic.moved_count >= MOVED_QUEUE) overflow("move_icode_into_icq");
    ic.moved[ic.moved_count++] = ic.words[i];
  }
  ic.words.resize(size_t(from));
}

void output_icq(icode_state& ic) {
  for (int i = 0; i < ic.moved_count; ++i) append(ic, ic.moved[i], "output_icq");
  ic.moved_count = 0;
}

void step_mark(icode_state& ic, int line) {
  if (!fe().sw.debug) return;
  const std::vector<uint16_t>& steps = fe().step_buffer;
  if (!steps.empty() && steps.back() == uint16_t(line)) return;
  drop_trailing_end_stmt(ic);
  output__operand(ic, line);
  output_operator(ic, op::STEP);
  enter_step(line);
}

int32_t record_step(int line) {
  if (!fe().sw.debug) return 0;
  // The line is returned even if it was already entered. No STEP is written, but a step_mark for
  // the same line right afterwards then adds nothing.
  enter_step(line);
  return line;
}

// ---- final rewrite ------------------------------------------------------------

namespace {

// One call being scanned: the data-table index of its routine and the number, from 0, of its next
// argument.
struct open_call {
  int32_t routine;
  int counter;
};

// Is parameter k of the routine REAL (the argument is then converted)?
bool real_parameter(int32_t routine, int k) {
  if (routine < 0 || routine >= get_data_tbl_count()) return false;
  char kind = get_id_kind(routine);
  if (kind == 'D' || kind == 'N') {
    int record = find_bi_record(routine);
    return record >= 0 && lsym_param_type(record, k) == 'R';
  }
  if (kind == 'F' || kind == 'P') {
    // Parameters of these routines are consecutive data-table entries starting at the storage
    // offset: with offset 40, parameter 2 is entry 42.
    int p = get_id_storage_offset(routine) + k;
    return p < get_data_tbl_count() && get_id_data_type(p) == 'R';
  }
  return false;
}

}  // namespace

// Follows nested calls with a stack, so each argument is matched to a parameter of the innermost
// open routine. It must run once per array: a second pass would take the plain codes left from the
// REAL variants for arguments that need conversion, and would no longer count ARG_TO_REAL.
void resolve_i_code(icode_state& ic) {
  // The bottom entry is never popped, so back() is valid outside calls too; its routine -1 never
  // asks for a conversion.
  std::vector<open_call> calls{{-1, 0}};
  std::vector<int32_t>& w = ic.words;
  for (size_t i = 0; i < w.size(); ++i) {
    // UNSET_SLOT has to be skipped before the switch, because negating INT32_MIN overflows.
    if (w[i] >= 0 || w[i] == UNSET_SLOT) continue;
    open_call& c = calls.back();
    switch (-w[i]) {
      case op::ROUTINE_REF:
        // The word before the reference is the routine's index. The push may move the vector's
        // storage, so c must not be used after it.
        calls.push_back({i > 0 ? w[i - 1] : -1, 0});
        break;
      case op::ARG_REFERENCE_REAL:
        // The argument is REAL already, so it becomes the plain code without a look at the
        // parameter.
        w[i] = -op::ARG_REFERENCE;
        ++c.counter;
        break;
      case op::ARG_VALUE_REAL:
        w[i] = -op::ARG_VALUE;
        ++c.counter;
        break;
      case op::ARG_VALUE:
      case op::ARG_REFERENCE:
        if (real_parameter(c.routine, c.counter)) w[i] = -op::ARG_TO_REAL;
        ++c.counter;
        break;
      case op::ARG_NODE:
      case op::ARG_OBJECT:
      case op::ARG_PATH:
        // These are never converted but still take a parameter place, which keeps the numbers of
        // later arguments right.
        ++c.counter;
        break;
      case op::CALL_FUNCTION_END:
      case op::CALL_PROCEDURE:
      case op::CALL_USER_FUNCTION:
      case op::CALL_USER_PROCEDURE:
        if (calls.size() > 1) calls.pop_back();
        break;
      default:
        break;
    }
  }
}

// ---- the .icd file ------------------------------------------------------------

bool write_icd_header(std::FILE* f) {
  const front_switches& sw = fe().sw;
  std::vector<uint8_t> b;
  // Eight 32-bit fields make 32 bytes. Signed 16-bit switches are sign-extended, while the
  // revision number is zero-extended: -1 becomes 65535.
  zem::add_le32(b, uint32_t(int32_t(sw.control_type)));
  zem::add_le32(b, uint32_t(int32_t(sw.t_value)));
  zem::add_le32(b, sw.configured);
  zem::add_le32(b, uint32_t(int32_t(sw.axes)));
  zem::add_le32(b, sw.default_object);
  zem::add_le32(b, sw.r_value);
  zem::add_le32(b, sw.debug ? 1 : 0);
  zem::add_le32(b, uint32_t(uint16_t(sw.revision_number)));
  return put(f, b);
}

bool write_symbol_tables(std::FILE* f) {
  std::vector<uint8_t> b;
  int pool = get_name_pool_used();
  // Both parts carry their size in front: the pool its bytes, the table its entries.
  zem::add_le32(b, uint32_t(pool));
  const char* names = get_name_pool();
  b.insert(b.end(), names, names + pool);
  int count = get_data_tbl_count();
  zem::add_le32(b, uint32_t(count));
  for (int i = 0; i < count; ++i) {
    uint8_t rec[DATA_RECORD];
    encode_icd_symbol(symbol_entry(i), rec);
    b.insert(b.end(), rec, rec + DATA_RECORD);
  }
  return put(f, b);
}

bool write_i_code_body(std::FILE* f, const icode_state& ic) {
  std::vector<uint8_t> b;
  zem::add_le32(b, uint32_t(ic.words.size()));
  for (int32_t w : ic.words) zem::add_le32(b, uint32_t(w));
  return put(f, b);
}

void write_icode_file(icode_state& ic, const char* base) {
  std::string path = std::string(base) + ".icd";
  std::FILE* f = dos::fopen(path.c_str(), "wb");
  if (!f) fatal_error(fatal::ICODE_OPEN, base);
  bool ok = write_icd_header(f) && write_symbol_tables(f);
  if (ok) {
    resolve_i_code(ic);
    ok = write_i_code_body(f, ic);
  }
  // Buffered data may fail only when flushed or closed, so both results count. The close runs even
  // after a failure and before the file is removed.
  ok = ok && std::fflush(f) == 0 && !std::ferror(f);
  if (dos::fclose(f) != 0) ok = false;
  if (!ok) {
    // A short .icd must never reach pass 2.
    dos::remove(path.c_str());
    fatal_error(fatal::ICODE_OPEN, base);
  }
}

void remove_icode_file(const char* base) {
  std::string path = std::string(base) + ".icd";
  if (dos::exists(path.c_str())) dos::remove(path.c_str());
}
