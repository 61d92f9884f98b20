// Rule actions: program frame, constants, variables, routines, calls, labels
// and the structured statements.
#include <cstring>
#include <string>

#include "actions.h"
#include "errors.h"
#include "lexer.h"
#include "symfile.h"
#include "symtab.h"

namespace {

const front_switches& sw() { return fe().sw; }

// An id outside the data table gives an empty string, so error_at can be handed any index without
// reading past the table.
const char* name_of(int id) { return id >= 0 && id < get_data_tbl_count() ? get_id_name(id) : ""; }

// A negative id means there is no entry to name, so the text of the current token goes into the
// message instead.
void error_at(int number, int id) { report_error(number, id >= 0 ? name_of(id) : get_token_text()); }

bool valid(int id) { return id >= 0 && id < get_data_tbl_count(); }

// Pops a slot or start position. After reported errors an action may have
// been skipped by recovery; the stack is then not trusted to be balanced.
int32_t pop_position(compile_state& S) {
  // Here -1 stands for "no position". Callers that write a start position into the code turn it
  // into operand 0 first.
  if (S.ic.sp == 0 && get_error_count() > 0) return -1;
  return pop_i_code_stack(S.ic);
}

// The count is taken before the slot is made, so it is the slot's own index. reserve_slot also
// puts that position on the i-code stack, so each call needs a matching pop, even where the caller
// keeps the returned index and patches through that.
int32_t reserve(compile_state& S) {
  int32_t at = icode_count(S.ic);
  reserve_slot(S.ic);
  return at;
}

void end_stmt(compile_state& S) {
  if (!S.in_handler) output_operator(S.ic, op::END_STMT);
}

// Entry 0 of the stack holds id 1, so code outside every FOR loop has a loop id too. That leaves 0
// free in label_for_ids to mean that no loop has been noted for the label yet.
int innermost_for(const compile_state& S) { return S.for_stack[S.for_sp]; }

// The result points into the vector, so it holds only until the next push or erase on rout_q.
routine_call_record* queued_call(compile_state& S, int routine) {
  for (auto& r : S.rout_q)
    if (r.routine == routine) return &r;
  return nullptr;
}

// A null context records a call without arguments. Otherwise c->arg is the number of the next
// argument, counted from 1, so after two arguments it is 3 and the count stored is 2.
void queue_call(compile_state& S, const call_context* c, int routine) {
  if (S.rout_q.size() >= ROUTINE_QUEUE) fatal_error(fatal::BUFFER, "load_rout_q_data");
  routine_call_record r{int16_t(routine), 0, {}};
  if (c) {
    r.count = c->arg - 1;
    std::memcpy(r.types, c->types, sizeof r.types);
  }
  S.rout_q.push_back(r);
}

// Type of parameter k of a user routine.
char param_type(int routine, int k) {
  // sa_routine_name stores the size of the data table as the routine's storage offset, so the
  // parameters entered next follow from that index. With 120 entries at the heading, parameter k =
  // 2 is entry 122. An index outside the table yields '0', the letter of an unknown type.
  int p = get_id_storage_offset(routine) + k;
  return valid(p) ? get_id_data_type(p) : '0';
}

// An integer argument may widen to a real parameter, but a real never narrows to an integer. Other
// types must match exactly.
bool assignable(char arg, char param) { return arg == param || (arg == 'I' && param == 'R'); }

// A PATH goes by reference and an object by value: their own passing letters
// meet those parameter letters. A variable or element also gives its value
// (the routine gets an address either way); only a reference parameter
// refuses a value, as error 72 says.
bool passing_fits(char arg, char param) {
  return arg == param || (arg == 'P' && param == 'R') || (arg == 'O' && param == 'V') || (arg == 'R' && param == 'V');
}

// Arguments of a call against a user routine's definition.
void definition_check(const call_context& c) {
  // The count is compared first, because types can be paired off only when it agrees. The loop
  // stops at the first mismatch, so a call gets at most one error from here.
  int n = c.arg - 1, params = get_id_param_count(c.routine);
  if (n < params) {
    error_at(55, c.routine);
  } else if (n > params) {
    error_at(56, c.routine);
  } else {
    for (int k = 0; k < n; ++k)
      if (!assignable(c.types[k], param_type(c.routine, k))) {
        error_at(57, c.routine);
        break;
      }
  }
}

// Makes the part after "$" in a family member's name. Type 'P' splits by passing letter: 'N' gives
// PATHN, anything else POS. A plain type is its own suffix, so 'I' leads to a name ending in "$I".
std::string family_suffix(compile_state&, char type, char passing) {
  switch (type) {
    case 'A': return "PATH";
    case 'P': return passing == 'N' ? "PATHN" : "POS";
    default: return std::string(1, type);
  }
}

// The built-in check of a call against its LSYM record; a routine of the ICBI
// file (no LSYM record) is checked against its parameter count only.
void builtin_check(compile_state& S, call_context& c) {
  int n = c.arg - 1;
  int record = find_bi_record(c.routine);
  if (record < 0) {
    int params = get_id_param_count(c.routine);
    if (n < params) error_at(55, c.routine);
    else if (n > params) error_at(56, c.routine);
    return;
  }
  char routine_class = lsym_routine_class(record);
  if (routine_class == 'V') {
    // The family member is chosen by the type of the first argument.
    char type = n > 0 ? c.types[0] : '0';
    // No family member takes a whole array here. After the error the element type stands in for
    // it, for instance 'E' becomes 'R', so that a member can still be looked up and the slot
    // filled.
    if (type == 'N' || type == 'E' || type == 'L') {
      error_at(105, c.routine);
      type = get_array_elem_type_letter(type);
    }
    std::string name = std::string(name_of(c.routine)) + "$" + family_suffix(S, type, n > 0 ? c.passing[0] : 'V');
    // LSYM is asked first, so the data table lookup runs only for a member that has a record.
    if (find_lsym_id(name.c_str()) >= 0) {
      int member = 0;
      get__data_tbl_index(ENTRY_NAME, name.c_str(), &member);
      patch(S.ic, c.slot, member);
      // The context now names the member and no longer the family. sa_function_call_end reads the
      // result type from c.routine after this check, so it gets the type of the member that was
      // chosen.
      c.routine = int16_t(member);
      int r = find_bi_record(member);
      if (r >= 0) record = r;
    } else {
      error_at(57, c.routine);
      // With no matching member the family's own index fills the slot, so the reserved word does
      // not stay open after the error.
      patch(S.ic, c.slot, c.routine);
    }
  }
  if (n > lsym_max_args(record)) {
    error_at(56, c.routine);
    return;
  }
  if (n < lsym_min_args(record)) {
    error_at(55, c.routine);
    return;
  }
  char call_class = lsym_call_class(record);
  if (routine_class != 'V') {
    int offset = 0;
    // The offset skips the leading object parameter when the call did not give it. For a class 'F'
    // record with at most 3 arguments and a call with 2, argument 0 is checked against parameter 1
    // and argument 1 against parameter 2.
    if (routine_class == 'F' && n < lsym_max_args(record)) offset = 1;
    else if ((call_class == 'D' || call_class == 'U') && c.default_object) offset = 1;
    // A class 'S' call whose first argument is not an object is accepted only when the
    // configuration has exactly one axis.
    if (call_class == 'S' && (n == 0 || c.passing[0] != 'O') && sw().axes != 1) error_at(121, c.routine);
    for (int k = 0; k < n && k < CALL_ARGS; ++k) {
      char pt = lsym_param_type(record, k + offset), pp = lsym_param_passing(record, k + offset);
      bool by_value = pp == 'V';
      // 'X' in the record accepts every type. An integer may stand for a real only if the
      // parameter is passed by value, since a reference needs the exact type.
      if (pt != 'X' && c.types[k] != pt && !(by_value && c.types[k] == 'I' && pt == 'R')) {
        error_at(57, c.routine);
        break;
      }
      if (pp != 'X' && !passing_fits(c.passing[k], pp)) {
        error_at(72, c.routine);
        break;
      }
    }
  }
  // Under control type 3 the axis mask is written after the arguments and before the call
  // operator, which the caller outputs once this check returns.
  if (call_class == 'S' && sw().control_type == 3) {
    output__operand(S.ic, literal_index(int32_t(sw().axis_mask())));
    output_operator(S.ic, op::DEFAULT_OBJECT);
    // The least count of a class 'F' routine is without its optional object:
    // a given object names axes, it is none of the per-axis arguments.
    int counted = n;
    if (routine_class == 'F' && n > 0 && c.passing[0] == 'O') --counted;
    // The least count already includes one per-axis argument, so each further axis needs one more.
    // With a least count of 2 and 3 axes the call must have 4 counted arguments: 4 - 2 + 1 = 3. If
    // a class 'F' call also gives an object, n is 5 and counted is 4.
    if (counted - lsym_min_args(record) + 1 != sw().axes) error_at(112, c.routine);
  }
}

call_context& open_call(compile_state& S, int routine, bool procedure) {
  return open_call_context(S, routine, procedure);
}

void close_call(compile_state& S) { close_call_context(S); }

void routine_ref(compile_state& S, int routine) {
  output__operand(S.ic, routine);
  output_operator(S.ic, op::ROUTINE_REF);
}

}  // namespace

