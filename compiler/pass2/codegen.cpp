// Module codegen: the forward walk over the i-code, operator dispatch, labels
// and back-patching of branches and jump targets.
#include "codegen.h"

#include <algorithm>

// The index is the operator code less its base, so 523 uses entry 23 here and 636 uses entry 36 of
// mbld_table. An entry without a handler makes dispatch_operator stop with fatal 38.
lbld_entry lbld_table[77];
mbld_entry mbld_table[37];

namespace {

operand stack[OPERAND_STACK_SIZE];
// Index of the topmost entry. stack[0] is a sentinel, so the stack is empty at 0 and operands
// start at 1.
int top = 0;
size_t walk = 0;              // next i-code word to read
int32_t operator_index = -1;  // i-code index of the current operator word
int op_code = 0;
bool expression_operator = false;
int result = 0;

label_entry label_table[LABEL_TABLE_SIZE];
int labels = 0;
reference_entry reference_table[REFERENCE_TABLE_SIZE];
int references = 0;

void push_entry(operand x) {
  if (top + 1 >= OPERAND_STACK_SIZE) pass2_fatal(39);
  stack[++top] = x;
}

}  // namespace

int label_count() { return labels; }
int reference_count() { return references; }
int operand_depth() { return top; }

void append_label(int32_t icode_index) {
  if (labels >= LABEL_TABLE_SIZE) pass2_fatal(40);
  label_table[labels++] = {icode_index, int32_t(p2.code_count)};
}

// Targets of 'B' symbols are marked before the walk, because a jump back to one is recorded only
// after next_operator has passed it, too late to note its code address.
void init_codegen() {
  labels = 0;
  references = 0;
  top = 0;
  stack[0] = operand{-1, false};
  walk = 0;
  result = 0;
  reset_statement_state();
  reset_registers(2);
  for (const icd_symbol_record& s : p2.symbols)
    if (s.kind == 'B') {
      int32_t p = s.value_long();
      for (size_t i = p < 0 ? p2.icode.size() : size_t(p); i < p2.icode.size(); ++i)
        if (p2.icode[i] < 0) {
          // The test keeps two symbols with one position from marking it twice: -523 becomes
          // -10523 and stays so.
          if (p2.icode[i] >= -LABEL_MARK) p2.icode[i] -= LABEL_MARK;
          break;
        }
    }
}

// Pushes words until one is an operator, which is pushed too and so lies on top of its operands. A
// marked operator gets its label here, before its handler emits code.
int next_operator() {
  if (top < 0) pass2_fatal(39);
  while (walk < p2.icode.size()) {
    int32_t w = p2.icode[walk];
    operator_index = int32_t(walk);
    ++walk;
    if (w < -LABEL_MARK) {
      w += LABEL_MARK;
      append_label(operator_index);
    }
    push_entry(operand{w, false});
    if (w < 0) {
      int code = -w;
      if (code >= 601 && code <= 636) {
        expression_operator = true;
        op_code = code;
      } else if (code >= 501 && code <= 576) {
        expression_operator = false;
        op_code = code;
      } else {
        pass2_fatal(38);
      }
      return code;
    }
  }
  return -1;
}

// With top 5 and a count of 2, the operands are entries 3 and 4 and the operator is 5. A result
// replaces entry 3; without one, top falls to 2.
void dispatch_operator() {
  operator_handler handler;
  int n;
  if (expression_operator) {
    handler = mbld_table[op_code - 600].handler;
    n = mbld_table[op_code - 600].count;
  } else {
    handler = lbld_table[op_code - 500].handler;
    n = lbld_table[op_code - 500].count;
  }
  if (!handler) pass2_fatal(38);
  if (n > top - 1) pass2_fatal(39);
  result = 0;
  handler(&stack[top - n]);
  // Operand temporaries are released here, so handlers release just those they create. One handed
  // back as the result must survive.
  for (int i = top - 1; i >= top - n; --i)
    if (stack[i].temp && stack[i].word != result) release_tmpid(stack[i].word);
  unpin_registers();
  top -= n;
  if (result >= FIRST_TMPID) {
    stack[top] = temp_operand(result);
  } else {
    --top;
  }
  result = 0;
}

void set_result(int tmpid) { result = tmpid; }
int current_operator() { return op_code; }
int32_t current_icode_index() { return operator_index; }

operand operand_below(const operand* ops) {
  if (ops - 1 < &stack[1]) pass2_fatal(39);
  return ops[-1];
}

int32_t record_reference(int32_t position, int word_offset, bool absolute) {
  if (position < 0) pass2_fatal(12);
  size_t i = size_t(position);
  while (i < p2.icode.size() && p2.icode[i] >= 0) ++i;
  if (i >= p2.icode.size()) pass2_fatal(12);
  if (p2.icode[i] >= -LABEL_MARK) p2.icode[i] -= LABEL_MARK;
  if (word_offset >= 0) {
    if (references >= REFERENCE_TABLE_SIZE - 1) pass2_fatal(40);
    reference_table[references++] = {int32_t(p2.code_count) + word_offset, absolute ? 1 : 0,
                                     int32_t(i)};
  }
  return int32_t(i);
}

// The binary search needs ascending i-code indexes, which holds because labels are appended as the
// walk moves forward.
int32_t find_label(int32_t icode_index) {
  const label_entry* first = label_table;
  const label_entry* end = label_table + labels;
  const label_entry* it = std::lower_bound(
      first, end, icode_index,
      [](const label_entry& l, int32_t v) { return l.icode_index < v; });
  if (it == end || it->icode_index != icode_index) pass2_fatal(12);
  return it->code_index * 2;
}

void backpatch_labels() {
  for (int k = 0; k < references; ++k) {
    const reference_entry& r = reference_table[k];
    int32_t t = find_label(r.icode_index);
    if (r.absolute) {
      p2.code[r.code_index] = uint16_t(uint32_t(t) >> 16);
      p2.code[r.code_index + 1] = uint16_t(t);
    } else {
      // A branch counts from its displacement word: with that at word 11 and the target at word
      // 20, d is 40 - 22 = 18.
      int32_t d = t - 2 * r.code_index;
      if (d < -32768 || d > 32767) pass2_fatal(12);
      p2.code[r.code_index] = uint16_t(d);
    }
  }
}

// Labels and references are not cleared here, so init_codegen must run first. Patching waits for
// the end because forward targets have no address earlier.
void generate_code() {
  top = 0;
  stack[0] = operand{-1, false};
  walk = 0;
  while (next_operator() != -1) dispatch_operator();
  backpatch_labels();
}
