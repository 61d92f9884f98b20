// Rule actions: operands and plain assignments. The typed operators, indexed
// operands and targets, position values and UNINIT follow with the
// expression checks.
#include "actions.h"
#include "errors.h"
#include "lexer.h"
#include "symfile.h"
#include "symtab.h"

namespace {

bool valid(int id) { return id >= 0 && id < get_data_tbl_count(); }

char element_type(int id) { return get_array_elem_type_letter(get_id_data_type(id)); }

// A name never declared is reported once and becomes an INTEGER variable.
void declare_on_use(int id) {
  if (get_id_kind(id) != '0') return;
  report_error(13, get_id_name(id));
  set_id_kind(id, 'V');
  set_id_data_type(id, 'I');
}

void end_stmt(compile_state& S) {
  if (!S.in_handler) output_operator(S.ic, op::END_STMT);
}

}  // namespace

short sa_operand_id(compile_state& S, int id) {
  S.passing = 'V';
  if (!valid(id)) return 'I';
  declare_on_use(id);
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
      if (get_id_param_count(id) > 0) report_error(55, get_id_name(id));
      if (S.in_handler) report_error(74, get_id_name(id));
      output_operator(S.ic, op::CALL_USER_FUNCTION);
      break;
    case 'N': {
      output_operator(S.ic, op::ROUTINE_REF);
      int record = find_bi_record(id);
      if (record >= 0) {
        if (lsym_min_args(record) > 0) report_error(55, get_id_name(id));
        if (lsym_call_class(record) == 'S' && fe().sw.axes != 1) report_error(121, get_id_name(id));
        if (lsym_routine_class(record) == 'F' || lsym_call_class(record) == 'D') {
          output__operand(S.ic, literal_index(int32_t(fe().sw.default_object)));
          output_operator(S.ic, op::ARG_OBJECT);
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
      S.passing = get_id_data_type(id) == 'A' ? 'P' : 'R';
      if (S.in_handler && get_id_scope(id) != 0) report_error(40, get_id_name(id));
      break;
    default:
      break;
  }
  return get_id_data_type(id);
}

short sa_literal(compile_state& S, int id) {
  S.passing = 'V';
  if (!valid(id)) return 'I';
  output__operand(S.ic, id);
  return get_id_data_type(id);
}

short sa_operand_object(compile_state& S, int id) {
  S.passing = 'O';
  if (!valid(id)) return 'O';
  uint32_t mask = uint32_t(get_id_value(id));
  if (fe().sw.control_type == 3) {
    if ((mask & fe().sw.configured) == 0) report_error(117, get_id_name(id));
  } else {
    report_error(211, get_id_name(id));
  }
  if (S.call_depth == 0) report_error(123, get_id_name(id));
  if (!fill_object_slots(S, int32_t(mask))) output__operand(S.ic, literal_index(int32_t(mask)));
  return 'O';
}

short sa_target_id(compile_state& S, int id) {
  S.assign_target = int16_t(id);
  if (!valid(id)) return short(id);
  declare_on_use(id);
  char kind = get_id_kind(id), type = get_id_data_type(id);
  if (type == 'A' && (kind == 'V' || kind == 'M')) {
    report_error(fe().sw.control_type == 3 ? 89 : 88, get_id_name(id));
  } else if (kind == 'R') {
    report_error(44, get_id_name(id));
  } else if (kind != 'V' && kind != 'M' && kind != 'A') {
    report_error(66, get_id_name(id));
  }
  if (S.in_handler) {
    if (kind == 'A' || type == 'N' || type == 'E' || type == 'L') report_error(85, get_id_name(id));
    else if (type == 'P') report_error(84, get_id_name(id));
  }
  return short(id);
}

void sa_assign_value_start(compile_state& S) {
  int id = S.assign_target;
  if (S.in_handler) {
    if (valid(id) && get_id_scope(id) != 0) report_error(40, get_id_name(id));
  } else {
    statement_step_mark(S);
  }
  if (valid(id) && get_id_access(id) == 'R' && get_id_kind(id) != 'R') report_error(41, get_id_name(id));
}

void sa_assign_end(compile_state& S, int target, int type) {
  if (!valid(target)) return;
  output__operand(S.ic, target);
  char kind = get_id_kind(target), ttype = get_id_data_type(target);
  bool whole_array = kind == 'A' || ttype == 'N' || ttype == 'E' || ttype == 'L' ||
                     (kind == 'S' && get_id_array_size(target) != 0);
  if (whole_array) {
    if (type != ttype) report_error(45, get_id_name(target));
    output_operator(S.ic, op::ASSIGN_ARRAY);
  } else {
    char want = element_type(target);
    if (!(type == want || (type == 'I' && want == 'R'))) report_error(45, get_id_name(target));
    output_operator(S.ic, ttype == 'P' && fe().sw.control_type == 3 ? op::ASSIGN_POSITION : op::ASSIGN);
  }
  end_stmt(S);
  S.assign_target = -1;
}

// ---- left for the expression checks ----------------------------------------------------
short sa_signed_literal(compile_state& S, int, int id) { return sa_literal(S, id); }
short sa_operand_indexed(compile_state& S, int id, int, int spec) {
  S.passing = 'R';
  if (!valid(id)) return 'I';
  if (get_id_data_type(id) == 'A') return valid(spec) ? get_id_data_type(spec) : 'P';
  return element_type(id);
}
short sa_operand_sysvar(compile_state& S, int id) { S.passing = 'R'; return valid(id) ? get_id_data_type(id) : 'I'; }
short sa_operand_sysvar_indexed(compile_state& S, int id, int) { S.passing = 'R'; return valid(id) ? element_type(id) : 'I'; }
short sa_object_sysvar(compile_state&, int, int sysvar) { return short(sysvar); }
short sa_parenthesised(compile_state& S, int type) { S.passing = 'V'; return short(type); }
short sa_relation(compile_state& S, int, int, int) { S.passing = 'V'; return 'B'; }
short sa_unary(compile_state& S, int, int type) { S.passing = 'V'; return short(type); }
short sa_binary(compile_state& S, int left, int, int) { S.passing = 'V'; return short(left); }
short sa_not(compile_state& S, int type) { S.passing = 'V'; return short(type); }
void sa_index_start(compile_state&) {}
void sa_uninit_start(compile_state&) {}
short sa_uninit_end(compile_state& S, int, int) { S.passing = 'V'; return 'B'; }
void sa_pos_literal_start(compile_state&) {}
short sa_pos_literal_end(compile_state& S) { S.passing = 'V'; return 'P'; }
short sa_position_value(compile_state&, int) { return 'P'; }
// Indexed targets are written by the expression checks; -2 marks one.
short sa_target_indexed(compile_state& S, int id, int, int) { S.assign_target = int16_t(id); return -2; }
short sa_target_sysvar(compile_state& S, int id) { S.assign_target = int16_t(id); return short(id); }
void sa_target_index_start(compile_state&) {}
