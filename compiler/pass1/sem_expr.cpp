// Rule actions: operands, expressions and their type checks, position
// values, UNINIT and assignments.
//
// The value of an expression on the parser's stack is its data type letter;
// the passing letter of its last operand is kept in the compile state.
#include <algorithm>
#include <cstring>
#include <string>

#include "actions.h"
#include "errors.h"
#include "lexer.h"
#include "symfile.h"
#include "symtab.h"

namespace {

const front_switches& sw() { return fe().sw; }

// Ids index the data table, so a negative id or one past the table's count fails. The actions test
// this before they read an entry's attributes.
bool valid(int id) { return id >= 0 && id < get_data_tbl_count(); }

// N, E and L are the whole-array letters for elements of I, R and B, the same pairing that
// whole_sysvar_type makes.
bool is_array_type(char t) { return t == 'N' || t == 'E' || t == 'L'; }
bool is_number(char t) { return t == 'I' || t == 'R'; }

char element_type(int id) { return get_array_elem_type_letter(get_id_data_type(id)); }

// SSYM gives an array system variable the letter of its elements; named
// without an index it is an array of them.
char whole_sysvar_type(int id) {
  char t = get_id_data_type(id);
  // A size of 0 marks a scalar, whose letter stands as it is. With a size of 4, an R entry answers
  // E instead.
  if (get_id_array_size(id) == 0) return t;
  switch (t) {
    case 'I': return 'N';
    case 'R': return 'E';
    case 'B': return 'L';
    default: return t;
  }
}

bool is_variable(int id) {
  char k = get_id_kind(id);
  return k == 'V' || k == 'A' || k == 'M';
}
bool is_path(int id) { return valid(id) && is_variable(id) && get_id_data_type(id) == 'A'; }
// Kind A counts as an array whatever its letter, while V and M need an array letter. A kind S
// entry fails here even when it has a size, so callers test get_id_array_size for system
// variables.
bool is_array(int id) { return valid(id) && (get_id_kind(id) == 'A' || (is_variable(id) && is_array_type(get_id_data_type(id)))); }

// A name never declared is reported once and becomes an INTEGER variable.
// System variables missing from SSYM were reported by the look-up.
void declare_on_use(int id) {
  if (!valid(id) || get_id_kind(id) != '0' || get_id_name(id)[0] == '$') return;
  report_error(13, get_id_name(id));
  // Once the kind is no longer '0', later uses of the name return at the first test, and the
  // checks that follow see a scalar INTEGER.
  set_id_kind(id, 'V');
  set_id_data_type(id, 'I');
}

// Handler code carries no END_STMT. Testing that here lets the callers write the same sequence
// inside and outside handlers.
void end_stmt(compile_state& S) {
  if (!S.in_handler) output_operator(S.ic, op::END_STMT);
}

// A negative id is written as entry 0, so the word cannot be taken for an operator, which
// insert_pos_call stores as a negated code.
void operand(compile_state& S, int id) { output__operand(S.ic, id >= 0 ? id : 0); }

// Constants go out as the index of a literal entry, not as the number itself.
void lit(compile_state& S, int32_t value) { output__operand(S.ic, literal_index(value)); }

void type_error(int number) { report_error(number, get_token_text()); }

// Condition handlers run outside any routine's frame: the variables they
// name must be of the program level.
void handler_scope_check(const compile_state& S, int id) {
  if (S.in_handler && is_variable(id) && get_id_scope(id) != 0) report_error(40, get_id_name(id));
}

// call_depth counts the open calls, so the innermost one sits at depth - 1. Outside a call the
// answer is null, which callers must test.
call_context* top_call(compile_state& S) { return S.call_depth > 0 ? &S.calls[S.call_depth - 1] : nullptr; }

// An object on control type 3 must be a configured axis; other types have none.
void check_object(int id) {
  // The object's value is a bit mask, and one bit shared with the configured mask is enough. Mask
  // 6 against configured 3 shares bit 2 and passes; mask 4 against 3 shares nothing and gets 117.
  uint32_t mask = uint32_t(get_id_value(id));
  if (sw().control_type == 3) {
    if ((mask & sw().configured) == 0) report_error(117, get_id_name(id));
  } else {
    report_error(211, get_id_name(id));
  }
}

// Argument operator of the value just compiled, by its passing letter.
void argument_operator(compile_state& S, char type) {
  // Only the letter R selects a reference operator; every other passing letter takes the value
  // operators. An R type picks the _REAL form of either.
  if (S.passing == 'R') output_operator(S.ic, type == 'R' ? op::ARG_REFERENCE_REAL : op::ARG_REFERENCE);
  else output_operator(S.ic, type == 'R' ? op::ARG_VALUE_REAL : op::ARG_VALUE);
}

// Puts [POS] ROUTINE_REF in front of the words from start on. No slot is
// pending inside an expression, so shifting its words moves no target.
void insert_pos_call(compile_state& S, int32_t start) {
  int pos = system_routine("POS");
  output__operand(S.ic, 0);  // room, checked against the capacity
  output__operand(S.ic, 0);
  std::vector<int32_t>& w = S.ic.words;
  // The two reserved words are already counted in the size, so size - 2 is the old end and the
  // last legal place. A start outside the range falls back to it, which keeps the rotation in
  // bounds.
  if (start < 0 || size_t(start) > w.size() - 2) start = int32_t(w.size() - 2);
  // With words a b c and start 1, the list is a b c 0 0 before this line and a 0 0 b c after it.
  // The two zeros then take the routine and its operator.
  std::rotate(w.begin() + start, w.end() - 2, w.end());
  w[size_t(start)] = pos;
  w[size_t(start) + 1] = -op::ROUTINE_REF;
}

// ---- operator choice ---------------------------------------------------------------

struct arith_errors {
  int integer, real, other;
};
constexpr arith_errors add_errors{23, 22, 24}, mul_errors{27, 25, 26};

// Result type of + - * / by the error matrix; *error is 0 when the pair is legal.
char numeric_result(char l, char r, arith_errors e, int* error) {
  *error = 0;
  // An illegal pair still yields a type, so the expression around it can go on. I + B sets error
  // 23 and answers I; I + R is legal and answers R.
  if (l == 'I') {
    if (!is_number(r)) *error = e.integer;
    return r == 'R' ? 'R' : 'I';
  }
  if (l == 'R') {
    if (!is_number(r)) *error = e.real;
    return 'R';
  }
  // The left side is no number from here on, so the right side picks the error and the result
  // type.
  if (r == 'I') {
    *error = e.integer;
    return 'I';
  }
  if (r == 'R') {
    *error = e.real;
    return 'R';
  }
  *error = e.other;
  // With no number on either side the left letter is kept: P + P sets error 24 and stays P.
  return l;
}

// Relational operators: the _BOOL operator of each group; _REAL is +1, _INT +2.
int relation_base(int relop) {
  switch (relop) {
    case '=': return op::EQ_BOOL;
    case tok::NE: return op::NE_BOOL;
    case '<': return op::LT_BOOL;
    case tok::LE: return op::LE_BOOL;
    case '>': return op::GT_BOOL;
    default: return op::GE_BOOL;
  }
}

}  // namespace

