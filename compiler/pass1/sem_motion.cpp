// Rule actions of the motion statements: MOVE with its WITH clause,
// qualifiers, ARM clauses and local handlers, COMOVE, the port WHEN,
// CONDITION[n], WAIT FOR, conditions, and the statements and actions that
// call the control's system routines.
#include <string>

#include "actions.h"
#include "errors.h"
#include "lexer.h"
#include "symfile.h"
#include "symtab.h"

using namespace tok;

namespace {

const front_switches& sw() { return fe().sw; }
bool type3() { return sw().control_type == 3; }

bool valid(int id) { return id >= 0 && id < get_data_tbl_count(); }
// An id outside the table gives an empty name, so the text passed to report_error is never a null
// pointer.
const char* name_of(int id) { return valid(id) ? get_id_name(id) : ""; }
// A negative id names nothing, so the current token's text is shown instead.
void error_at(int number, int id) { report_error(number, id >= 0 ? name_of(id) : get_token_text()); }
void error_here(int number) { report_error(number, get_token_text()); }

bool is_array_type(char t) { return t == 'N' || t == 'E' || t == 'L'; }

// A slot whose position is kept by the action that fills it.
int32_t reserve(compile_state& S) {
  // The count is read before the slot is written, so it is the index of the slot itself. The stack
  // entry is dropped because the caller patches through this index.
  int32_t at = icode_count(S.ic);
  reserve_slot(S.ic);
  pop_i_code_stack(S.ic);
  return at;
}

void fill(compile_state& S, int32_t& slot, int32_t value) {
  // A negative slot is one not open, and setting it to -1 makes a second fill do nothing. The
  // value goes in as it is, which suits the word indexes that close a block.
  if (slot >= 0) patch(S.ic, slot, value);
  slot = -1;
}

void fill_literal(compile_state& S, int32_t& slot, int32_t value) {
  // Here the slot receives a literal entry for the value, as flags and masks need, not the bare
  // number that fill writes.
  if (slot >= 0) patch_with_literal(S.ic, slot, value);
  slot = -1;
}

void end_stmt(compile_state& S) {
  if (!S.in_handler) output_operator(S.ic, op::END_STMT);
}

void call_start(compile_state& S, const char* routine) {
  // The routine comes first, then its arguments, each followed by an argument operator, and last
  // call_end or a call operator.
  output__operand(S.ic, system_routine(routine));
  output_operator(S.ic, op::ROUTINE_REF);
}

void literal_argument(compile_state& S, int32_t value, int argument_operator) {
  output__operand(S.ic, literal_index(value));
  output_operator(S.ic, argument_operator);
}

// A procedure call's end: CALL_PROCEDURE, and END_STMT outside handlers.
void call_end(compile_state& S) {
  output_operator(S.ic, op::CALL_PROCEDURE);
  end_stmt(S);
}

// An invalid object has an empty mask, so it cannot overlap the objects of other moves in
// sa_move_end.
uint32_t object_mask(int object) { return valid(object) ? uint32_t(get_id_value(object)) : 0; }

// The object checks of an object named in a statement.
void check_object(int object) {
  if (!valid(object)) return;
  if (type3()) {
    if ((object_mask(object) & sw().configured) == 0) error_at(117, object);
  } else {
    error_at(211, object);
  }
}

// Callers report 70 when this fails and still write their call, so the statement keeps its shape.
bool fin_fout_port(int id) { return valid(id) && get_id_kind(id) == 'R' && get_id_class(id) == 'F'; }

// A name never declared is reported once and becomes an INTEGER variable.
void declare_on_use(int id) {
  if (get_id_kind(id) != '0') return;
  report_error(13, get_id_name(id));
  set_id_kind(id, 'V');
  set_id_data_type(id, 'I');
}

void clear_move(compile_state& S) {
  // The COMOVE fields are left alone on purpose: sa_move_end calls this between the moves of a
  // block, whose union and count must survive.
  motion_state& m = S.move;
  S.move_flags = 0;
  m.with_object = 0;
  m.with_seen = false;
  m.with_nonscalar = false;
  m.with_sysvar = -1;
  m.setup_slot = -1;
  m.setup_filled = false;
  m.cw_slot = m.full_slot = -1;
  m.local_part = false;
  m.first_handler_pending = false;
  m.local_handler = false;
  m.handler_slot = -1;
  m.when_count = 0;
  m.clause_slot = m.when_begin_slot = -1;
}

void fill_setup_slot(compile_state& S) {
  motion_state& m = S.move;
  // Both sa_qualifiers_end and sa_move_end come here, and only the first call may write. On other
  // control types no slot exists and nothing happens.
  if (m.setup_slot < 0 || m.setup_filled) return;
  patch_with_literal(S.ic, m.setup_slot, int32_t(m.object));
  m.setup_filled = true;
}

const char* stop_routine(int kind, bool local) {
  switch (kind) {
    // Inside a move's local handlers CANCEL has a routine of its own; the other kinds use the same
    // one everywhere.
    case CANCEL: return local ? "L$CANCEL" : "CANCEL";
    case HOLD: return "HOLD";
    case RESUME: return "RESUME";
    case STOP: return "STOP";
    case UNHOLD: return "UNHOLD";
    default: return "";
  }
}

int stop_warning(int kind) {
  switch (kind) {
    case CANCEL: return 1;
    case HOLD: return 2;
    case RESUME: return 3;
    case STOP: return 4;
    default: return 5;
  }
}

void reset_condition(motion_state& m) {
  m.cond_port = -1;
  m.cond_left = 0;
  m.cond_in_compare = false;
  m.cond_reported = false;
}

// Type check of a condition operand: the left operand (error 49) or the
// compare value (error 50).
void check_condition_type(compile_state& S, int id, char type, bool compare) {
  if (type == 'P') {
    error_at(84, id);
    // Records that the operand has been reported, so that sa_condition does not add error 48 for
    // it.
    S.move.cond_reported = true;
  } else if (type != 'B' && type != 'I' && type != 'R') {
    error_at(compare ? 50 : 49, id);
    S.move.cond_reported = true;
  }
}

}  // namespace