// Types that are not arrays come back unchanged, so the caller need not test for an array first.
char get_array_elem_type_letter(char type) {
  switch (type) {
    case 'N': return 'I';
    case 'E': return 'R';
    case 'L': return 'B';
    default: return type;
  }
}

int system_routine(const char* name) {
  // Looked up like a name of a statement, whatever name the parser expects next.
  int context = get_lookup_context();
  // The parser's own context is put back after the lookup, so a rule action can ask for a routine
  // in the middle of a statement without changing how the next name is read.
  set_lookup_context(CTX_STATEMENTS);
  int i = 0;
  get__data_tbl_index(ENTRY_NAME, name, &i);
  set_lookup_context(context);
  // A name in neither LSYM nor the ICBI file stops the compilation, as the name comes from the
  // compiler and not from the source text. A checker build goes on without the record.
  if (!fe().host.checker_build && find_lsym_id(name) < 0 && find_icbi_id(name) < 0)
    fatal_error(fatal::INTERNAL, name);
  return i;
}

int port_routine(int port, const char* suffix) {
  std::string name = std::string(name_of(port)) + suffix;
  return system_routine(name.c_str());
}

// Calls nest as a stack: the context of an inner call lies above that of the call whose argument
// it is. The entry is reset because an earlier call at the same depth may have used it. Argument
// numbers start at 1, and -1 in either slot field means nothing is reserved.
call_context& open_call_context(compile_state& S, int routine, bool procedure) {
  if (S.call_depth >= CALL_CONTEXTS) fatal_error(fatal::BUFFER, "open_call_context");
  call_context& c = S.calls[S.call_depth++];
  c = call_context{};
  c.routine = int16_t(routine);
  c.arg = 1;
  c.procedure = procedure;
  c.slot = -1;
  c.object_slot = -1;
  return c;
}

