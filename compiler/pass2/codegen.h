// Modules codegen, lbld and mbld: the operator walk, labels and the handlers.
#pragma once
#include <cstdint>

#include "mach.h"

constexpr int OPERAND_STACK_SIZE = 286;
constexpr int LABEL_TABLE_SIZE = 200;
constexpr int REFERENCE_TABLE_SIZE = 200;
constexpr int32_t LABEL_MARK = 10000;

// A handler gets a pointer to its deepest operand (op1); the others follow.
using operator_handler = void (*)(const operand* ops);
struct lbld_entry {
  int16_t count = 0;
  operator_handler handler = nullptr;
};
struct mbld_entry {
  operator_handler handler = nullptr;
  int16_t count = 0;
};
extern lbld_entry lbld_table[77];   // indexed by code - 500
extern mbld_entry mbld_table[37];   // indexed by code - 600

struct label_entry {
  int32_t icode_index;
  int32_t code_index;
};
// The target's i-code index stays here until patching: it may not fit a code word.
struct reference_entry {
  int32_t code_index;
  int32_t absolute;
  int32_t icode_index;
};

// ---- codegen ------------------------------------------------------------------------------
int next_operator();        // -1 at the end
void dispatch_operator();
int32_t find_label(int32_t icode_index);
void backpatch_labels();
// Marks the first operator at or after position and, with word_offset >= 0,
// records the code word (current count + offset) to patch with its address.
int32_t record_reference(int32_t position, int word_offset, bool absolute);
void append_label(int32_t icode_index);
void set_result(int tmpid);
int current_operator();
int32_t current_icode_index();   // index of the current operator's word
operand operand_below(const operand* ops);   // the stack entry under op1
int label_count();
int reference_count();
int operand_depth();

// ---- lbld ---------------------------------------------------------------------------------
void reset_statement_state();
bool call_context_open();
// MOVEA.L #target,A0; MOVEQ #0,D0; RTS, the target back-patched.
void emit_jump_via_executive(int32_t position);
int axes_of_last_object();

// ---- mbld ---------------------------------------------------------------------------------
void and_handler(const operand* ops);
void or_handler(const operand* ops);
void not_handler(const operand* ops);