void write_port_test(compile_state& S, int port, int transition) {
  // The transition goes before the port's "$I" routine, as PORT_TEST expects. A transition of 0 is
  // a plain test of the port.
  output__operand(S.ic, literal_index(transition));
  output__operand(S.ic, port_routine(port, "$I"));
  output_operator(S.ic, op::PORT_TEST);
}

// ---- system statements --------------------------------------------------------------

void sa_abort(compile_state& S) {
  statement_step_mark(S);
  call_start(S, "P$ABORT");
  call_end(S);
}

void sa_pause(compile_state& S) {
  statement_step_mark(S);
  call_start(S, "P$PAUSE");
  call_end(S);
}

void sa_stop_statement(compile_state& S, int kind, int all) {
  if (all && !type3()) error_here(212);
  // On control type 3 the form without ALL is reported under a number that depends on the
  // statement, from 1 for CANCEL to 5 for UNHOLD.
  if (!all && type3()) error_here(stop_warning(kind));
  statement_step_mark(S);
  call_start(S, stop_routine(kind, S.move.local_handler));
  // -1 has every bit set, so ALL covers each object in one mask. Other control types pass no
  // argument.
  if (type3()) literal_argument(S, all ? -1 : int32_t(sw().default_object), op::ARG_OBJECT);
  call_end(S);
}

void sa_monitor(compile_state& S, int kind, int object) {
  // The mask starts as the default object. -1 in object asks for all, a positive id names an
  // object, and any other value keeps the default.
  int32_t mask = int32_t(sw().default_object);
  if (object == -1) {
    if (!type3()) error_here(212);
    mask = -1;
  } else if (object > 0) {
    check_object(object);
    mask = int32_t(object_mask(object));
  }
  statement_step_mark(S);
  call_start(S, kind == ENDMONITOR ? "ENDMONITOR" : "MONITOR");
  if (type3()) literal_argument(S, mask, op::ARG_OBJECT);
  call_end(S);
}

void sa_ratio(compile_state& S) {
  // RATIO exists on control types 1 and 2 only; elsewhere no code is written.
  if (sw().control_type != 1 && sw().control_type != 2) {
    error_here(224);
    return;
  }
  statement_step_mark(S);
  call_start(S, "RATIO");
  call_end(S);
}

void sa_endratio(compile_state& S, int cont) {
  // Tested before anything is written, so an unsupported control type gets neither a step mark nor
  // half a call.
  if (sw().control_type != 1 && sw().control_type != 2) {
    error_here(224);
    return;
  }
  statement_step_mark(S);
  call_start(S, "ENDRATIO");
  literal_argument(S, cont ? 1 : 0, op::ARG_VALUE);
  call_end(S);
}

void sa_system_arg_start(compile_state& S, int kind) {
  statement_step_mark(S);
  // Opens the call only. The argument is compiled next, and sa_system_call adds its operator and
  // the call's end.
  call_start(S, kind == PURGE ? "PURGE$COND" : kind == SIGNAL ? "SIGNAL$EVENT" : "RESULT");
}