// ---- expression operators --------------------------------------------------------------

short sa_relation(compile_state& S, int left, int relop, int right) {
  // A computed result has no storage to refer to, so it can be passed by value only. The other
  // operator actions reset the letter for the same reason.
  S.passing = 'V';
  char l = char(left), r = char(right);
  int error = 0, group = 2;  // 0 BOOL, 1 REAL, 2 INT
  if (l == 'B') {
    if (r != 'B') error = 18;
    group = 0;
  } else if (l == 'I') {
    if (!is_number(r)) error = 20;
    group = r == 'R' ? 1 : 2;
  } else if (l == 'R') {
    if (!is_number(r)) error = 19;
    group = 1;
  } else {
    error = r == 'B' ? 18 : r == 'I' ? 20 : r == 'R' ? 19 : 21;
    group = r == 'B' ? 0 : r == 'R' ? 1 : 2;
  }
  if (error) type_error(error);
  output_operator(S.ic, relation_base(relop) + group);
  return 'B';
}

short sa_binary(compile_state& S, int left, int oper, int right) {
  S.passing = 'V';
  char l = char(left), r = char(right), result = l;
  int error = 0, code = 0;
  switch (oper) {
    case '+':
    case '-': {
      // The operator follows the result type and not the left operand, so I + R is written as
      // ADD_REAL.
      result = numeric_result(l, r, add_errors, &error);
      bool real = result == 'R';
      code = oper == '+' ? (real ? op::ADD_REAL : op::ADD_INT) : (real ? op::SUB_REAL : op::SUB_INT);
      break;
    }
    case '*':
      result = numeric_result(l, r, mul_errors, &error);
      code = result == 'R' ? op::MUL_REAL : op::MUL_INT;
      break;
    case '/':
      result = numeric_result(l, r, mul_errors, &error);
      // Division answers R even for I / I, where numeric_result gave I. After an error the letter
      // numeric_result chose is kept.
      if (!error) result = 'R';
      code = op::DIVIDE;
      break;
    case tok::OR:
    case tok::AND: {
      // Two integers or two booleans are legal, with no mixing. After error 29 the left type still
      // picks the operator and is the result.
      bool legal = (l == 'I' && r == 'I') || (l == 'B' && r == 'B');
      if (!legal) error = 29;
      bool boolean = l == 'B';
      code = oper == tok::OR ? (boolean ? op::OR_BOOL : op::OR_INT) : (boolean ? op::AND_BOOL : op::AND_INT);
      break;
    }
    case tok::DIV:
    case tok::MOD:
      if (!(l == 'I' && r == 'I')) error = 28;
      result = 'I';
      code = oper == tok::DIV ? op::DIV : op::MOD;
      break;
    default:
      // An operator that is none of the above writes no code and leaves the left type.
      return short(l);
  }
  if (error) type_error(error);
  output_operator(S.ic, code);
  return short(result);
}