void close_call_context(compile_state& S) {
  if (S.call_depth > 0) --S.call_depth;
}

// ---- compile state ----------------------------------------------------------------

void init_for_stack(compile_state& S) {
  S.for_sp = 0;
  S.for_stack[0] = 1;
  // Loop ids are handed out by incrementing first, so the first FOR loop gets id 2 and id 1 stays
  // with the code outside loops.
  S.next_for_id = 1;
  S.for_lines.clear();
  S.label_for_ids.assign(DATA_TABLE, 0);
}

void init_rout_q(compile_state& S) { S.rout_q.clear(); }

// Sets the state for a new compilation. In current_routine 0 stands for the main program, while -1
// in program and heading_routine means that none has been seen.
void init_compile_state(compile_state& S) {
  S.program = -1;
  S.current_routine = 0;
  S.heading_routine = -1;
  S.param_count = 0;
  S.return_type_flag = false;
  S.return_type = 0;
  S.value_returned = false;
  S.main_body = false;
  S.in_routine = false;
  S.called_as_procedure = false;
  S.name_q.clear();
  S.const_sign = 0;
  S.const_value = -1;
  S.label_q.clear();
  init_for_stack(S);
  init_rout_q(S);
  S.call_depth = 0;
  S.passing = 'V';
  S.in_handler = false;
  S.move = motion_state{};
  S.assign_target = -1;
  S.value_start = 0;
  S.in_move_target = false;
  S.target_mode = target_plain;
  S.target_start = 0;
  S.target_type = 0;
  S.uninit_open = false;
  S.move_flags = 0;
  set_lookup_context(CTX_PROGRAM_ID);
  set_defining(false);
  set_after_main(false);
}

// ---- program frame --------------------------------------------------------------------

void sa_program_id(compile_state& S, int id) {
  if (valid(id)) {
    set_id_kind(id, 'O');
    set_id_access(id, 'R');
  }
  S.program = int16_t(id);
  output__operand(S.ic, id >= 0 ? id : 0);
  output_operator(S.ic, op::PROGRAM);
  // The jump target is unknown until the main body starts, since routines may come in between. The
  // slot stays on the i-code stack meanwhile, so every structure inside those routines has to pop
  // exactly what it pushed.
  S.program_jump_slot = reserve(S);
  output_operator(S.ic, op::PROGRAM_JUMP);
  set_lookup_context(CTX_DEFINE);
  set_defining(true);
}

void sa_main_begin(compile_state& S) {
  int32_t slot = pop_position(S);
  // The patch comes before MAIN_BEGIN is written, so the program jump lands on that operator
  // itself.
  patch(S.ic, slot, icode_count(S.ic));
  output_operator(S.ic, op::MAIN_BEGIN);
  output_operator(S.ic, op::BODY);
  S.main_body = true;
  S.current_routine = 0;
}

void sa_block_begin(compile_state& S) {
  ++fe().lex.open_blocks;
  set_lookup_context(CTX_STATEMENTS);
  // Forward GOTOs are settled within one block. sa_block_end reports what is left, so a label in
  // another block never satisfies them.
  S.label_q.clear();
}

void sa_block_end(compile_state& S) {
  --fe().lex.open_blocks;
  set_lookup_context(CTX_END_ID);
  int routine = S.in_routine ? S.current_routine : 0;
  // One RETURN with a value anywhere in the body satisfies this test. It does not follow the
  // separate paths through the function.
  if (routine > 0 && get_id_kind(routine) == 'F' && !S.value_returned) error_at(75, routine);
  // A label leaves the queue when sa_label places it, so what remains was the target of a GOTO but
  // was never defined.
  for (int16_t label : S.label_q) error_at(16, label);
  S.label_q.clear();
  drop_trailing_end_stmt(S.ic);
  // The END of a routine is written here. For the main program sa_main_end writes it, after the
  // name that follows END has been compared.
  if (S.in_routine) {
    close_routine_scope();
    promote_undeclared_ids();
    set_current_scope(0);
    output__operand(S.ic, routine);
    output_operator(S.ic, op::END);
  }
}

void sa_main_end(compile_state& S, int end_id) {
  if (end_id >= 0 && end_id != S.program) error_at(12, end_id);
  set_current_scope(0);
  output__operand(S.ic, S.program >= 0 ? S.program : 0);
  output_operator(S.ic, op::END);
  set_after_main(true);
}

void sa_compilation_end(compile_state& S) {
  // sa_params_end removes a queued call when the routine's heading arrives, so an entry still here
  // was called but never defined.
  for (auto& r : S.rout_q) error_at(61, r.routine);
  S.rout_q.clear();
  output__operand(S.ic, S.program >= 0 ? S.program : 0);
  output_operator(S.ic, op::END_MODULE);
}

bool sa_in_routine(compile_state& S) { return S.in_routine; }

// ---- constants ---------------------------------------------------------------------------