void sa_system_call(compile_state& S, int kind, int type) {
  // RESULT takes a value of any type, while the others need an integer. A type of 0 passes without
  // a report.
  if (kind != RESULT && type != 0 && type != 'I') error_here(32);
  output_operator(S.ic, op::ARG_VALUE);
  call_end(S);
}

void sa_nopause(compile_state& S) {
  call_start(S, "NOPAUSE");
  call_end(S);
}

void sa_restore(compile_state& S) {
  // Returns before the call is opened, so other control types get the report and no code.
  if (!type3()) {
    report_error(226, "RESTORE");
    return;
  }
  call_start(S, "RESTORE");
  call_end(S);
}

void sa_able_condition_start(compile_state& S, int kind) {
  statement_step_mark(S);
  call_start(S, kind == ENABLE ? "ENABLE$COND" : "DISABL$COND");
}

void sa_able_condition_end(compile_state& S, int, int type) {
  // The value is still passed after the report, so the call opened by sa_able_condition_start is
  // closed in full.
  if (type != 'I') error_here(32);
  output_operator(S.ic, op::ARG_VALUE);
  call_end(S);
}

void sa_able_port_start(compile_state& S, int kind, int port) {
  if (!fin_fout_port(port)) error_at(70, port);
  statement_step_mark(S);
  // Read-only access marks an input port. An invalid port counts as an output, so a routine is
  // chosen in either case.
  bool input = valid(port) && get_id_access(port) == 'R';
  if (kind == ENABLE) call_start(S, input ? "ENABLE$FIN" : "ENABLE$FOUT");
  else call_start(S, input ? "DISABLE$FIN" : "DISABLE$FOUT");
}

void sa_able_port_end(compile_state& S, int, int, int, int transition) {
  // The port's index value is already in the code and becomes the first argument; the transition
  // is the second.
  output_operator(S.ic, op::ARG_VALUE);
  literal_argument(S, transition, op::ARG_VALUE);
  call_end(S);
}

// ---- port WHEN, CONDITION[n], WAIT FOR ---------------------------------------------------

void sa_port_when_start(compile_state& S, int port) {
  if (!fin_fout_port(port)) error_at(70, port);
  statement_step_mark(S);
  // From here the actions leave out END_STMT and must name program-level variables. The step mark
  // is written before this, as it belongs to the statement itself.
  S.in_handler = true;
  S.move.when_port = int16_t(port);
}

void sa_port_when_head(compile_state& S, int transition) {
  int port = S.move.when_port;
  output__operand(S.ic, literal_index(transition));
  // The slot stands between the transition and the WHEN operator, and sa_port_when_end fills it
  // with the index behind the actions.
  S.move.port_when_slot = reserve(S);
  bool input = valid(port) && get_id_access(port) == 'R';
  output_operator(S.ic, input ? op::WHEN_INPUT : op::WHEN_OUTPUT);
}

void sa_when_actions_start(compile_state&) {}

void sa_port_when_end(compile_state& S) {
  output_operator(S.ic, op::ENDWHEN);
  // Filled after ENDWHEN is written, so the index is that of the next word: with ENDWHEN at word
  // 40 the slot gets 41.
  fill(S, S.move.port_when_slot, icode_count(S.ic));
  S.in_handler = false;
  S.move.when_port = -1;
}

void sa_condition_start(compile_state& S) { statement_step_mark(S); }

void sa_condition_head(compile_state& S, int type) {
  if (type != 'I') error_here(32);
  // The condition's number is already in the code, and the slot follows it. It is separate from
  // clause_slot because the WHEN clauses open and close theirs inside this block.
  S.move.condition_slot = reserve(S);
  output_operator(S.ic, op::CONDITION_BEGIN);
}

void sa_condition_end(compile_state& S) {
  output_operator(S.ic, op::ENDCONDITION);
  fill(S, S.move.condition_slot, icode_count(S.ic));
}

void sa_when_clause_start(compile_state& S) {
  // Actions of a CONDITION are not local to a move, so CANCEL in them must choose the plain
  // routine and not L$CANCEL.
  S.move.local_handler = false;
  S.in_handler = true;
}

void sa_when_clause_do(compile_state& S) {
  // The condition's words lie before this slot and the actions after it. sa_when_clause_end fills
  // it with the index behind them.
  S.move.clause_slot = reserve(S);
  output_operator(S.ic, op::WHEN_DO);
}

void sa_when_clause_end(compile_state& S) {
  output_operator(S.ic, op::ENDWHEN_CLAUSE);
  fill(S, S.move.clause_slot, icode_count(S.ic));
  S.in_handler = false;
}