short sa_unary(compile_state& S, int sign, int type) {
  S.passing = 'V';
  // A reported operand keeps its type and still gets its operator. A plus sign is written out as
  // PLUS, not dropped.
  if (!is_number(char(type))) type_error(30);
  output_operator(S.ic, sign == '-' ? op::NEGATE : op::PLUS);
  return short(type);
}

short sa_not(compile_state& S, int type) {
  S.passing = 'V';
  if (type != 'B' && type != 'I') type_error(29);
  // Any type other than B, a reported one included, takes the integer form, and the type is
  // returned unchanged.
  output_operator(S.ic, type == 'B' ? op::NOT_BOOL : op::NOT_INT);
  return short(type);
}

short sa_parenthesised(compile_state& S, int type) {
  // An object in parentheses is still the object (its mask may already sit
  // in the call's object slots); anything else is a value.
  if (type != 'O') S.passing = 'V';
  // A parenthesised array or path is refused only while a call is open. Outside a call it passes
  // through with its type.
  if (S.call_depth > 0 && (is_array_type(char(type)) || type == 'A')) type_error(81);
  return short(type);
}

// ---- operands ----------------------------------------------------------------------------------

short sa_operand_id(compile_state& S, int id) {
  S.passing = 'V';
  if (!valid(id)) return 'I';
  declare_on_use(id);
  // The name's word goes out before its kind is examined. The routine kinds below only add
  // ROUTINE_REF behind it, and a misplaced name still leaves one operand for the operators that
  // follow.
  output__operand(S.ic, id);
  char kind = get_id_kind(id);
  switch (kind) {
    case 'B': report_error(79, get_id_name(id)); break;
    case 'D': report_error(76, get_id_name(id)); break;
    case 'O': report_error(78, get_id_name(id)); break;
    case 'P': report_error(77, get_id_name(id)); break;
    case 'R': report_error(44, get_id_name(id)); break;
    case 'F':
      // A user function named without arguments is a call.
      output_operator(S.ic, op::ROUTINE_REF);
      // Errors 55 and 74 do not stop the call from being written, so the expression still has a
      // function result to work on.
      if (get_id_param_count(id) > 0) report_error(55, get_id_name(id));
      if (S.in_handler) report_error(74, get_id_name(id));
      output_operator(S.ic, op::CALL_USER_FUNCTION);
      break;
    case 'N': {
      output_operator(S.ic, op::ROUTINE_REF);
      // A negative record means the table has no details for the built-in, and its own parameter
      // count is used for error 55 instead.
      int record = find_bi_record(id);
      if (record >= 0) {
        if (lsym_min_args(record) > 0) report_error(55, get_id_name(id));
        if (lsym_call_class(record) == 'S' && sw().axes != 1) report_error(121, get_id_name(id));
        char call_class = lsym_call_class(record);
        bool type3 = sw().control_type == 3;
        // Routine class F gets the default object's mask on every control type. Call classes D and
        // U get it on type 3 only.
        bool object = lsym_routine_class(record) == 'F' || ((call_class == 'D' || call_class == 'U') && type3);
        if (object) {
          lit(S, int32_t(sw().default_object));
          output_operator(S.ic, op::ARG_OBJECT);
        }
        // As in a call with arguments: the record's count includes the mask.
        if (call_class == 'S' && type3) {
          lit(S, int32_t(sw().axis_mask()));
          output_operator(S.ic, op::DEFAULT_OBJECT);
        }
      } else if (get_id_param_count(id) > 0) {
        report_error(55, get_id_name(id));
      }
      output_operator(S.ic, op::CALL_FUNCTION_END);
      end_stmt(S);
      break;
    }
    case 'V':
    case 'A':
    case 'M':
      // The passing letter is set after the type has been settled: P for a path, R for any other
      // variable, which lets a call take it by reference.
      S.passing = get_id_data_type(id) == 'A' ? 'P' : 'R';
      handler_scope_check(S, id);
      break;
    default:
      break;
  }
  // The type is read last, after declare_on_use may have changed it, so an undeclared name answers
  // I.
  return get_id_data_type(id);
}