void sa_const_section(compile_state&) {
  set_lookup_context(CTX_CONST);
  set_defining(true);
}

// Defining is off between the name and its value, because the value may itself be the name of an
// earlier constant that has to be found and not declared.
void sa_const_name(compile_state&) { set_defining(false); }

void sa_const_value_seen(compile_state&) { set_defining(true); }

short sa_const_value(compile_state& S, int value, int sign) {
  set_defining(true);
  S.const_value = int16_t(value);
  // The sign is only kept here; sa_const_define applies it when it copies the value to the new
  // name.
  S.const_sign = char(sign);
  return short(value);
}

void sa_const_define(compile_state& S, int id, int value) {
  if (!valid(id)) return;
  set_id_kind(id, 'Y');
  set_id_access(id, 'R');
  set_id_scope(id, uint8_t(get_current_scope()));
  // The test for value == id is needed because id was given kind 'Y' just above, so a constant
  // defined by itself would pass the kind test. A rejected value leaves the name an integer
  // constant, so later uses still find a type.
  if (!valid(value) || (get_id_kind(value) != 'Y' && get_id_kind(value) != 'C') || value == id) {
    set_id_data_type(id, 'I');
    return;
  }
  char type = get_id_data_type(value);
  set_id_data_type(id, type);
  if (type == 'R') {
    double v = get_id_real_value(value);
    set_id_real_value(id, S.const_sign == '-' ? -v : v);
  } else {
    int32_t v = get_id_value(value);
    // The negation is done unsigned, where overflow is defined. A value of 5 becomes -5, and the
    // smallest 32-bit integer wraps to itself instead of causing undefined behaviour.
    set_id_value(id, S.const_sign == '-' ? int32_t(0u - uint32_t(v)) : v);
  }
}

// ---- variables ---------------------------------------------------------------------------

void sa_var_section(compile_state& S) {
  set_lookup_context(CTX_DEFINE);
  set_defining(true);
  S.name_q.clear();
}

void sa_var_name(compile_state& S, int id) {
  if (S.name_q.size() >= NAME_QUEUE) fatal_error(fatal::BUFFER, "load__var_q");
  if (valid(id)) S.name_q.push_back(int16_t(id));
}

void sa_var_error(compile_state& S) {
  // The names collected so far are dropped, or the next type in the section would be given to them
  // too.
  S.name_q.clear();
  set_defining(true);
}

void sa_var_type_start(compile_state&) { set_defining(false); }

// Gives one type to all names collected since the last declaration. Type 0 leaves them undeclared
// and just empties the queue. A PATH inside a routine is reported and skipped, whereas one under
// another control type is reported but still declared.
void sa_var_type(compile_state& S, int type, int size) {
  set_defining(true);
  for (int16_t id : S.name_q) {
    if (type == 0) break;
    char kind = 'V';
    if (type == 'A') {
      if (sw().control_type != 3) error_at(88, id);
      if (S.in_routine) {
        error_at(83, id);
        continue;
      }
    }
    if (type == 'N' || type == 'E' || type == 'L') {
      kind = 'A';
      set_id_array_size(id, uint16_t(size));
    }
    set_id_kind(id, kind);
    set_id_data_type(id, char(type));
    set_id_scope(id, uint8_t(get_current_scope()));
  }
  S.name_q.clear();
}

// The size must be an integer constant from 1 to 255, so 255 is accepted and 256 gives error 63.
// After any error the result is 0, which no valid size can be.
short sa_array_size(compile_state&, int index) {
  if (!valid(index)) return 0;
  char kind = get_id_kind(index);
  if (!((kind == 'C' || kind == 'Y') && get_id_data_type(index) == 'I')) {
    error_at(62, index);
    return 0;
  }
  int32_t size = get_id_value(index);
  if (size < 1 || size > 255) {
    error_at(63, index);
    return 0;
  }
  return short(size);
}

// ---- routines ----------------------------------------------------------------------------

void sa_routine_keyword(compile_state& S) {
  set_lookup_context(CTX_ROUTINE_NAME);
  S.return_type_flag = false;
}

void sa_routine_name(compile_state& S, int id) {
  save_hash_count();
  new_routine_scope();
  S.param_count = 0;
  S.heading_routine = int16_t(id);
  S.in_routine = true;
  // Cleared at every heading, so a second function without RETURN is caught.
  S.value_returned = false;
  S.return_type = 0;
  S.called_as_procedure = false;
  S.name_q.clear();
  if (valid(id)) {
    // For a routine this field holds the number of its scope; sa_label and sa_goto use the same
    // field of a label for its loop id.
    set_id_for_id(id, uint8_t(get_current_scope()));
    set_id_value(id, icode_count(S.ic));
    // This must be taken before the parameters are entered, as param_type counts on from this
    // index to find them.
    set_id_storage_offset(id, uint16_t(get_data_tbl_count()));
  }
  set_lookup_context(CTX_PARAMETERS);
  set_defining(true);
  output__operand(S.ic, id >= 0 ? id : 0);
  output_operator(S.ic, op::ROUTINE);
}

void sa_param_name(compile_state& S, int id) {
  if (S.name_q.size() >= NAME_QUEUE) fatal_error(fatal::BUFFER, "load__var_q");
  if (valid(id)) S.name_q.push_back(int16_t(id));
  // The count goes up even when the id is not valid, so it reflects the names written in the
  // heading.
  ++S.param_count;
}