void sa_wait_for_start(compile_state& S) {
  reset_condition(S.move);
  statement_step_mark(S);
  output_operator(S.ic, op::WAIT_FOR_BEGIN);
  // This is the index just behind WAIT_FOR_BEGIN, where the condition's code starts.
  // sa_wait_for_end hands it to WAIT_FOR as a bare index, not as a literal.
  S.move.wait_start = icode_count(S.ic);
}

void sa_wait_for_end(compile_state& S) {
  output__operand(S.ic, S.move.wait_start >= 0 ? S.move.wait_start : 0);
  output_operator(S.ic, op::WAIT_FOR);
  output_operator(S.ic, op::END_STMT);
  S.move.wait_start = -1;
}

// ---- conditions ----------------------------------------------------------------------------

void sa_condition_join(compile_state& S, int and_or) {
  // Both conditions are already compiled, so the joining operator simply follows them.
  output_operator(S.ic, and_or == AND ? op::COND_AND : op::COND_OR);
}

short sa_cond_operand(compile_state& S, int id, int index_type) {
  motion_state& m = S.move;
  bool compare = m.cond_in_compare;
  // A left operand starts a condition (recovery may have left one open).
  if (!compare) reset_condition(m);
  if (!valid(id)) return 'I';
  char kind = get_id_kind(id);
  char type;
  if (kind == 'S') {
    // The system variable checks of expressions apply (per-axis instances).
    if (index_type != -1) id = sa_bare_sysvar(S, id);
    type = char(index_type == -1 ? sa_operand_sysvar(S, id) : sa_operand_sysvar_indexed(S, id, index_type));
    // A whole array cannot be tested, so it gets 85 and skips the type check, which would report
    // it again.
    if (index_type == -1 && get_id_array_size(id) != 0) {
      error_at(85, id);
      m.cond_reported = true;
    } else {
      check_condition_type(S, id, get_array_elem_type_letter(type), compare);
    }
  } else {
    declare_on_use(id);
    // The kind is read again because declare_on_use may just have turned the name into an INTEGER
    // variable.
    kind = get_id_kind(id);
    type = get_id_data_type(id);
    output__operand(S.ic, id);
    bool variable = kind == 'V' || kind == 'A' || kind == 'M';
    bool constant = kind == 'Y' || kind == 'C';
    // A port named without an index is error 44 as the left operand. As a compare value it falls
    // to the next test and gets 50.
    if (kind == 'R' && !compare) {
      error_at(44, id);
      m.cond_reported = true;
    } else if (!variable && !(compare && constant)) {
      error_at(compare ? 50 : 49, id);
      m.cond_reported = true;
    } else {
      // The value must be reachable when no routine frame exists. This report does not set
      // cond_reported, and the type check still follows.
      if (variable && get_id_scope(id) != 0) error_at(40, id);
      if (kind == 'A' || is_array_type(type)) {
        error_at(85, id);
        m.cond_reported = true;
      } else {
        check_condition_type(S, id, type, compare);
      }
    }
  }
  // Kept for sa_compare, which sees only the right operand's type on the stack.
  if (!compare) m.cond_left = type;
  return type;
}

short sa_cond_indexed(compile_state& S, int id, int index_type, int spec) {
  motion_state& m = S.move;
  bool compare = m.cond_in_compare;
  // A left operand starts a condition (recovery may have left one open).
  if (!compare) reset_condition(m);
  if (!valid(id)) return 'I';
  char type;
  if (get_id_kind(id) == 'R') {
    if (valid(spec)) error_at(90, id);
    type = 'B';
    if (compare) {
      error_at(50, id);
      // A port as the compare value is refused, but a plain test is still written so that the
      // comparison has its second operand.
      write_port_test(S, id, 0);
    } else {
      // No code yet for a port on the left: its transition is known only when sa_compare_start or
      // sa_condition runs, and that one writes the test.
      m.cond_port = int16_t(id);
    }
  } else {
    // Inside a handler the operand action makes the program-level check;
    // WAIT FOR runs in the program's own flow and needs it here.
    char kind = get_id_kind(id);
    if (!S.in_handler && (kind == 'V' || kind == 'A' || kind == 'M') && get_id_scope(id) != 0) error_at(40, id);
    type = char(sa_operand_indexed(S, id, index_type, spec));
    check_condition_type(S, id, type, compare);
  }
  if (!compare) m.cond_left = type;
  return type;
}

void sa_compare_start(compile_state& S) {
  motion_state& m = S.move;
  // A port compared with a value is tested without a transition.
  if (m.cond_port >= 0) write_port_test(S, m.cond_port, 0);
  // The test has been written, so the port is no longer pending. The flag below makes the next
  // operand count as the right side.
  m.cond_port = -1;
  m.cond_in_compare = true;
}