short sa_literal(compile_state& S, int id) {
  S.passing = 'V';
  if (!valid(id)) return 'I';
  output__operand(S.ic, id);
  return get_id_data_type(id);
}

short sa_signed_literal(compile_state& S, int sign, int id) {
  short type = sa_literal(S, id);
  // The code is postfix, so the sign follows its literal, and a plus sign writes PLUS just as in
  // sa_unary.
  output_operator(S.ic, sign == '-' ? op::NEGATE : op::PLUS);
  return type;
}

short sa_operand_object(compile_state& S, int id) {
  S.passing = 'O';
  if (!valid(id)) return 'O';
  uint32_t mask = uint32_t(get_id_value(id));
  check_object(id);
  if (S.call_depth == 0) report_error(123, get_id_name(id));
  // A mask that fill_object_slots takes needs no operand of its own. Only when it returns false
  // does the mask go out as a literal.
  if (!fill_object_slots(S, int32_t(mask))) lit(S, int32_t(mask));
  return 'O';
}

short sa_bare_sysvar(compile_state&, int id) {
  if (!valid(id) || get_id_kind(id) != 'S') return short(id);
  int axes = sw().axes;
  // M is refused on a one-axis system and S on one with several axes, while N is reported whatever
  // the axis count.
  switch (get_id_axis_req(id)) {
    case 'M':
      if (axes == 1) report_error(116, get_id_name(id));
      break;
    case 'N':
      report_error(122, get_id_name(id));
      break;
    case 'S':
      if (axes != 1) report_error(118, get_id_name(id));
      break;
    default:
      break;
  }
  // On a one-axis system a variable with the object flag is replaced by its instance for the
  // default object. Callers must go on with the returned id, not the one they passed in.
  if (axes == 1 && get_id_object_flag(id) == 'Y') return short(get_axis_instance(id, sw().default_object));
  return short(id);
}