void sa_param_type(compile_state& S, int type) {
  for (int16_t id : S.name_q) {
    if (type == 0) break;
    if (type == 'A' && sw().control_type != 3) error_at(88, id);
    set_id_kind(id, 'M');
    set_id_data_type(id, char(type));
    set_id_scope(id, uint8_t(get_current_scope()));
  }
  S.name_q.clear();
}

void sa_params_end(compile_state& S) {
  int r = S.heading_routine;
  if (valid(r)) set_id_param_count(r, uint8_t(S.param_count));
  // Calls seen before the definition are checked now, as the number and types of the parameters
  // are known at last. The record held the types of those calls, with integer and real already
  // merged to real.
  if (routine_call_record* q = valid(r) ? queued_call(S, r) : nullptr) {
    if (q->count < S.param_count) {
      error_at(55, r);
    } else if (q->count > S.param_count) {
      error_at(56, r);
    } else {
      for (int k = 0; k < q->count && k < CALL_ARGS; ++k)
        if (!assignable(q->types[k], param_type(r, k))) {
          error_at(57, r);
          break;
        }
    }
    // Only procedure calls are ever queued, so an entry found here proves the routine was called
    // as one. sa_heading_end reports error 73 if a return type follows.
    S.called_as_procedure = true;
    // The erase turns the pointer back into an index, and q must not be used after it.
    S.rout_q.erase(S.rout_q.begin() + (q - S.rout_q.data()));
  }
  S.return_type_flag = true;
}

void sa_return_type(compile_state& S, int type) {
  switch (type) {
    case 'N': case 'E': case 'L':
      error_at(69, S.heading_routine);
      break;
    case 'A':
      error_at(82, S.heading_routine);
      if (sw().control_type != 3) error_at(88, S.heading_routine);
      break;
    default:
      break;
  }
  // The type is stored even after an error, so sa_heading_end still makes the routine a function.
  S.return_type = char(type);
}

// A return type decides between function and procedure. The routine becomes current only here,
// once its kind is settled, and sa_return, sa_return_value and sa_routine_end rely on that.
void sa_heading_end(compile_state& S) {
  int r = S.heading_routine;
  if (valid(r)) {
    if (S.return_type) {
      if (S.called_as_procedure) error_at(73, r);
      set_id_kind(r, 'F');
      set_id_data_type(r, S.return_type);
    } else {
      set_id_kind(r, 'P');
    }
    set_id_param_count(r, uint8_t(S.param_count));
    set_id_access(r, 'R');
  }
  S.current_routine = int16_t(r >= 0 ? r : 0);
  S.return_type_flag = false;
}

void sa_routine_body(compile_state& S) { output_operator(S.ic, op::BODY); }

void sa_routine_end(compile_state& S, int end_id) {
  if (end_id >= 0 && end_id != S.current_routine) error_at(17, end_id);
  S.current_routine = 0;
  S.heading_routine = -1;
  S.in_routine = false;
  set_current_scope(0);
}

// ---- labels and GOTO --------------------------------------------------------------------

void sa_label(compile_state& S, int id) {
  if (!valid(id)) return;
  char kind = get_id_kind(id);
  if (kind == 'B') {
    error_at(38, id);
  } else if (kind != '0') {
    error_at(39, id);
  }
  // The label was used if a forward GOTO queued it. Removing it here is what keeps sa_block_end
  // from reporting it as undefined.
  bool used = false;
  for (size_t i = 0; i < S.label_q.size(); ++i)
    if (S.label_q[i] == id) {
      used = true;
      S.label_q.erase(S.label_q.begin() + long(i));
      break;
    }
  int inner = innermost_for(S);
  // For a label with pending GOTOs the loop noted by the first of them must be the loop the label
  // stands in. A GOTO in loop 2 to a label outside all loops compares 2 with 1 and gives error 68.
  // Without pending GOTOs the label sets the loop itself.
  if (used && S.label_for_ids[size_t(id)] != 0) {
    if (S.label_for_ids[size_t(id)] != inner) error_at(68, id);
  } else {
    S.label_for_ids[size_t(id)] = uint16_t(inner);
  }
  set_id_for_id(id, uint8_t(S.label_for_ids[size_t(id)]));
  set_id_kind(id, 'B');
  set_id_access(id, 'R');
  set_id_scope(id, uint8_t(get_current_scope()));
  set_id_value(id, icode_count(S.ic));
}

void sa_goto(compile_state& S, int id) {
  if (!valid(id)) return;
  int inner = innermost_for(S);
  char kind = get_id_kind(id);
  // A backward jump can be checked at once, as the label's loop is known. For a name not yet
  // defined the first GOTO notes its own loop, and later GOTOs and the label are compared with
  // that.
  if (kind == 'B') {
    if (S.label_for_ids[size_t(id)] != inner) error_at(68, id);
  } else if (kind == '0') {
    bool queued = false;
    for (int16_t l : S.label_q) queued = queued || l == id;
    if (!queued) {
      if (S.label_q.size() >= LABEL_QUEUE) fatal_error(fatal::BUFFER, "load_label_q");
      S.label_q.push_back(int16_t(id));
    }
    uint16_t& f = S.label_for_ids[size_t(id)];
    if (f == 0) f = uint16_t(inner);
    else if (f != inner) error_at(68, id);
    set_id_for_id(id, uint8_t(f));
  } else {
    error_at(39, id);
  }
  statement_step_mark(S);
  output__operand(S.ic, id);
  output_operator(S.ic, op::GOTO);
}