short sa_compare(compile_state& S, int relop, int type) {
  motion_state& m = S.move;
  m.cond_in_compare = false;
  // The element letters are compared, so an array operand that was already reported does not fail
  // again by its array letter.
  sa_relation(S, get_array_elem_type_letter(m.cond_left), relop, get_array_elem_type_letter(char(type)));
  // The added 1000 sets a comparison apart from the small tails. '=' has the code 61 and returns
  // 1061, which sa_condition sees as a finished comparison.
  return short(relop + 1000);
}

void sa_condition(compile_state& S, int negated, int, int tail) {
  motion_state& m = S.move;
  bool transition = tail == 1 || tail == 2;
  if (tail < 1000) {
    // An operand alone, or with a transition: only a port can be tested.
    int port = m.cond_port;
    // Class 0 stands for no valid port, so the test below fails for it and error 48 follows unless
    // the operand was already reported.
    char cls = valid(port) ? get_id_class(port) : 0;
    if (port >= 0 && (cls == 'M' || cls == 'F')) {
      write_port_test(S, port, transition ? tail : 0);
    } else if (!m.cond_reported) {
      error_here(48);
    }
  }
  if (negated) {
    // A transition cannot be negated. COND_NOT is still written, behind the words of the condition
    // it applies to.
    if (transition) error_here(47);
    output_operator(S.ic, op::COND_NOT);
  }
  reset_condition(m);
}

void sa_cond_call_start(compile_state& S, int kind) {
  reset_condition(S.move);
  call_start(S, kind == EVENT ? "EVENT" : "ERROR");
}

void sa_cond_call_end(compile_state& S, int kind, int) {
  if (kind == '*') {
    if (!type3()) report_error(225, "ERROR[*]");
    // The * stands for no expression, so the argument is supplied here as -1. In the other case
    // the value is already in the code.
    output__operand(S.ic, literal_index(-1));
  }
  output_operator(S.ic, op::ARG_VALUE);
  output_operator(S.ic, op::CALL_FUNCTION_END);
}

void sa_cond_special(compile_state& S, int kind) {
  reset_condition(S.move);
  // Other control types get the report and no call at all.
  if (kind == PWR_RECOVERY && !type3()) {
    report_error(225, "PWR_RECOVERY");
    return;
  }
  call_start(S, kind == ABORT ? "F$ABORT" : kind == PAUSE ? "F$PAUSE" : "PWR$RECOVERY");
  output_operator(S.ic, op::CALL_FUNCTION_END);
}

// ---- MOVE ------------------------------------------------------------------------------

void sa_move_start(compile_state& S) {
  motion_state& m = S.move;
  // Clears what an earlier move may have left, and must run before the object is set and the slot
  // is reserved.
  clear_move(S);
  m.object = sw().default_object;
  statement_step_mark(S);
  if (type3()) {
    call_start(S, "SETUP$PMB");
    // The object is not known yet, since a WITH clause or an axis name may still change it. The
    // slot keeps its place before ARG_OBJECT until fill_setup_slot writes the mask.
    m.setup_slot = reserve(S);
    output_operator(S.ic, op::ARG_OBJECT);
  } else {
    call_start(S, "ASN$WITH$DEF");
  }
  // No END_STMT here: the statement goes on until sa_move_end writes it.
  output_operator(S.ic, op::CALL_PROCEDURE);
}

short sa_with_target(compile_state& S, int object, int sysvar) {
  motion_state& m = S.move;
  if (!valid(sysvar)) return short(sysvar);
  int target = sysvar;
  uint32_t item_object = sw().default_object;
  if (object >= 0) {
    // The named object's instance replaces the variable, and the checks below read the instance's
    // entry.
    target = sa_object_sysvar(S, object, sysvar);
    item_object = object_mask(object);
    S.move_flags |= move_flag::WITH_OBJECT | move_flag::WITH_APPLIES;
  } else {
    target = sa_bare_sysvar(S, sysvar);
  }
  if (!valid(target)) return short(target);
  if (get_id_with_flag(target) != 'Y') error_at(46, target);
  if (type3()) {
    // The first item sets the object for the whole clause, and later ones must agree. An item
    // without an object counts as the default one: with default mask 1, an item of mask 2 followed
    // by a bare one gives 120.
    if (!m.with_seen) m.with_object = item_object;
    else if (item_object != m.with_object) error_at(120, target);
  }
  m.with_seen = true;
  return short(target);
}

