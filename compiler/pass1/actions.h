// The rule actions of the KPX grammar and the compile state they share.
//
// Everything a parse changes lives in one compile_state record (with the
// front end's front_state), reset at the start of each parse, so that the
// checker can run the same tables, driver and actions again.
#pragma once
#include <cstdint>
#include <vector>

#include "front.h"
#include "icode.h"
#include "parse_driver.h"

constexpr int NAME_QUEUE = 32, LABEL_QUEUE = 31, FOR_STACK = 16, ROUTINE_QUEUE = 255, CALL_ARGS = 15,
              CALL_CONTEXTS = 31;

// A routine called before its definition, as the first call passed it.
struct routine_call_record {
  int16_t routine;
  int count;
  char types[CALL_ARGS];
};

// One open call.
struct call_context {
  int16_t routine;
  int arg;                     // number of the current argument (1-based)
  bool procedure;              // a statement, not an expression
  int16_t slot;                // class 'V': position of the routine slot
  int16_t object_slot;         // class 'F': the two reserved object slots
  bool object_filled;
  bool default_object;         // call class 'D': the -f object went first
  char types[CALL_ARGS];
  char passing[CALL_ARGS];
};

// MOVE flags (compile_state::move_flags): 1 CW, 2 CCW, 4 FULL, 8 CBC_DISABLE, 0x10 NOWAIT, 0x20 TO, 0x40 BY,
// 0x80 AT SPEED, 0x100 object-specific move (MOVE AXISn ...), 0x200 VIA,
// 0x400 CENTER, 0x800 ALONG, 0x1000 a WITH item named an object, 0x2000 the
// WITH clause's object applies.
namespace move_flag {
constexpr uint16_t CW = 0x1, CCW = 0x2, FULL = 0x4, CBC_DISABLE = 0x8, NOWAIT = 0x10, TO = 0x20, BY = 0x40,
                   AT_SPEED = 0x80, OBJECT = 0x100, VIA = 0x200, CENTER = 0x400, ALONG = 0x800,
                   WITH_OBJECT = 0x1000, WITH_APPLIES = 0x2000;
}
constexpr int MAX_WHEN_HANDLERS = 30;

// State of the motion statements and condition handlers. Slots are i-code
// positions (-1: none reserved).
struct motion_state {
  uint32_t object = 0;         // the move's object: -f, the object after MOVE, or
                               // (from the qualifiers on) the WITH clause's object
  uint32_t with_object = 0;    // the object of the WITH clause's first item
  bool with_seen = false;      // a WITH item was compiled
  bool with_nonscalar = false; // a POSITION WITH item took a non-scalar value
  int16_t with_sysvar = -1;    // the system variable of the WITH item being compiled
  int32_t setup_slot = -1;     // the object argument of SETUP$PMB (control type 3)
  bool setup_filled = false;
  int32_t cw_slot = -1, full_slot = -1;
  // Local part.
  bool local_part = false;     // a "," opened a local part
  bool first_handler_pending = false;
  bool local_handler = false;  // from the first local handler to the end of the MOVE
  int32_t handler_slot = -1;   // HANDLER_BEGIN
  int when_count = 0;          // WHEN handlers of the MOVE with CBC_DISABLE
  int32_t clause_slot = -1;    // WHEN_DO or UNTIL_CLAUSE of the open handler
  int32_t when_begin_slot = -1;  // WHEN_CLAUSE_BEGIN
  // COMOVE.
  bool in_comove = false;
  uint32_t comove_union = 0;
  int comove_moves = 0;
  int32_t comove_slot = -1;
  // Port WHEN, CONDITION[n], WAIT FOR.
  int16_t when_port = -1;
  int32_t port_when_slot = -1;
  int32_t condition_slot = -1;
  int32_t wait_start = -1;
  // The condition being compiled.
  int16_t cond_port = -1;      // an indexed port waiting for its transition
  char cond_left = 0;          // type of the left operand
  bool cond_in_compare = false;
  bool cond_reported = false;  // the operand was already reported
};

struct compile_state {
  parser_state parser;
  icode_state ic;