// ---- calls -----------------------------------------------------------------------------------

void sa_call_open(compile_state& S, int id, bool procedure) {
  if (procedure) statement_step_mark(S);
  // An invalid id still opens a context, with routine 0, so the arguments and the end of the call
  // find an entry to work on.
  call_context& c = open_call(S, valid(id) ? id : 0, procedure);
  if (!valid(id)) {
    routine_ref(S, 0);
    return;
  }
  char kind = get_id_kind(id);
  if (!procedure && S.in_handler && kind != 'N') error_at(74, id);
  int record = (kind == 'D' || kind == 'N') ? find_bi_record(id) : -1;
  if (record >= 0 && lsym_routine_class(record) == 'V') {
    // The family member is known once the arguments are.
    c.slot = int16_t(reserve(S));
    pop_position(S);
    output_operator(S.ic, op::ROUTINE_REF);
    return;
  }
  routine_ref(S, id);
  if (record >= 0) {
    char call_class = lsym_call_class(record);
    if (call_class == 'D' || call_class == 'U') {
      // The record counts the default object as a parameter, and pass 2 pops
      // it: it goes first in every call, procedure or function.
      if (sw().control_type == 3) {
        output__operand(S.ic, literal_index(int32_t(sw().default_object)));
        output_operator(S.ic, op::ARG_OBJECT);
        c.default_object = true;
      }
    } else if (!procedure && lsym_routine_class(record) == 'F') {
      // Two adjacent words are kept free, one for the object literal and one for its operator,
      // because it is not yet known whether the first argument names an object. Both are filled
      // later by index and so leave the stack at once.
      c.object_slot = int16_t(reserve(S));
      pop_position(S);
      reserve(S);
      pop_position(S);
    }
  }
}

void sa_argument(compile_state& S, int type) {
  if (S.call_depth == 0) return;
  call_context& c = S.calls[S.call_depth - 1];
  if (c.arg > CALL_ARGS) fatal_error(fatal::BUFFER, "load_call_args");
  int k = c.arg - 1;
  char passing = S.passing;
  c.types[k] = char(type);
  c.passing[k] = passing;
  ++c.arg;
  if (passing == 'O') {
    // fill_object_slots has already written both the operand and the operator, so a second
    // ARG_OBJECT here would pass the object twice.
    if (c.object_filled) return;  // went into the reserved object slots
    output_operator(S.ic, op::ARG_OBJECT);
    return;
  }
  if (passing == 'P') {
    output_operator(S.ic, op::ARG_PATH);
    return;
  }
  int record = valid(c.routine) ? find_bi_record(c.routine) : -1;
  // The second argument of a class 'P' routine gets its own operator, whatever its type, unless it
  // is passed as an object or a path.
  if (k == 1 && record >= 0 && lsym_routine_class(record) == 'P') {
    output_operator(S.ic, op::ARG_NODE);
    return;
  }
  if (passing == 'R') output_operator(S.ic, type == 'R' ? op::ARG_REFERENCE_REAL : op::ARG_REFERENCE);
  else output_operator(S.ic, type == 'R' ? op::ARG_VALUE_REAL : op::ARG_VALUE);
}

// The object slots of a class 'F' call still open take the -f default.
static void fill_default_object(compile_state& S, call_context& c) {
  if (c.object_slot < 0 || c.object_filled) return;
  patch(S.ic, c.object_slot, literal_index(int32_t(sw().default_object)));
  // The operator is patched in as its negated code, in the word right after the operand.
  patch(S.ic, c.object_slot + 1, -op::ARG_OBJECT);
  c.object_filled = true;
}

// Succeeds only before the first argument is counted and while the slots are open. On false
// nothing was written, and sa_argument will output ARG_OBJECT for the object itself.
bool fill_object_slots(compile_state& S, int32_t mask) {
  if (S.call_depth == 0) return false;
  call_context& c = S.calls[S.call_depth - 1];
  if (c.object_slot < 0 || c.object_filled || c.arg != 1) return false;
  patch(S.ic, c.object_slot, literal_index(mask));
  patch(S.ic, c.object_slot + 1, -op::ARG_OBJECT);
  c.object_filled = true;
  return true;
}

void sa_procedure_call_end(compile_state& S) {
  if (S.call_depth == 0) return;
  call_context& c = S.calls[S.call_depth - 1];
  // Open object slots must be filled before the call is finished, as nothing patches them once the
  // context is closed.
  fill_default_object(S, c);
  char kind = get_id_kind(c.routine);
  switch (kind) {
    case '0': {
      if (routine_call_record* q = queued_call(S, c.routine)) {
        int n = c.arg - 1;
        if (q->count < n) error_at(60, c.routine);
        else if (q->count > n) error_at(59, c.routine);
        else
          for (int k = 0; k < n && k < CALL_ARGS; ++k) {
            char a = c.types[k], b = q->types[k];
            if (a == b) continue;
            // Two calls that differ only in integer and real merge to real. If one passes 1 and
            // the next 2.5, the record keeps 'R', so a later definition with a real parameter fits
            // both and one with an integer parameter gives error 57.
            if ((a == 'I' && b == 'R') || (a == 'R' && b == 'I')) q->types[k] = 'R';
            else {
              error_at(58, c.routine);
              break;
            }
          }
      } else {
        queue_call(S, &c, c.routine);
      }
      output_operator(S.ic, op::CALL_USER_PROCEDURE);
      break;
    }
    case 'D':
      builtin_check(S, c);
      output_operator(S.ic, op::CALL_PROCEDURE);
      end_stmt(S);
      break;
    case 'P':
      definition_check(c);
      output_operator(S.ic, op::CALL_USER_PROCEDURE);
      break;
    default:
      error_at(15, c.routine);
      break;
  }
  close_call(S);
}