void sa_with_value_start(compile_state& S, int sysvar) { S.move.with_sysvar = int16_t(sysvar); }

void sa_with_item(compile_state& S, int sysvar, int type) {
  motion_state& m = S.move;
  if (!valid(sysvar)) return;
  char want = get_id_data_type(sysvar);
  // A single number is turned into a position here. Any other value marks the clause as nonscalar,
  // which sa_qualifiers_end refuses with 114 when the move names an object.
  if (want == 'P') {
    if (type == 'I' || type == 'R') type = sa_position_value(S, type);
    else m.with_nonscalar = true;
  }
  if (!(type == want || (type == 'I' && want == 'R'))) error_at(45, sysvar);
  // The order is value, variable, WITH_ASSIGN, as in an ordinary assignment.
  output__operand(S.ic, sysvar);
  output_operator(S.ic, op::WITH_ASSIGN);
  m.with_sysvar = -1;
}

void sa_move_kind(compile_state& S, int kind) {
  S.move_flags |= kind == TO ? move_flag::TO : kind == BY ? move_flag::BY : move_flag::AT_SPEED;
}

void sa_move_object(compile_state& S, int object) {
  check_object(object);
  S.move_flags |= move_flag::OBJECT;
  // The mask is only stored here; sa_qualifiers_end compares it with the WITH object and writes it
  // into the setup slot.
  S.move.object = object_mask(object);
}

void sa_motion(compile_state& S, int kind, int, int via) {
  motion_state& m = S.move;
  if (kind == TO) {
    // CW, CCW and FULL come after the positions, so their operands are reserved as slots that
    // sa_qualifiers_end fills.
    if (via == VIA) {
      m.full_slot = reserve(S);
      output_operator(S.ic, op::MOVE_TO_VIA);
    } else if (via == CENTER) {
      // The CW slot has to come before the FULL slot, as this fixes the operand order of
      // MOVE_TO_CENTER.
      m.cw_slot = reserve(S);
      m.full_slot = reserve(S);
      output_operator(S.ic, op::MOVE_TO_CENTER);
    } else {
      output_operator(S.ic, op::MOVE_TO);
    }
  } else {
    output_operator(S.ic, kind == BY ? op::MOVE_BY : op::MOVE_AT_SPEED);
  }
}

static void via_center_start(compile_state& S, uint16_t flag) {
  if (!type3()) error_here(95);
  else if (sw().axes < 2) error_here(94);
  // The flag is set after an error too, so that a FULL or CW qualifier is not reported a second
  // time for a missing VIA or CENTER.
  S.move_flags |= flag;
}

void sa_via_start(compile_state& S) { via_center_start(S, move_flag::VIA); }
void sa_via(compile_state&, int) {}
void sa_center_start(compile_state& S) { via_center_start(S, move_flag::CENTER); }
void sa_center(compile_state&, int) {}

void sa_move_along_start(compile_state& S) {
  if (!type3()) error_here(95);
  // sa_at_node_start looks for this flag, since a node condition has a meaning only on a move
  // along a path.
  S.move_flags |= move_flag::ALONG;
}

void sa_path_node_start(compile_state&) {}

void sa_move_along(compile_state& S, int path, int part) {
  if (valid(path)) {
    // Only a variable of kind V or M with the path letter will do. After 92 the operand and
    // operator are still written.
    char kind = get_id_kind(path);
    if (get_id_data_type(path) != 'A' || (kind != 'V' && kind != 'M')) error_at(92, path);
  }
  output__operand(S.ic, valid(path) ? path : 0);
  output_operator(S.ic, part == 2 ? op::PATH_ALONG_RANGE : part == 1 ? op::PATH_ALONG_NODE : op::PATH_ALONG);
}

void sa_qualifier(compile_state& S, int qualifier) {
  uint16_t& f = S.move_flags;
  switch (qualifier) {
    case CW: f |= move_flag::CW; break;
    case CCW: f |= move_flag::CCW; break;
    case FULL: f |= move_flag::FULL; break;
    case NOWAIT: f |= move_flag::NOWAIT; break;
    // WAIT takes back an earlier NOWAIT, so the last of the two decides.
    case WAIT: f &= uint16_t(~move_flag::NOWAIT); break;
    case CBC_DISABLE: f |= move_flag::CBC_DISABLE; break;
    default: break;
  }
}