  int16_t program = -1;        // the program's entry
  int16_t assign_target = -1;  // the target of the assignment being compiled
  int16_t current_routine = 0; // 0 in the main program
  int16_t heading_routine = -1;  // the routine whose heading is being read
  int param_count = 0;
  bool return_type_flag = false;
  char return_type = 0;
  bool value_returned = false;
  bool main_body = false;
  bool in_routine = false;     // from a routine's name to its END
  bool called_as_procedure = false;  // the heading's routine was called before
  int32_t program_jump_slot = -1;

  std::vector<int16_t> name_q;
  char const_sign = 0;
  int16_t const_value = -1;

  std::vector<int16_t> label_q;
  int for_stack[FOR_STACK] = {};
  int for_sp = 0;
  int next_for_id = 1;
  std::vector<uint16_t> label_for_ids;  // FOR ids of labels, 16 bits (DATA_TABLE)
  std::vector<int> for_lines;            // the FOR line per open FOR
  std::vector<int16_t> for_counters;     // the counter per open FOR

  std::vector<routine_call_record> rout_q;
  call_context calls[CALL_CONTEXTS] = {};
  int call_depth = 0;

  // Passing letter of the last operand: 'V', 'R', 'O', 'P'.
  char passing = 'V';
  bool in_handler = false;
  motion_state move;

  // The value or position being compiled: its first word (a POS wrap moves
  // the words from here on), and whether it is the target of a MOVE.
  int32_t value_start = 0;
  bool in_move_target = false;
  // An indexed assignment target: its words from target_start are held in
  // the moved-code queue while the value is compiled.
  int target_mode = 0;         // target_plain, target_element, ...
  int32_t target_start = 0;
  char target_type = 0;        // the type the value must fit
  // UNINIT ( seen, its argument not yet: the next index is the argument's.
  bool uninit_open = false;
  // MOVE flags, kept by the motion actions; the position checks read
  // move_object and move_via / move_center.
  uint16_t move_flags = 0;
};

constexpr int target_plain = 0, target_element = 1, target_path_node = 2, target_routine = 3;
constexpr uint16_t move_object = move_flag::OBJECT, move_via = move_flag::VIA, move_center = move_flag::CENTER;

// The current compile state (pass 1 has one; the checker sets its own).
compile_state& cs();
void set_compile_state(compile_state* state);

// Resets the compile state for a new parse.
void init_compile_state(compile_state& S);
void init_for_stack(compile_state& S);
void init_rout_q(compile_state& S);

// Parses the whole input from the lexer; the number of syntax errors the
// driver detected.
int parse_program();
int parse_program(compile_state& S);
// The action of a rule: the value of its left side.
short grammar_actions(int rule, const short* top, short dflt);

// An error rule's report: its number, the current token as detail.
void syntax_report(compile_state& S, int number);
// The source line of a step mark: the line, less one when the parser holds
// the NEWLINE that ends the statement.
int statement_line(compile_state& S);
void statement_step_mark(compile_state& S);

// Element type of an array type letter ('N' 'I', 'E' 'R', 'L' 'B').
char get_array_elem_type_letter(char type);
// The entry of a system routine named by the actions ("DELAY", "POS", ...).
// In pass 1 a name missing from LSYM and ICBI is fatal 1 with the name (a
// routine of kind '0' would become routine 0 in pass 2); the checker keeps
// the plain look-up.
int system_routine(const char* name);
// A port test of an indexed port whose index words are written:
// [lit transition] [port$I] PORT_TEST (transition 1 "+", 2 "-", 0 none).
void write_port_test(compile_state& S, int port, int transition);
// The "$I" or "$O" routine of a port (suffix "$I" or "$O").
int port_routine(int port, const char* suffix);
// Call contexts of the actions (fatal 2 beyond 31 open calls).
call_context& open_call_context(compile_state& S, int routine, bool procedure);
void close_call_context(compile_state& S);
// An object argument of a class 'F' call fills its reserved slots; false
// when there are none to fill.
bool fill_object_slots(compile_state& S, int32_t mask);