short sa_object_sysvar(compile_state&, int object, int sysvar) {
  if (!valid(sysvar)) return short(sysvar);
  // The object is checked even if the name behind it turns out not to be a system variable.
  if (valid(object)) check_object(object);
  if (get_id_kind(sysvar) != 'S') return short(sysvar);
  if (get_id_object_flag(sysvar) != 'Y') {
    // A variable that does not belong to an object has no instances, so it is reported and
    // returned as it came.
    report_error(115, get_id_name(sysvar));
    return short(sysvar);
  }
  // An instance is always of a single axis.
  if (get_id_axis_req(sysvar) == 'M') report_error(119, get_id_name(sysvar));
  // An invalid object falls back to the default mask, so an instance is still chosen and later
  // checks have an entry to read.
  uint32_t mask = valid(object) ? uint32_t(get_id_value(object)) : sw().default_object;
  return short(get_axis_instance(sysvar, mask));
}

short sa_operand_sysvar(compile_state& S, int id) {
  S.passing = 'V';
  if (!valid(id)) return 'I';
  operand(S, id);
  bool read_only = get_id_access(id) == 'R';
  // Read-only variables pass by value. That serves a scalar, but a whole read-only array named
  // inside a call is reported as 80.
  if (S.call_depth > 0 && read_only && get_id_array_size(id) != 0) report_error(80, get_id_name(id));
  S.passing = read_only ? 'V' : 'R';
  return whole_sysvar_type(id);
}

short sa_operand_sysvar_indexed(compile_state& S, int id, int) {
  S.passing = 'V';
  if (!valid(id)) return 'I';
  if (get_id_array_size(id) == 0) report_error(42, get_id_name(id));
  // The index value is already in the code, so the order is index, array, INDEX. A path is the
  // other way round: sa_index_start writes it first.
  operand(S, id);
  output_operator(S.ic, op::INDEX);
  S.passing = get_id_access(id) == 'R' ? 'V' : 'R';
  return element_type(id);
}

void sa_index_start(compile_state& S, int id) {
  // The flag is copied and cleared before the index is compiled. Only the name directly inside
  // UNINIT gets ARG_PATH; a path indexed within that index is an ordinary node read.
  bool uninit = S.uninit_open;
  S.uninit_open = false;
  declare_on_use(id);
  // The path goes before its node index.
  if (is_path(id)) {
    operand(S, id);
    if (uninit) output_operator(S.ic, op::ARG_PATH);
  }
}

short sa_operand_indexed(compile_state& S, int id, int, int spec) {
  S.passing = 'V';
  if (!valid(id)) return 'I';
  bool has_spec = valid(spec);
  handler_scope_check(S, id);
  if (is_path(id)) {
    if (sw().control_type != 3) report_error(88, get_id_name(id));
    // The spec's data type becomes the type of the node read, and without a spec the node itself
    // is read as a position, P.
    char type = has_spec ? get_id_data_type(spec) : 'P';
    if (type == 'I') {
      if (S.in_handler) report_error(124, get_id_name(spec));
      else if (S.in_move_target) report_error(104, get_id_name(spec));
    }
    lit(S, has_spec ? get_id_value(spec) : 8);
    output_operator(S.ic, op::PATH_NODE_READ);
    // The passing letter is still V here, so a node read is passed as a value, unlike the array
    // element below.
    return type;
  }
  if (has_spec) report_error(90, get_id_name(spec));
  if (get_id_kind(id) == 'R') {
    // A port read: a port test without transition.
    lit(S, 0);
    operand(S, port_routine(id, "$I"));
    output_operator(S.ic, op::PORT_TEST);
    return get_id_data_type(id);
  }
  if (!is_array(id)) report_error(43, get_id_name(id));
  operand(S, id);
  output_operator(S.ic, op::INDEX);
  // Set after the checks, so that only a real element access can be passed by reference. Port and
  // node reads have returned by now.
  S.passing = 'R';
  return element_type(id);
}

// ---- UNINIT ---------------------------------------------------------------------------------

void sa_uninit_start(compile_state& S) {
  // UNINIT is opened like any function call, so its operand becomes an ordinary argument. The flag
  // then tells sa_index_start to prepare a path for ARG_NODE.
  sa_call_open(S, system_routine("UNINIT"), false);
  S.uninit_open = true;
}