void sa_qualifiers_end(compile_state& S) {
  motion_state& m = S.move;
  uint16_t f = S.move_flags;
  // A WITH clause that named an object: a move of the default object moves
  // that object; a MOVE AXISn must name the same one.
  if (type3() && (f & move_flag::WITH_APPLIES)) {
    if (!(f & move_flag::OBJECT)) m.object = m.with_object;
    else if (m.with_object != m.object) error_here(113);
  }
  if ((f & move_flag::OBJECT) && m.with_nonscalar) error_here(114);
  // The object is final only now. Filling the slot above the WITH test would keep the default mask
  // for a move that takes its object from the clause.
  fill_setup_slot(S);
  // Reserved slots are filled with 1 or 0 whether or not FULL was given, so none is left open.
  if (f & move_flag::VIA) fill_literal(S, m.full_slot, (f & move_flag::FULL) ? 1 : 0);
  if (f & move_flag::CENTER) {
    bool cw = f & move_flag::CW, ccw = f & move_flag::CCW;
    // The editor's checker leaves these two to pass 1.
    if (!fe().host.checker_build) {
      if (!cw && !ccw) error_here(108);
      else if (cw && ccw) error_here(109);
    }
    fill_literal(S, m.full_slot, (f & move_flag::FULL) ? 1 : 0);
    // CW gives 1 and CCW alone gives 0. With neither, after 108, it is 0 too; with both, after
    // 109, it is 1.
    fill_literal(S, m.cw_slot, cw ? 1 : 0);
  }
  if ((f & move_flag::CBC_DISABLE) && !type3()) error_here(227);
  if ((f & (move_flag::CW | move_flag::CCW)) && !(f & move_flag::CENTER)) error_here(110);
  if ((f & move_flag::FULL) && !(f & (move_flag::VIA | move_flag::CENTER))) error_here(111);
  // Inside a COMOVE the single moves do not choose their waiting; sa_endcomove settles it once for
  // the block.
  if (!m.in_comove) output_operator(S.ic, (f & move_flag::NOWAIT) ? op::MOVE_NOWAIT : op::MOVE_WAIT);
}

void sa_no_local_part(compile_state& S) {
  // On control type 3, CBC_DISABLE needs a local part. On the others it was already reported as
  // 227.
  if ((S.move_flags & move_flag::CBC_DISABLE) && type3()) error_here(7);
}

void sa_local_part_start(compile_state& S) {
  S.move.local_part = true;
  // HANDLER_BEGIN is put off until the first handler, because a local part may hold ARM clauses
  // only.
  S.move.first_handler_pending = true;
}

void sa_arm_start(compile_state& S, int port) {
  if (!fin_fout_port(port)) error_at(70, port);
  bool input = valid(port) && get_id_access(port) == 'R';
  call_start(S, input ? "ARM$FIN" : "ARM$FOUT");
}

void sa_arm_end(compile_state& S, int transition) {
  // The port's index becomes the first argument and the transition the second, as in
  // sa_able_port_end.
  output_operator(S.ic, op::ARG_VALUE);
  literal_argument(S, transition, op::ARG_VALUE);
  call_end(S);
}

void sa_handler_start(compile_state& S, int kind) {
  motion_state& m = S.move;
  // This branch runs for the first handler only, so one HANDLER_BEGIN serves all of them and its
  // slot stays open until sa_endmove. local_handler then makes CANCEL choose L$CANCEL.
  if (m.first_handler_pending) {
    m.first_handler_pending = false;
    m.local_handler = true;
    m.handler_slot = reserve(S);
    output_operator(S.ic, op::HANDLER_BEGIN);
  }
  S.in_handler = true;
  reset_condition(m);
  // Only WHEN handlers of a CBC_DISABLE move are counted and get a begin slot. In other moves that
  // slot stays -1, and filling it later has no effect.
  if (kind == WHEN && (S.move_flags & move_flag::CBC_DISABLE)) {
    if (++m.when_count > MAX_WHEN_HANDLERS) error_here(86);
    m.when_begin_slot = reserve(S);
    output_operator(S.ic, op::WHEN_CLAUSE_BEGIN);
  }
}

void sa_when_handler_do(compile_state& S) {
  S.move.clause_slot = reserve(S);
  output_operator(S.ic, op::WHEN_DO);
}

void sa_when_handler_end(compile_state& S) {
  output_operator(S.ic, op::ENDWHEN_CLAUSE);
  // Both slots take the same index, the word behind ENDWHEN_CLAUSE, so it is read once before they
  // are filled.
  int32_t here = icode_count(S.ic);
  fill(S, S.move.clause_slot, here);
  fill(S, S.move.when_begin_slot, here);
  S.in_handler = false;
}