// Finishes a call within an expression and returns the type of its result. The passing letter goes
// back to 'V' because a result is a value, whatever the last argument was. The kind is read before
// the check, which may replace c.routine by a family member.
short sa_function_call_end(compile_state& S) {
  S.passing = 'V';
  if (S.call_depth == 0) return 'I';
  call_context& c = S.calls[S.call_depth - 1];
  fill_default_object(S, c);
  char kind = get_id_kind(c.routine);
  if (kind == 'F') {
    definition_check(c);
    output_operator(S.ic, op::CALL_USER_FUNCTION);
  } else if (kind == 'N') {
    builtin_check(S, c);
    output_operator(S.ic, op::CALL_FUNCTION_END);
    end_stmt(S);
  } else {
    error_at(14, c.routine);
  }
  char type = get_id_data_type(c.routine);
  close_call(S);
  return type;
}

// Handles a call without an argument list. It opens no call context, so the default objects that
// sa_call_open and builtin_check would add are written here directly.
void sa_procedure_alone(compile_state& S, int id) {
  if (!valid(id)) return;
  statement_step_mark(S);
  routine_ref(S, id);
  char kind = get_id_kind(id);
  switch (kind) {
    case '0':
      if (routine_call_record* q = queued_call(S, id)) {
        if (q->count > 0) error_at(59, id);
      } else {
        queue_call(S, nullptr, id);
      }
      output_operator(S.ic, op::CALL_USER_PROCEDURE);
      break;
    case 'D': {
      int record = find_bi_record(id);
      // A routine without an LSYM record has no separate least count, so its full parameter count
      // is used.
      int least = record >= 0 ? lsym_min_args(record) : get_id_param_count(id);
      if (least > 0) error_at(55, id);
      if (record >= 0 && sw().control_type == 3) {
        // The words a call with arguments pushes besides them, which the
        // record's count includes.
        char call_class = lsym_call_class(record);
        if (call_class == 'D' || call_class == 'U') {
          output__operand(S.ic, literal_index(int32_t(sw().default_object)));
          output_operator(S.ic, op::ARG_OBJECT);
        } else if (call_class == 'S') {
          if (sw().axes != 1) error_at(121, id);
          output__operand(S.ic, literal_index(int32_t(sw().axis_mask())));
          output_operator(S.ic, op::DEFAULT_OBJECT);
        }
      }
      output_operator(S.ic, op::CALL_PROCEDURE);
      end_stmt(S);
      break;
    }
    case 'P':
      if (get_id_param_count(id) > 0) error_at(55, id);
      output_operator(S.ic, op::CALL_USER_PROCEDURE);
      break;
    default:
      error_at(15, id);
      break;
  }
}

void sa_uninit_procedure_start(compile_state& S) { open_call(S, 0, true); }

void sa_uninit_statement(compile_state& S) {
  report_error(15, "UNINIT");
  // The context is closed only if it is the one with routine 0 on top, so the context of a real
  // call is left alone.
  if (S.call_depth > 0 && S.calls[S.call_depth - 1].routine == 0) close_call(S);
}

// ---- structured statements ---------------------------------------------------------------

void sa_if_start(compile_state& S) {
  ++fe().lex.open_blocks;
  statement_step_mark(S);
}

void sa_if_then(compile_state& S, int type) {
  if (type != 'B') report_error(31, get_token_text());
  // The slot takes the jump for a false condition. It stays on the i-code stack until ELSE or
  // ENDIF pops it.
  reserve_slot(S.ic);
  output_operator(S.ic, op::IF_THEN);
  output_operator(S.ic, op::END_STMT);
}

void sa_else(compile_state& S) {
  int32_t if_slot = pop_position(S);
  reserve_slot(S.ic);
  output_operator(S.ic, op::ELSE);
  // The patch follows the ELSE operator, so a false condition lands behind the jump that ends the
  // THEN part. The slot reserved for that jump is now on the stack in place of the IF slot.
  patch(S.ic, if_slot, icode_count(S.ic));
}

void sa_endif(compile_state& S) {
  --fe().lex.open_blocks;
  // Pops the slot of IF_THEN or, if there was an ELSE, that of ELSE. One pop is right in both
  // cases.
  patch(S.ic, pop_position(S), icode_count(S.ic));
}

void sa_while_start(compile_state& S) {
  ++fe().lex.open_blocks;
  output_operator(S.ic, op::WHILE);
  // The start is noted after the WHILE operator but before the step mark and the condition, so
  // both run again on each pass.
  push_i_code_stack(S.ic, icode_count(S.ic));
  statement_step_mark(S);
}

void sa_while_do(compile_state& S, int type) {
  if (type != 'B') report_error(31, get_token_text());
  reserve_slot(S.ic);
  output_operator(S.ic, op::WHILE_DO);
}

