// Rule actions of the motion statements, condition handlers and system
// statements: their places in the grammar are fixed here; what they check
// and write follows with the motion checks.
#include "actions.h"

void sa_abort(compile_state&) {}
void sa_pause(compile_state&) {}
void sa_stop_statement(compile_state&, int, int) {}
void sa_monitor(compile_state&, int, int) {}
void sa_ratio(compile_state&) {}
void sa_endratio(compile_state&, int) {}
void sa_system_arg_start(compile_state&, int) {}
void sa_system_call(compile_state&, int, int) {}
void sa_nopause(compile_state&) {}
void sa_restore(compile_state&) {}
void sa_able_condition_start(compile_state&, int) {}
void sa_able_condition_end(compile_state&, int, int) {}
void sa_able_port_start(compile_state&, int, int) {}
void sa_able_port_end(compile_state&, int, int, int, int) {}
void sa_port_when_start(compile_state&, int) {}
void sa_port_when_head(compile_state&, int) {}
void sa_when_actions_start(compile_state&) {}
void sa_port_when_end(compile_state&) {}
void sa_condition_start(compile_state&) {}
void sa_condition_head(compile_state&, int) {}
void sa_condition_end(compile_state&) {}
void sa_when_clause_start(compile_state&) {}
void sa_when_clause_do(compile_state&) {}
void sa_when_clause_end(compile_state&) {}
void sa_wait_for_start(compile_state&) {}
void sa_wait_for_end(compile_state&) {}
void sa_condition_join(compile_state&, int) {}
void sa_condition(compile_state&, int, int, int) {}
short sa_cond_operand(compile_state&, int, int) { return 'B'; }
short sa_cond_indexed(compile_state&, int, int, int) { return 'B'; }
void sa_compare_start(compile_state&) {}
short sa_compare(compile_state&, int relop, int) { return short(relop + 1000); }
void sa_cond_call_start(compile_state&, int) {}
void sa_cond_call_end(compile_state&, int, int) {}
void sa_cond_special(compile_state&, int) {}
void sa_move_start(compile_state&) {}
void sa_with_value_start(compile_state&, int) {}
void sa_with_item(compile_state&, int, int) {}
void sa_move_kind(compile_state&, int) {}
void sa_move_object(compile_state&, int) {}
void sa_motion(compile_state&, int, int, int) {}
void sa_via_start(compile_state&) {}
void sa_via(compile_state&, int) {}
void sa_center_start(compile_state&) {}
void sa_center(compile_state&, int) {}
void sa_move_along_start(compile_state&) {}
void sa_path_node_start(compile_state&) {}
void sa_move_along(compile_state&, int, int) {}
void sa_qualifier(compile_state&, int) {}
void sa_qualifiers_end(compile_state&) {}
void sa_no_local_part(compile_state&) {}
void sa_local_part_start(compile_state&) {}
void sa_endmove(compile_state&) {}
void sa_move_end(compile_state&) {}
void sa_arm_start(compile_state&, int) {}
void sa_arm_end(compile_state&, int) {}
void sa_handler_start(compile_state&, int) {}
void sa_when_handler_do(compile_state&) {}
void sa_when_handler_end(compile_state&) {}
void sa_until_handler_do(compile_state&) {}
void sa_until_handler_end(compile_state&) {}
void sa_at_node_start(compile_state&) {}
void sa_at_node_end(compile_state&, int) {}
void sa_at_position_start(compile_state&) {}
void sa_at_position_end(compile_state&, int) {}
void sa_comove_start(compile_state&, int) {}
void sa_endcomove(compile_state&, int) {}