void sa_until_handler_do(compile_state& S) {
  S.move.clause_slot = reserve(S);
  output_operator(S.ic, op::UNTIL_CLAUSE);
  // An UNTIL cancels the move by itself, so this call goes in front of the actions the program
  // wrote. It is part of a handler and gets no END_STMT.
  call_start(S, "L$CANCEL");
  if (type3()) literal_argument(S, int32_t(sw().default_object), op::ARG_OBJECT);
  output_operator(S.ic, op::CALL_PROCEDURE);
}

void sa_until_handler_end(compile_state& S) {
  output_operator(S.ic, op::UNTIL_END);
  // The index taken is the word behind UNTIL_END, past the cancel call and the actions.
  fill(S, S.move.clause_slot, icode_count(S.ic));
  S.in_handler = false;
}

void sa_endmove(compile_state& S) {
  S.in_handler = false;
  // A local part of ARM clauses only has no handlers to leave.
  if (S.move.handler_slot < 0) return;
  output_operator(S.ic, op::ENDMOVE);
  // The slot reserved by the first handler receives the index behind ENDMOVE, past all the
  // handlers.
  fill(S, S.move.handler_slot, icode_count(S.ic));
}

void sa_move_end(compile_state& S) {
  motion_state& m = S.move;
  // Does nothing when sa_qualifiers_end has filled the slot; otherwise the mask is written here,
  // so the slot cannot stay open.
  fill_setup_slot(S);
  output_operator(S.ic, op::MOVE_END);
  output_operator(S.ic, op::END_STMT);
  if (m.in_comove) {
    if (!(S.move_flags & (move_flag::TO | move_flag::BY | move_flag::AT_SPEED))) error_here(97);
    // The moves of one block may not share an axis. With a union of 3 from earlier moves, a move
    // of mask 2 overlaps and gets 98, while mask 4 passes and makes the union 7.
    if (m.object & m.comove_union) error_here(98);
    m.comove_union |= m.object;
    ++m.comove_moves;
  }
  S.in_handler = false;
  // This comes last because the checks above still read the flags and the object. It also ends the
  // local handler state, so a later CANCEL is the plain one.
  clear_move(S);
}

void sa_at_node_start(compile_state& S) {
  reset_condition(S.move);
  // No call is opened on other control types, and sa_at_node_end returns early for them too, so
  // the two stay paired.
  if (!type3()) {
    report_error(225, "NODE");
    return;
  }
  if (!(S.move_flags & move_flag::ALONG)) error_here(87);
  call_start(S, "AT$NODE");
  // The object is the one this move settled on in its qualifiers, not the default object.
  literal_argument(S, int32_t(S.move.object), op::ARG_OBJECT);
}

void sa_at_node_end(compile_state& S, int) {
  if (!type3()) return;
  output_operator(S.ic, op::ARG_NODE);
  output_operator(S.ic, op::CALL_FUNCTION_END);
}

void sa_at_position_start(compile_state& S) {
  reset_condition(S.move);
  call_start(S, "AT$POSITION");
  if (type3()) literal_argument(S, int32_t(S.move.object), op::ARG_OBJECT);
}

void sa_at_position_end(compile_state& S, int) {
  // The passing letter left by the position's last operand decides: a variable goes by reference,
  // a computed or read-only position by value.
  output_operator(S.ic, S.passing == 'R' ? op::ARG_REFERENCE : op::ARG_VALUE);
  output_operator(S.ic, op::CALL_FUNCTION_END);
}

// ---- COMOVE ------------------------------------------------------------------------------

void sa_comove_start(compile_state& S, int type) {
  motion_state& m = S.move;
  if (!type3()) report_error(95, "COMOVE");
  else if (type == INDEPENDENT) error_here(6);
  m.in_comove = true;
  // Union and count start afresh for each block; sa_move_end adds to them and sa_endcomove checks
  // the count.
  m.comove_union = 0;
  m.comove_moves = 0;
  // COORDINATED and INDEPENDENT both compile as type 1.
  output__operand(S.ic, literal_index(1));
  // Whether the block waits is known only at ENDCOMOVE, so the operand is reserved here and filled
  // by sa_endcomove.
  m.comove_slot = reserve(S);
  output_operator(S.ic, op::COMOVE_BEGIN);
}

void sa_endcomove(compile_state& S, int wait) {
  motion_state& m = S.move;
  if (type3() && m.comove_moves == 0) error_here(96);
  output_operator(S.ic, op::ENDCOMOVE);
  output_operator(S.ic, op::END_STMT);
  // Filled with 1 for NOWAIT and 0 otherwise, so a block waits unless told not to.
  fill_literal(S, m.comove_slot, wait == NOWAIT ? 1 : 0);
  // Cleared at the end, so later single moves write their own MOVE_WAIT or MOVE_NOWAIT again.
  m.in_comove = false;
}