// ---- program structure, constants, variables, routines --------------------------
void sa_program_id(compile_state& S, int id);
void sa_main_begin(compile_state& S);
void sa_main_end(compile_state& S, int end_id);
void sa_compilation_end(compile_state& S);
bool sa_in_routine(compile_state& S);
void sa_block_begin(compile_state& S);
void sa_block_end(compile_state& S);
void sa_const_section(compile_state& S);
void sa_const_name(compile_state& S);
void sa_const_value_seen(compile_state& S);
short sa_const_value(compile_state& S, int value, int sign);
void sa_const_define(compile_state& S, int id, int value);
void sa_var_section(compile_state& S);
void sa_var_name(compile_state& S, int id);
void sa_var_error(compile_state& S);
void sa_var_type_start(compile_state& S);
void sa_var_type(compile_state& S, int type, int size);
short sa_array_size(compile_state& S, int index);
void sa_routine_keyword(compile_state& S);
void sa_routine_name(compile_state& S, int id);
void sa_param_name(compile_state& S, int id);
void sa_param_type(compile_state& S, int type);
void sa_params_end(compile_state& S);
void sa_return_type(compile_state& S, int type);
void sa_heading_end(compile_state& S);
void sa_routine_body(compile_state& S);
void sa_routine_end(compile_state& S, int end_id);

// ---- labels, calls, structured statements -------------------------------------------
void sa_label(compile_state& S, int id);
void sa_goto(compile_state& S, int id);
void sa_procedure_alone(compile_state& S, int id);
void sa_call_open(compile_state& S, int id, bool procedure);
void sa_argument(compile_state& S, int type);
void sa_procedure_call_end(compile_state& S);
short sa_function_call_end(compile_state& S);
void sa_uninit_statement(compile_state& S);
void sa_uninit_procedure_start(compile_state& S);
void sa_if_start(compile_state& S);
void sa_if_then(compile_state& S, int type);
void sa_else(compile_state& S);
void sa_endif(compile_state& S);
void sa_while_start(compile_state& S);
void sa_while_do(compile_state& S, int type);
void sa_endwhile(compile_state& S);
void sa_repeat_start(compile_state& S);
void sa_until_start(compile_state& S);
void sa_until(compile_state& S, int type);
void sa_for_start(compile_state& S);
void sa_for_counter(compile_state& S, int id);
void sa_for_value_start(compile_state& S);
void sa_for_limit_start(compile_state& S, int start_type);
void sa_for_do(compile_state& S, int direction, int limit_type);
void sa_endfor(compile_state& S);
void sa_return(compile_state& S);
void sa_return_value_start(compile_state& S);
void sa_return_value(compile_state& S, int type);
void sa_delay_start(compile_state& S);
void sa_delay(compile_state& S, int type);

// ---- operands, expressions, assignments ------------------------------------------
short sa_operand_id(compile_state& S, int id);
short sa_literal(compile_state& S, int id);
short sa_signed_literal(compile_state& S, int sign, int id);
short sa_operand_object(compile_state& S, int id);
short sa_operand_indexed(compile_state& S, int id, int index_type, int spec);
short sa_operand_sysvar(compile_state& S, int id);
short sa_operand_sysvar_indexed(compile_state& S, int id, int index_type);
short sa_object_sysvar(compile_state& S, int object, int sysvar);
short sa_parenthesised(compile_state& S, int type);
short sa_relation(compile_state& S, int left, int relop, int right);
short sa_unary(compile_state& S, int sign, int type);
short sa_binary(compile_state& S, int left, int oper, int right);
short sa_not(compile_state& S, int type);
// Before an index: the indexed name ($-1); a PATH writes [path] first.
void sa_index_start(compile_state& S, int id);
void sa_uninit_start(compile_state& S);
short sa_uninit_end(compile_state& S, int id, int index_type);
short sa_uninit_error(compile_state& S);
// A system variable named without an object: the axis checks; the per-axis
// instance of the -f object when that is the one to use.
short sa_bare_sysvar(compile_state& S, int id);
// The start of a value (assignment, WITH, RETURN, AT POSITION) or of a MOVE
// position.
void sa_value_start(compile_state& S);
void sa_move_position_start(compile_state& S);
short sa_pos_literal_end(compile_state& S);
void sa_pos_literal_start(compile_state& S);
// A POSITION is expected: INTEGER and REAL values are wrapped into a POS
// call (words from S.value_start on); other types than POSITION are errors.
short sa_position_value(compile_state& S, int type);
short sa_target_id(compile_state& S, int id);
short sa_target_indexed(compile_state& S, int id, int index_type, int spec);
short sa_target_sysvar(compile_state& S, int id);
void sa_target_index_start(compile_state& S, int id);
void sa_assign_value_start(compile_state& S);
void sa_assign_end(compile_state& S, int target, int type);