short sa_uninit_end(compile_state& S, int id, int index_type) {
  S.uninit_open = false;
  call_context* c = top_call(S);
  if (!c) return 'B';
  declare_on_use(id);
  if (valid(id)) handler_scope_check(S, id);
  char type = valid(id) ? get_id_data_type(id) : 'I', passing = 'R';
  // A negative index type means the name stood without an index.
  bool indexed = index_type >= 0;
  if (!valid(id)) {
    operand(S, id);
    output_operator(S.ic, op::ARG_REFERENCE);
  } else if (get_id_kind(id) == 'R' || !is_variable(id)) {
    // A port gets 107 and any other non-variable 106. The name is then passed by value, so the
    // call still receives an argument.
    report_error(get_id_kind(id) == 'R' ? 107 : 106, get_id_name(id));
    operand(S, id);
    output_operator(S.ic, op::ARG_VALUE);
    passing = 'V';
  } else if (is_path(id)) {
    if (sw().control_type != 3) report_error(88, get_id_name(id));
    if (indexed) {
      // [path] ARG_PATH went before the node index.
      output_operator(S.ic, op::ARG_NODE);
      type = 'P';
      passing = 'N';
    } else {
      // Without an index sa_index_start did not run, so the path has to be written here.
      operand(S, id);
      output_operator(S.ic, op::ARG_PATH);
      passing = 'P';
    }
  } else {
    if (indexed) {
      if (!is_array(id)) report_error(43, get_id_name(id));
      operand(S, id);
      output_operator(S.ic, op::INDEX);
      type = element_type(id);
    } else {
      operand(S, id);
    }
    output_operator(S.ic, type == 'R' ? op::ARG_REFERENCE_REAL : op::ARG_REFERENCE);
  }
  // arg is the 1-based number of the next argument, hence the - 1 for its entry. Past CALL_ARGS
  // nothing is recorded, which keeps the writes within the arrays.
  if (c->arg <= CALL_ARGS) {
    c->types[c->arg - 1] = type;
    c->passing[c->arg - 1] = passing;
    ++c->arg;
  }
  return sa_function_call_end(S);
}

short sa_uninit_error(compile_state& S) {
  S.uninit_open = false;
  // The context opened by sa_uninit_start must go here as well, or the next argument would be
  // counted in a call that is over.
  close_call_context(S);
  S.passing = 'V';
  return 'B';
}

// ---- position values --------------------------------------------------------------------------

void sa_value_start(compile_state& S) {
  // Marks where the value's first word will stand. sa_position_value may later insert a POS call
  // there, once the type is known.
  S.value_start = icode_count(S.ic);
  S.in_move_target = false;
}

void sa_move_position_start(compile_state& S) {
  S.value_start = icode_count(S.ic);
  // Takes the same mark, and the flag makes sa_operand_indexed report 104 for an integer node
  // field in a move target.
  S.in_move_target = true;
}

void sa_pos_literal_start(compile_state& S) {
  // The literal is known to be a position from its start, so POS goes out ahead of the values and
  // needs no later insertion.
  int pos = system_routine("POS");
  operand(S, pos);
  output_operator(S.ic, op::ROUTINE_REF);
  open_call_context(S, pos, false);
}

short sa_pos_literal_end(compile_state& S) {
  S.passing = 'V';
  call_context* c = top_call(S);
  if (!c) return 'P';
  // arg is the number of the next argument, so after three values it is 4 and n is 3.
  int n = c->arg - 1;
  for (int k = 0; k < n && k < CALL_ARGS; ++k)
    if (!is_number(c->types[k])) {
      type_error(101);
      break;
    }
  bool object_move = S.move_flags & move_object;
  if (sw().control_type == 3) {
    // On control type 3 a move that names an object takes exactly one value, and any other literal
    // one per axis: two values on a three-axis system give 103.
    if (object_move) {
      if (n != 1) type_error(99);
    } else if (n != sw().axes) {
      type_error(103);
    }
    lit(S, object_move ? 1 : int32_t(sw().axis_mask()));
    output_operator(S.ic, op::DEFAULT_OBJECT);
  } else if (n != 1) {
    type_error(102);
  }
  output_operator(S.ic, op::CALL_FUNCTION_END);
  end_stmt(S);
  // Closed after the last use of c, which points into the context's entry.
  close_call_context(S);
  return 'P';
}

