// I-code: the array of postfix words, reserved slots and back-patching, the
// step buffer, the final rewrite of call arguments and the .icd file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// Operators (written negated).
namespace op {
constexpr int COND_AND = 501, ASSIGN_ARRAY = 502, ASSIGN = 503, BODY = 504, END_STMT = 505,
              ARG_VALUE = 507, CALL_FUNCTION_END = 508, CALL_PROCEDURE = 509, ARG_TO_REAL = 510,
              ARG_REFERENCE = 511, PORT_TEST = 512, PATH_NODE_READ = 513, ROUTINE_ASSIGN = 514,
              PATH_NODE_WRITE = 515, CALL_USER_FUNCTION = 516, CALL_USER_PROCEDURE = 517,
              DEFAULT_OBJECT = 518, COMOVE_BEGIN = 519, ARG_VALUE_REAL = 520, ARG_REFERENCE_REAL = 521,
              DOWNTO = 522, ELSE = 523, ENDCOMOVE = 524, ENDCONDITION = 525, ENDMOVE = 526,
              MOVE_END = 527, END = 528, ENDWHEN_CLAUSE = 529, ENDWHEN = 530, UNTIL_END = 531,
              ENDWHILE = 532, PROGRAM = 533, END_MODULE = 534, FOR_COUNTER = 535, ENDFOR = 536,
              RETURN_VALUE = 537, GOTO = 538, IF_THEN = 539, PROGRAM_JUMP = 540, PATH_ALONG = 541,
              PATH_ALONG_NODE = 542, PATH_ALONG_RANGE = 543, MOVE_TO = 544, MOVE_TO_CENTER = 545,
              MOVE_TO_VIA = 546, MOVE_BY = 547, MOVE_AT_SPEED = 548, ARG_NODE = 549, COND_NOT = 550,
              MOVE_NOWAIT = 551, ARG_OBJECT = 552, COND_OR = 553, ARG_PATH = 554, ASSIGN_POSITION = 555,
              RETURN = 556, REPEAT = 557, ROUTINE_REF = 558, CONDITION_BEGIN = 559, HANDLER_BEGIN = 560,
              MAIN_BEGIN = 561, ROUTINE = 562, WHEN_CLAUSE_BEGIN = 563, STEP = 564, UNTIL = 565,
              TO = 566, UNTIL_CLAUSE = 567, WAIT_FOR_BEGIN = 568, WAIT_FOR = 569, MOVE_WAIT = 570,
              WHEN_DO = 571, WHEN_INPUT = 572, WHEN_OUTPUT = 573, WHILE = 574, WHILE_DO = 575,
              WITH_ASSIGN = 576;
constexpr int ADD_INT = 601, ADD_REAL = 602, AND_BOOL = 603, AND_INT = 604, DIV = 605, DIVIDE = 606,
              EQ_BOOL = 607, EQ_REAL = 608, EQ_INT = 609, GT_BOOL = 610, GT_REAL = 611, GT_INT = 612,
              GE_BOOL = 613, GE_REAL = 614, GE_INT = 615, INDEX = 616, LT_BOOL = 617, LT_REAL = 618,
              LT_INT = 619, LE_BOOL = 620, LE_REAL = 621, LE_INT = 622, MOD = 623, MUL_INT = 624,
              MUL_REAL = 625, NE_BOOL = 626, NE_REAL = 627, NE_INT = 628, NOT_BOOL = 629, NOT_INT = 630,
              OR_BOOL = 631, OR_INT = 632, SUB_INT = 633, SUB_REAL = 634, NEGATE = 635, PLUS = 636;
}  // namespace op

// The value of a slot not yet filled (never a valid word).
constexpr int32_t UNSET_SLOT = INT32_MIN;
constexpr int POSITION_STACK = 512, MOVED_QUEUE = 64, STEP_BUFFER = 4096;

struct icode_state {
  std::vector<int32_t> words;
  size_t capacity = 0;         // (largest free block - 1000) / 4 words
  int32_t positions[POSITION_STACK] = {};
  int sp = 0;
  int32_t moved[MOVED_QUEUE] = {};
  int moved_count = 0;
};

// Allocates the array from the emulated largest free block (fatal 14 below 1K).
void init_i_code(icode_state& ic);
void init_step_buffer();
int icode_count(const icode_state& ic);
void output__operand(icode_state& ic, int32_t word);
void output_operator(icode_state& ic, int code);
void push_i_code_stack(icode_state& ic, int32_t position);
int32_t pop_i_code_stack(icode_state& ic);
// Appends an unset word and pushes its position.
void reserve_slot(icode_state& ic);
void patch(icode_state& ic, int32_t position, int32_t value);
// Stores the index of the INTEGER literal of value; the variant only on control type 3.
void patch_with_literal(icode_state& ic, int32_t position, int32_t value);
void patch_with_literal_type3(icode_state& ic, int32_t position, int32_t value);
// Removes a trailing END_STMT (before a STEP mark and at the end of a block).
void drop_trailing_end_stmt(icode_state& ic);
// The index of the INTEGER literal of a value (made up by the actions).
int literal_index(int32_t value);
// Moves the words from position on into the moved-code queue / writes them back.
void move_icode_into_icq(icode_state& ic, int32_t from);
void output_icq(icode_state& ic);
// A step mark for the given source line (-d only); entered in the step buffer.
void step_mark(icode_state& ic, int line);
// The FOR's step number operand: with -d the line, entered like a step mark.
int32_t record_step(int line);

// The four steps of the .icd file, in this order.
bool write_icd_header(std::FILE* f);
bool write_symbol_tables(std::FILE* f);
void resolve_i_code(icode_state& ic);
bool write_i_code_body(std::FILE* f, const icode_state& ic);
// Writes <base>.icd; every write and the close are checked: on a failure the
// partial file is removed and fatal 18 ends the run.
void write_icode_file(icode_state& ic, const char* base);
// Removes a stale <base>.icd before the compilation starts.
void remove_icode_file(const char* base);