void sa_endwhile(compile_state& S) {
  --fe().lex.open_blocks;
  // The exit slot was pushed after the start position and so comes off first. The exit is patched
  // after ENDWHILE is written, to land behind the backward jump.
  int32_t slot = pop_position(S);
  int32_t start = pop_position(S);
  output__operand(S.ic, start >= 0 ? start : 0);
  output_operator(S.ic, op::ENDWHILE);
  patch(S.ic, slot, icode_count(S.ic));
}

void sa_repeat_start(compile_state& S) {
  output_operator(S.ic, op::REPEAT);
  // The loop leaves only at UNTIL, so a start position is enough and no exit slot is reserved.
  push_i_code_stack(S.ic, icode_count(S.ic));
}

void sa_until_start(compile_state& S) { statement_step_mark(S); }

void sa_until(compile_state& S, int type) {
  if (type != 'B') report_error(31, get_token_text());
  int32_t start = pop_position(S);
  output__operand(S.ic, start >= 0 ? start : 0);
  output_operator(S.ic, op::UNTIL);
  output_operator(S.ic, op::END_STMT);
}

void sa_for_start(compile_state& S) {
  ++fe().lex.open_blocks;
  if (S.for_sp + 1 >= FOR_STACK) fatal_error(fatal::BUFFER, "push_for_stack");
  // Every loop gets a fresh id, even at the same depth: two loops in a row get 2 and 3. That is
  // how a GOTO from one into the other is caught.
  S.for_stack[++S.for_sp] = ++S.next_for_id;
  S.for_lines.push_back(get_line_number());
  S.for_counters.push_back(0);
}

void sa_for_counter(compile_state& S, int id) {
  if (valid(id)) {
    char kind = get_id_kind(id);
    // The counter must be a plain integer variable or parameter. After the error the id is still
    // kept, so the operands written later name an entry.
    if (!((kind == 'V' || kind == 'M') && get_id_data_type(id) == 'I')) error_at(67, id);
    if (!S.for_counters.empty()) S.for_counters.back() = int16_t(id);
  }
  output_operator(S.ic, op::FOR_COUNTER);
}

void sa_for_value_start(compile_state&) {}

void sa_for_limit_start(compile_state& S, int) {
  int counter = S.for_counters.empty() ? 0 : S.for_counters.back();
  output__operand(S.ic, counter);
  output_operator(S.ic, op::ASSIGN);
  // The step is recorded with the line saved by sa_for_start, since the header may have run on to
  // a later line by now.
  output__operand(S.ic, record_step(S.for_lines.empty() ? 0 : S.for_lines.back()));
}

void sa_for_do(compile_state& S, int direction, int limit_type) {
  if (limit_type != 'I') report_error(32, get_token_text());
  int counter = S.for_counters.empty() ? 0 : S.for_counters.back();
  // The start position is taken after the limit's code, so the jump back from ENDFOR does not
  // evaluate the limit again. The counter operand and the exit slot lie behind it.
  push_i_code_stack(S.ic, icode_count(S.ic));
  output__operand(S.ic, counter);
  reserve_slot(S.ic);
  output_operator(S.ic, direction == tok::DOWNTO ? op::DOWNTO : op::TO);
}

void sa_endfor(compile_state& S) {
  --fe().lex.open_blocks;
  if (S.for_sp <= 0) fatal_error(fatal::BUFFER, "pop_for_stack");
  // The loop is left before any following label or GOTO is seen, so those compare with the
  // enclosing loop's id again.
  --S.for_sp;
  if (!S.for_lines.empty()) S.for_lines.pop_back();
  if (!S.for_counters.empty()) S.for_counters.pop_back();
  int32_t slot = pop_position(S);
  int32_t start = pop_position(S);
  output__operand(S.ic, start >= 0 ? start : 0);
  output_operator(S.ic, op::ENDFOR);
  patch(S.ic, slot, icode_count(S.ic));
}

void sa_return(compile_state& S) {
  // Routine 0 is the main program, where RETURN is an error; a function must use the form with a
  // value.
  int r = S.current_routine;
  if (r > 0 && get_id_kind(r) == 'F') report_error(51, get_token_text());
  if (r == 0) report_error(53, get_token_text());
  statement_step_mark(S);
  output_operator(S.ic, op::RETURN);
}

void sa_return_value_start(compile_state& S) { statement_step_mark(S); }

void sa_return_value(compile_state& S, int type) {
  int r = S.current_routine;
  if (r == 0) report_error(53, get_token_text());
  else if (get_id_kind(r) != 'F') report_error(52, get_token_text());
  else if (!assignable(char(type), get_id_data_type(r))) report_error(54, get_token_text());
  output_operator(S.ic, op::RETURN_VALUE);
  // Set even when an error was reported above, so the same RETURN does not also lead to error 75
  // at the end of the block.
  S.value_returned = true;
}

// DELAY is compiled as a call of the built-in of that name, but without a call context. sa_delay
// must follow with the argument and call operators once the expression has been written.
void sa_delay_start(compile_state& S) {
  statement_step_mark(S);
  routine_ref(S, system_routine("DELAY"));
}

void sa_delay(compile_state& S, int type) {
  if (type != 'I') report_error(32, get_token_text());
  output_operator(S.ic, op::ARG_VALUE);
  output_operator(S.ic, op::CALL_PROCEDURE);
  end_stmt(S);
}