short sa_position_value(compile_state& S, int type) {
  S.in_move_target = false;
  bool object_move = S.move_flags & move_object;
  // A position needs no conversion, and its words and passing letter stay as they are.
  if (type == 'P') return 'P';
  if (!is_number(char(type))) {
    // The answer is P even after the report, so the type comparison in sa_assign_end does not add
    // a second error.
    type_error(object_move ? 99 : 100);
    return 'P';
  }
  // The number is already compiled, so the call goes in front of it at value_start and the
  // argument operator behind it: POS ROUTINE_REF, value, ARG_VALUE_REAL for a real value.
  insert_pos_call(S, S.value_start);
  argument_operator(S, char(type));
  if (sw().control_type == 3) {
    // One number cannot fill a position of several axes. It is accepted when the move names an
    // object or has a VIA or CENTER part.
    if (sw().axes != 1 && !object_move && !(S.move_flags & (move_via | move_center))) type_error(93);
    lit(S, 1);
    output_operator(S.ic, op::DEFAULT_OBJECT);
  }
  output_operator(S.ic, op::CALL_FUNCTION_END);
  end_stmt(S);
  // This must come after argument_operator, which still needs the passing letter of the number.
  S.passing = 'V';
  return 'P';
}

// ---- assignments --------------------------------------------------------------------------------

short sa_target_id(compile_state& S, int id) {
  // A plain target writes no code here. Its id is kept for sa_assign_value_start, and
  // sa_assign_end writes it behind the value.
  S.assign_target = int16_t(id);
  S.target_mode = target_plain;
  if (!valid(id)) return short(id);
  declare_on_use(id);
  char kind = get_id_kind(id), type = get_id_data_type(id);
  if (is_path(id)) {
    report_error(sw().control_type == 3 ? 89 : 88, get_id_name(id));
  } else if (kind == 'R') {
    report_error(44, get_id_name(id));
  } else if (!is_variable(id)) {
    report_error(66, get_id_name(id));
  }
  if (S.in_handler) {
    // Handlers may not assign whole arrays or positions. An array is reported as 85 before its
    // type is considered.
    if (is_array(id)) report_error(85, get_id_name(id));
    else if (type == 'P') report_error(84, get_id_name(id));
  }
  return short(id);
}

short sa_target_sysvar(compile_state& S, int id) {
  S.assign_target = int16_t(id);
  S.target_mode = target_plain;
  return short(id);
}

void sa_target_index_start(compile_state& S, int id) {
  // The mark is taken before the path or the index is written, because sa_assign_value_start moves
  // every word from here on into the queue.
  S.target_start = icode_count(S.ic);
  declare_on_use(id);
  if (is_path(id)) operand(S, id);
}