// ---- motion, handlers, system statements ------------------------------------------
void sa_abort(compile_state& S);
void sa_pause(compile_state& S);
void sa_stop_statement(compile_state& S, int kind, int all);
void sa_monitor(compile_state& S, int kind, int object);
void sa_ratio(compile_state& S);
void sa_endratio(compile_state& S, int cont);
void sa_system_arg_start(compile_state& S, int kind);
void sa_system_call(compile_state& S, int kind, int type);
void sa_nopause(compile_state& S);
void sa_restore(compile_state& S);
void sa_able_condition_start(compile_state& S, int kind);
void sa_able_condition_end(compile_state& S, int kind, int type);
void sa_able_port_start(compile_state& S, int kind, int port);
void sa_able_port_end(compile_state& S, int kind, int port, int type, int transition);
void sa_port_when_start(compile_state& S, int port);
void sa_port_when_head(compile_state& S, int transition);
void sa_when_actions_start(compile_state& S);
void sa_port_when_end(compile_state& S);
void sa_condition_start(compile_state& S);
void sa_condition_head(compile_state& S, int type);
void sa_condition_end(compile_state& S);
void sa_when_clause_start(compile_state& S);
void sa_when_clause_do(compile_state& S);
void sa_when_clause_end(compile_state& S);
void sa_wait_for_start(compile_state& S);
void sa_wait_for_end(compile_state& S);
void sa_condition_join(compile_state& S, int and_or);
void sa_condition(compile_state& S, int negated, int operand, int tail);
short sa_cond_operand(compile_state& S, int id, int index_type);
short sa_cond_indexed(compile_state& S, int id, int index_type, int spec);
void sa_compare_start(compile_state& S);
short sa_compare(compile_state& S, int relop, int type);
void sa_cond_call_start(compile_state& S, int kind);
void sa_cond_call_end(compile_state& S, int kind, int type);
void sa_cond_special(compile_state& S, int kind);
void sa_move_start(compile_state& S);
short sa_with_target(compile_state& S, int object, int sysvar);
void sa_with_value_start(compile_state& S, int sysvar);
void sa_with_item(compile_state& S, int sysvar, int type);
void sa_move_kind(compile_state& S, int kind);
void sa_move_object(compile_state& S, int object);
void sa_motion(compile_state& S, int kind, int type, int via);
void sa_via_start(compile_state& S);
void sa_via(compile_state& S, int type);
void sa_center_start(compile_state& S);
void sa_center(compile_state& S, int type);
void sa_move_along_start(compile_state& S);
void sa_path_node_start(compile_state& S);
void sa_move_along(compile_state& S, int path, int part);
void sa_qualifier(compile_state& S, int qualifier);
void sa_qualifiers_end(compile_state& S);
void sa_no_local_part(compile_state& S);
void sa_local_part_start(compile_state& S);
void sa_endmove(compile_state& S);
void sa_move_end(compile_state& S);
void sa_arm_start(compile_state& S, int port);
void sa_arm_end(compile_state& S, int transition);
void sa_handler_start(compile_state& S, int kind);
void sa_when_handler_do(compile_state& S);
void sa_when_handler_end(compile_state& S);
void sa_until_handler_do(compile_state& S);
void sa_until_handler_end(compile_state& S);
void sa_at_node_start(compile_state& S);
void sa_at_node_end(compile_state& S, int type);
void sa_at_position_start(compile_state& S);
void sa_at_position_end(compile_state& S, int type);
void sa_comove_start(compile_state& S, int type);
void sa_endcomove(compile_state& S, int wait);