short sa_target_indexed(compile_state& S, int id, int, int spec) {
  S.assign_target = int16_t(id);
  S.target_mode = target_element;
  // A starting type for the case of an invalid id, which returns before a real one is found.
  S.target_type = 'I';
  if (!valid(id)) return short(id);
  bool has_spec = valid(spec);
  char kind = get_id_kind(id);
  if (is_path(id)) {
    // [path] went before the node index.
    if (sw().control_type != 3) report_error(88, get_id_name(id));
    if (S.in_handler) report_error(124, get_id_name(id));
    // The path and the index are already written, so the field number completes the operands of
    // PATH_NODE_WRITE.
    lit(S, has_spec ? get_id_value(spec) : 8);
    S.target_mode = target_path_node;
    S.target_type = has_spec ? get_id_data_type(spec) : 'P';
    return short(id);
  }
  if (has_spec) report_error(90, get_id_name(spec));
  if (kind == 'R') {
    // A writable port is written through its "$O" routine, made writable
    // since routine entries are read-only; a read-only one fails at 41.
    S.target_type = get_id_data_type(id);
    if (get_id_access(id) == 'W') {
      id = port_routine(id, "$O");
      set_id_access(id, 'W');
      // The target must follow to the routine, since sa_assign_value_start checks the access of
      // assign_target. A read-only port keeps its own id and is reported there.
      S.assign_target = int16_t(id);
    }
    operand(S, id);
    S.target_mode = target_routine;
    return short(id);
  }
  if (kind == 'N') {
    operand(S, id);
    S.target_mode = target_routine;
    S.target_type = get_id_data_type(id);
    return short(id);
  }
  // A $ name absent from SSYM does not have kind S, so the name is tested too. Both are judged by
  // their size, as is_array does not know them.
  if (kind == 'S' || get_id_name(id)[0] == '$') {
    if (get_id_array_size(id) == 0) report_error(42, get_id_name(id));
  } else if (!is_array(id)) {
    report_error(43, get_id_name(id));
  }
  operand(S, id);
  output_operator(S.ic, op::INDEX);
  S.target_type = element_type(id);
  return short(id);
}

void sa_assign_value_start(compile_state& S) {
  // The target's words wait in the moved-code queue while the value is compiled.
  if (S.target_mode != target_plain) move_icode_into_icq(S.ic, S.target_start);
  int id = S.assign_target;
  if (S.in_handler) {
    if (valid(id) && get_id_scope(id) != 0) report_error(40, get_id_name(id));
  } else {
    // The target's words are already in the queue, so whatever the mark writes comes ahead of both
    // value and target.
    statement_step_mark(S);
  }
  // A plain port target was reported as a port already.
  bool plain_port = S.target_mode == target_plain && valid(id) && get_id_kind(id) == 'R';
  if (valid(id) && get_id_access(id) == 'R' && !plain_port) report_error(41, get_id_name(id));
  // Taken after the queue move and the step mark, so a POS call inserted later lands directly in
  // front of the value.
  S.value_start = icode_count(S.ic);
}

void sa_assign_end(compile_state& S, int target, int type) {
  // The mode is copied and reset at once, so the next assignment starts clean whichever return is
  // taken below.
  int mode = S.target_mode;
  S.target_mode = target_plain;
  S.assign_target = -1;
  if (mode != target_plain) {
    char want = S.target_type;
    // The conversion adds words around the value, so it must run before output_icq puts the
    // target's words behind it.
    if (want == 'P') type = sa_position_value(S, type);
    if (!(type == want || (type == 'I' && want == 'R'))) report_error(45, valid(target) ? get_id_name(target) : "");
    // The queued target comes back here, which gives the order value, target, store operator.
    output_icq(S.ic);
    switch (mode) {
      case target_path_node:
        output_operator(S.ic, op::PATH_NODE_WRITE);
        break;
      case target_routine:
        output_operator(S.ic, op::ROUTINE_ASSIGN);
        break;
      default:
        output_operator(S.ic, op::ASSIGN);
        end_stmt(S);
        break;
    }
    return;
  }
  if (!valid(target)) return;
  char kind = get_id_kind(target), ttype = get_id_data_type(target);
  bool whole_array = is_array(target) || (kind == 'S' && get_id_array_size(target) != 0);
  if (!whole_array && ttype == 'P') type = sa_position_value(S, type);
  output__operand(S.ic, target);
  if (whole_array) {
    if (type != (kind == 'S' ? whole_sysvar_type(target) : ttype)) report_error(45, get_id_name(target));
    output_operator(S.ic, op::ASSIGN_ARRAY);
  } else {
    char want = element_type(target);
    if (!(type == want || (type == 'I' && want == 'R'))) report_error(45, get_id_name(target));
    // Positions use their own store operator on control type 3 only; elsewhere they are stored by
    // the plain ASSIGN.
    output_operator(S.ic, ttype == 'P' && sw().control_type == 3 ? op::ASSIGN_POSITION : op::ASSIGN);
  }
  end_stmt(S);
}
