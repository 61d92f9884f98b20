/* KPX grammar.
 *
 * LALR(1), run by parse_driver.cpp over the tables Bison makes from this file
 * (tables.m4). Lists are left-recursive so that the 150-entry stacks are
 * reached only by nesting. Empty rules named ctx_* switch the look-up context
 * of the lexer: they sit in states without any shift (also none on `error`),
 * so they reduce before the next token is scanned; error alternatives are
 * therefore placed after them. Other empty rules (m_*) run an action inside a
 * longer form. Error rules report the message of their recovery place with
 * the current token as detail. The punctuation rules (term and the list
 * commas) end recovery (yyerrok).
 *
 * Values: names and literals carry their data-table index; expressions their
 * data type letter; operators their token code.
 */
%define api.prefix {kpx}
%parse-param {compile_state& S}
%{
#include "parse_driver.h"
#include "actions.h"
#include "lexer.h"
using namespace tok;
#define SYN(n) syntax_report(S, n)
#define YYERROK parser_yyerrok(S.parser)
%}

%token ID 257 OBJECT_SYSVAR 258 SYSVAR 259 OBJECT 260 PATH_SPECIFIER 261
%token REAL_LITERAL 262 INTEGER_LITERAL 263 LABEL_MARK 264 NEWLINE 265 RANGE 266
%token ABORT 267 ALL 268 ALONG 269 ARM 270 ARRAY 271 AT 272 BEGIN 273 BOOLEAN 274
%token BY 275 CANCEL 276 CBC_DISABLE 277 CENTER 278 CCW 279 COMOVE 280
%token CONDITION 281 CONST 282 CONTINUE 283 COORDINATED 284 CW 285 DELAY 286
%token DISABLE 287 DO 288 DOWNTO 289 ELSE 290 ENABLE 291 END 292 ENDCOMOVE 293
%token ENDCONDITION 294 ENDFOR 295 ENDIF 296 ENDMOVE 297 ENDMONITOR 298
%token ENDRATIO 299 ENDWHEN 300 ENDWHILE 301 ERROR_KW 302 EVENT 303 FOR 304
%token FULL 305 GO 306 GOTO 307 HOLD 308 IF 309 INDEPENDENT 310 INTEGER 311
%token MONITOR 312 MOVE 313 NODE 314 NOPAUSE 315 NOWAIT 316 OF 317 PATH 318
%token PAUSE 319 POSITION 320 PROGRAM 321 PURGE 322 PWR_RECOVERY 323 RATIO 324
%token REAL 325 REPEAT 326 RESTORE 327 RESULT 328 RESUME 329 RETURN 330
%token ROUTINE 331 SIGNAL 332 SPEED 333 STOP 334 THEN 335 TO 336 UNHOLD 337
%token UNINIT 338 UNTIL 339 VAR 340 VIA 341 WAIT 342 WHEN 343 WHILE 344 WITH 345
%token NE 346 LE 347 GE 348 OR 351 AND 352 DIV 353 MOD 354 NOT 355

/* The shift/reduce conflicts, each resolved by shifting:
 * - COMOVE newlines against an empty first MOVE line: newlines take the
 *   NEWLINEs.
 * - The other eight are on `error`: where an inner error rule and an outer
 *   one meet, the inner one (nearer the fault) recovers: 147, 193, 194, 219,
 *   218 (after a qualifier), the UNTIL tail, and 153 (twice, after the
 *   actions of a handler).
 * The tests of the grammar cover them. */
%expect 9

%start compilation

%%

/* ---- program structure ---------------------------------------------------- */

compilation
  : program prog_end_term nls routines_after       { sa_compilation_end(S); }
  ;

program
  : ctx_program_id prog_term nls definitions m_main_begin main_block
  | ctx_program_id prog_term nls definitions routine_list m_main_begin main_block
  ;

ctx_program_id
  : nls PROGRAM ID               { sa_program_id(S, $3); }
  | nls PROGRAM error            { SYN(192); sa_program_id(S, -1); }
  | nls error                    { SYN(134); sa_program_id(S, -1); }
  ;

prog_term
  : term
  | error                        { SYN(135); }
  ;

prog_end_term
  : term
  | error                        { SYN(135); }
  ;

m_main_begin
  : %empty                       { sa_main_begin(S); }
  ;

main_block
  : BEGIN ctx_begin stmt_list END ctx_end end_id   { sa_main_end(S, $6); }
  ;

end_id
  : ID
  | error                        { SYN(198); $$ = -1; }
  ;

definitions
  : %empty
  | definitions const_section
  | definitions var_section
  | definitions error            { SYN(sa_in_routine(S) ? 166 : 165); }
  ;

routine_list
  : routine
  | routine_list routine
  | routine_list error           { SYN(170); }
  ;

routines_after
  : %empty
  | routines_after routine
  | routines_after error         { SYN(171); }
  ;

/* ---- constants ------------------------------------------------------------ */

const_section
  : CONST ctx_const nls const_defs
  ;

ctx_const
  : %empty                       { sa_const_section(S); }
  ;

const_defs
  : %empty
  | const_defs const_def
  | const_defs error             { SYN(193); }
  ;

const_def
  : ID ctx_const_name const_rest  { sa_const_define(S, $1, $3); }
  ;

ctx_const_name
  : %empty                       { sa_const_name(S); }
  ;

/* The value is an index, or -1 when erroneous; the sign is in the action. */
const_rest
  : '=' nls const_value term nls              { $$ = sa_const_value(S, $3, 0); }
  | '=' nls const_sign nls const_value term nls { $$ = sa_const_value(S, $5, $3); }
  | '=' nls error                             { SYN(167); $$ = sa_const_value(S, -1, 0); }
  | '=' nls const_sign nls error              { SYN(168); $$ = sa_const_value(S, -1, 0); }
  | error                                     { SYN(136); $$ = sa_const_value(S, -1, 0); }
  | '=' nls const_value error                 { SYN(135); $$ = sa_const_value(S, $3, 0); }
  ;

const_sign
  : '+'                          { $$ = '+'; }
  | '-'                          { $$ = '-'; }
  ;

/* Reduced at once after the token, so the next constant's name is scanned
 * in defining mode again. */
const_value
  : INTEGER_LITERAL              { sa_const_value_seen(S); }
  | REAL_LITERAL                 { sa_const_value_seen(S); }
  | ID                           { sa_const_value_seen(S); }
  ;

/* ---- variables ------------------------------------------------------------ */

var_section
  : VAR ctx_var nls var_lines
  ;

ctx_var
  : %empty                       { sa_var_section(S); }
  ;

var_lines
  : %empty
  | var_lines var_line
  | var_lines error              { SYN(194); }
  ;

/* A type right after the names is a missing ":"; anything else there is a
 * missing "," or ":". */
var_line
  : var_ids ':' ctx_var_type var_type var_line_end
  | var_ids error                { SYN(137); sa_var_error(S); }
  | var_ids error m_var_no_colon type_spec var_line_end
  ;

m_var_no_colon
  : %empty                       { SYN(201); sa_var_type_start(S); }
  ;

var_line_end
  : term nls
  | error                        { SYN(135); }
  ;

var_ids
  : ID                           { sa_var_name(S, $1); }
  | var_ids ',' nls ID           { sa_var_name(S, $4); }
  | var_ids ',' nls error        { SYN(195); }
  ;

ctx_var_type
  : %empty                       { sa_var_type_start(S); }
  ;

var_type
  : type_spec
  | error                                    { SYN(169); sa_var_type(S, 0, 0); }
  ;

type_spec
  : INTEGER                      { sa_var_type(S, 'I', 0); }
  | REAL                         { sa_var_type(S, 'R', 0); }
  | BOOLEAN                      { sa_var_type(S, 'B', 0); }
  | POSITION                     { sa_var_type(S, 'P', 0); }
  | PATH                         { sa_var_type(S, 'A', 0); }
  | ARRAY '[' array_size ']' OF elem_type    { sa_var_type(S, $6, $3); }
  | ARRAY '[' array_size ']' OF error        { SYN(140); sa_var_type(S, 0, 0); }
  | ARRAY '[' array_size ']' error           { SYN(139); sa_var_type(S, 0, 0); }
  | ARRAY '[' array_size error               { SYN(146); sa_var_type(S, 0, 0); }
  | ARRAY error                              { SYN(145); sa_var_type(S, 0, 0); }
  ;

array_size
  : INTEGER_LITERAL              { $$ = sa_array_size(S, $1); }
  | ID                           { $$ = sa_array_size(S, $1); }
  | error                        { SYN(138); $$ = 0; }
  ;

elem_type
  : INTEGER                      { $$ = 'N'; }
  | REAL                         { $$ = 'E'; }
  | BOOLEAN                      { $$ = 'L'; }
  ;

/* ---- routines ------------------------------------------------------------- */

routine
  : ROUTINE ctx_routine ctx_routine_name rout_params rout_return nls
      m_heading_end definitions m_body block_body term nls
  ;

ctx_routine
  : %empty                       { sa_routine_keyword(S); }
  ;

ctx_routine_name
  : ID                           { sa_routine_name(S, $1); }
  | error                        { SYN(196); sa_routine_name(S, -1); }
  ;

rout_params
  : %empty                       { sa_params_end(S); }
  | error                        { SYN(147); sa_params_end(S); }
  | '(' nls param_groups ')'     { sa_params_end(S); }
  | '(' nls param_groups error   { SYN(204); sa_params_end(S); }
  ;

param_groups
  : param_group
  | param_groups term nls param_group
  ;

param_group
  : param_ids ':' param_type
  | param_ids error              { SYN(202); sa_param_type(S, 0); }
  | error                        { SYN(197); }
  ;

param_ids
  : ID                           { sa_param_name(S, $1); }
  | param_ids ',' nls ID         { sa_param_name(S, $4); }
  | param_ids ',' nls error      { SYN(197); }
  ;

param_type
  : INTEGER                      { sa_param_type(S, 'I'); }
  | REAL                         { sa_param_type(S, 'R'); }
  | BOOLEAN                      { sa_param_type(S, 'B'); }
  | POSITION                     { sa_param_type(S, 'P'); }
  | PATH                         { sa_param_type(S, 'A'); }
  | ARRAY OF INTEGER             { sa_param_type(S, 'N'); }
  | ARRAY OF REAL                { sa_param_type(S, 'E'); }
  | ARRAY OF BOOLEAN             { sa_param_type(S, 'L'); }
  | ARRAY OF error               { SYN(140); sa_param_type(S, 0); }
  | ARRAY error                  { SYN(139); sa_param_type(S, 0); }
  | error                        { SYN(172); sa_param_type(S, 0); }
  ;

rout_return
  : %empty
  | ':' return_type
  | ':' error                    { SYN(173); }
  | return_type_kw               { SYN(203); sa_return_type(S, $1); }
  ;

return_type
  : return_type_kw               { sa_return_type(S, $1); }
  | ARRAY OF elem_type           { sa_return_type(S, $3); }
  ;

return_type_kw
  : INTEGER                      { $$ = 'I'; }
  | REAL                         { $$ = 'R'; }
  | BOOLEAN                      { $$ = 'B'; }
  | POSITION                     { $$ = 'P'; }
  | PATH                         { $$ = 'A'; }
  ;

m_heading_end
  : %empty                       { sa_heading_end(S); }
  ;

m_body
  : %empty                       { sa_routine_body(S); }
  ;

block_body
  : BEGIN ctx_begin stmt_list END ctx_end end_id   { sa_routine_end(S, $6); }
  ;

ctx_begin
  : %empty                       { sa_block_begin(S); }
  ;

ctx_end
  : %empty                       { sa_block_end(S); }
  ;

/* ---- statement lists ------------------------------------------------------ */

/* 1 when a NEWLINE was taken: after one, AND or OR can no longer follow. */
nls
  : %empty
  | nls NEWLINE                  { $$ = 1; }
  ;

term
  : ';'                          { YYERROK; }
  | NEWLINE                      { YYERROK; }
  ;

stmt_list
  : line
  | stmt_list term line
  ;

line
  : %empty
  | label
  | statement
  | label statement
  | error                        { SYN(162); }
  | label error                  { SYN(162); }
  ;

label
  : ID LABEL_MARK                { sa_label(S, $1); }
  | LABEL_MARK                   { SYN(174); }
  ;

statement
  : ABORT                        { sa_abort(S); }
  | PAUSE                        { sa_pause(S); }
  | id_statement
  | sysvar_target '=' m_assign_value nls value      { sa_assign_end(S, $1, $5); }
  | sysvar_target '=' m_assign_value nls value error { SYN(143); sa_assign_end(S, $1, $5); }
  | UNINIT                       { sa_uninit_statement(S); }
  | UNINIT '(' m_uninit_proc nls args ')'   { sa_uninit_statement(S); }
  | UNINIT '(' m_uninit_proc nls args error { SYN(141); sa_uninit_statement(S); }
  | stop_kind all_opt            { sa_stop_statement(S, $1, $2); }
  | MONITOR monitor_obj          { sa_monitor(S, MONITOR, $2); }
  | ENDMONITOR monitor_obj       { sa_monitor(S, ENDMONITOR, $2); }
  | comove
  | condition_handler
  | DELAY m_delay expression     { sa_delay(S, $3); }
  | enable_disable
  | RATIO                        { sa_ratio(S); }
  | ENDRATIO AND CONTINUE        { sa_endratio(S, 1); }
  | ENDRATIO AND STOP            { sa_endratio(S, 0); }
  | ENDRATIO error               { SYN(188); }
  | ENDRATIO AND error           { SYN(188); }
  | port_when
  | for_statement
  | GOTO goto_label              { sa_goto(S, $2); }
  | GO TO goto_label             { sa_goto(S, $3); }
  | GO error                     { SYN(159); }
  | if_statement
  | move_statement
  | PURGE CONDITION '[' m_purge_arg expression close_bracket  { sa_system_call(S, PURGE, $5); }
  | PURGE error                  { SYN(151); }
  | repeat_statement
  | RETURN                       { sa_return(S); }
  | RETURN '(' m_return_value nls value ')'  { sa_return_value(S, $5); }
  | RETURN '(' m_return_value nls value error { SYN(148); sa_return_value(S, $5); }
  | SIGNAL signal_event          { sa_system_call(S, SIGNAL, $2); }
  | wait_statement
  | while_statement
  ;

goto_label
  : ID
  | error                        { SYN(199); $$ = -1; }
  ;

/* Statements that begin with a name: assignment, call, and the reports of
 * what may follow a name. */
id_statement
  : ID                                             { sa_procedure_alone(S, $1); }
  | ID '(' m_proc_args nls args ')'                { sa_procedure_call_end(S); }
  | ID '(' m_proc_args nls args error              { SYN(141); sa_procedure_call_end(S); }
  | id_target '=' m_assign_value nls value         { sa_assign_end(S, $1, $5); }
  | id_target '=' m_assign_value nls value error   { SYN(143); sa_assign_end(S, $1, $5); }
  | ID error                                       { SYN(177); }
  ;

id_target
  : ID                                             { $$ = sa_target_id(S, $1); }
  | ID '[' m_target_index expression close_bracket spec_opt  { $$ = sa_target_indexed(S, $1, $4, $6); }
  ;

sysvar_target
  : system_variable                                { $$ = sa_target_sysvar(S, $1); }
  | SYSVAR '[' m_target_index expression close_bracket spec_opt  { $$ = sa_target_indexed(S, sa_bare_sysvar(S, $1), $4, $6); }
  ;

spec_opt
  : %empty                       { $$ = -1; }
  | PATH_SPECIFIER
  ;

close_bracket
  : ']'
  | error                        { SYN(146); }
  ;

close_paren
  : ')'
  | error                        { SYN(148); }
  ;

m_assign_value
  : %empty                       { sa_assign_value_start(S); }
  ;

m_target_index
  : %empty                       { sa_target_index_start(S, $-1); }
  ;

m_proc_args
  : %empty                       { sa_call_open(S, $-1, true); }
  ;

m_func_args
  : %empty                       { sa_call_open(S, $-1, false); }
  ;

m_uninit_proc
  : %empty                       { sa_uninit_procedure_start(S); }
  ;

m_delay
  : %empty                       { sa_delay_start(S); }
  ;

m_return_value
  : %empty                       { sa_return_value_start(S); }
  ;

m_purge_arg
  : %empty                       { sa_system_arg_start(S, PURGE); }
  ;

stop_kind
  : CANCEL                       { $$ = CANCEL; }
  | HOLD                         { $$ = HOLD; }
  | RESUME                       { $$ = RESUME; }
  | STOP                         { $$ = STOP; }
  | UNHOLD                       { $$ = UNHOLD; }
  ;

all_opt
  : %empty                       { $$ = 0; }
  | ALL                          { $$ = 1; }
  ;

monitor_obj
  : %empty                       { $$ = 0; }
  | ALL                          { $$ = -1; }
  | OBJECT
  ;

signal_event
  : EVENT '[' m_signal_arg expression close_bracket   { $$ = $4; }
  | error                        { SYN(150); $$ = 0; }
  | EVENT error                  { SYN(145); $$ = 0; }
  ;

m_signal_arg
  : %empty                       { sa_system_arg_start(S, SIGNAL); }
  ;

/* ENABLE and DISABLE of a condition or a port (statements and actions). */
enable_disable
  : able_kw CONDITION '[' m_able_cond expression close_bracket   { sa_able_condition_end(S, $1, $5); }
  | able_kw ID '[' m_able_port expression close_bracket transition { sa_able_port_end(S, $1, $2, $5, $7); }
  | able_kw ID '[' m_able_port expression close_bracket error { SYN(187); sa_able_port_end(S, $1, $2, $5, 0); }
  | able_kw ID error             { SYN(145); }
  | able_kw error                { SYN(186); }
  ;

able_kw
  : ENABLE                       { $$ = ENABLE; }
  | DISABLE                      { $$ = DISABLE; }
  ;

m_able_cond
  : %empty                       { sa_able_condition_start(S, $-2); }
  ;

m_able_port
  : %empty                       { sa_able_port_start(S, $-2, $-1); }
  ;

transition
  : '+'                          { $$ = 1; }
  | '-'                          { $$ = 2; }
  ;

/* ---- IF, WHILE, REPEAT, FOR ---------------------------------------------- */

if_statement
  : IF m_if expression nls if_then then_part
  ;

m_if
  : %empty                       { sa_if_start(S); }
  ;

if_then
  : THEN                         { sa_if_then(S, $-1); }
  | error                        { SYN(157); sa_if_then(S, $-1); }
  ;

then_part
  : stmt_list term ENDIF                               { sa_endif(S); }
  | ENDIF                                              { sa_endif(S); }
  | stmt_list else_kw stmt_list term ENDIF             { sa_endif(S); }
  | stmt_list else_kw ENDIF                            { sa_endif(S); }
  ;

else_kw
  : ELSE                         { sa_else(S); }
  ;

while_statement
  : WHILE m_while expression nls while_do while_body
  ;

m_while
  : %empty                       { sa_while_start(S); }
  ;

while_do
  : DO                           { sa_while_do(S, $-1); }
  | error                        { SYN(155); sa_while_do(S, $-1); }
  ;

while_body
  : stmt_list term ENDWHILE      { sa_endwhile(S); }
  | ENDWHILE                     { sa_endwhile(S); }
  ;

repeat_statement
  : REPEAT m_repeat repeat_body UNTIL m_until expression   { sa_until(S, $6); }
  ;

m_repeat
  : %empty                       { sa_repeat_start(S); }
  ;

repeat_body
  : %empty
  | stmt_list term
  ;

m_until
  : %empty                       { sa_until_start(S); }
  ;

/* In three parts, so that an open FOR holds few stack entries. */
for_statement
  : for_limit for_body
  ;

for_head
  : FOR m_for for_counter '=' m_for_start nls expression    { $$ = $7; }
  ;

for_limit
  : for_head nls for_dir m_for_limit expression nls for_do
  ;

m_for
  : %empty                       { sa_for_start(S); }
  ;

for_counter
  : ID                           { sa_for_counter(S, $1); }
  | error                        { SYN(200); sa_for_counter(S, -1); }
  ;

m_for_start
  : %empty                       { sa_for_value_start(S); }
  ;

for_dir
  : TO                           { $$ = TO; }
  | DOWNTO                       { $$ = DOWNTO; }
  | error                        { SYN(161); $$ = TO; }
  ;

/* $-2 is the start value's type, $0 the direction. */
m_for_limit
  : %empty                       { sa_for_limit_start(S, $-2); }
  ;

for_do
  : DO                           { sa_for_do(S, $-3, $-1); }
  | error                        { SYN(155); sa_for_do(S, $-3, $-1); }
  ;

for_body
  : stmt_list term ENDFOR        { sa_endfor(S); }
  | ENDFOR                       { sa_endfor(S); }
  ;

/* ---- port interrupt, condition handler, WAIT FOR -------------------------- */

port_when
  : WHEN nls ID '[' m_port_when expression close_bracket port_transition nls
      when_do m_when_actions action_list term ENDWHEN   { sa_port_when_end(S); }
  | WHEN nls error               { SYN(185); }
  ;

port_transition
  : transition                   { sa_port_when_head(S, $1); }
  | error                        { SYN(187); sa_port_when_head(S, 0); }
  ;

m_port_when
  : %empty                       { sa_port_when_start(S, $-1); }
  ;

when_do
  : DO
  | error                        { SYN(155); }
  ;

m_when_actions
  : %empty                       { sa_when_actions_start(S); }
  ;

condition_handler
  : CONDITION '[' m_condition expression close_bracket ':' nls m_condition_head
      when_clauses ENDCONDITION  { sa_condition_end(S); }
  | CONDITION '[' m_condition expression close_bracket error { SYN(156); }
  | CONDITION error              { SYN(145); }
  ;

m_condition
  : %empty                       { sa_condition_start(S); }
  ;

m_condition_head
  : %empty                       { sa_condition_head(S, $-3); }
  ;

when_clauses
  : when_clause
  | when_clauses when_clause
  | error                        { SYN(154); }
  ;

when_clause
  : WHEN m_when_clause nls condition_list nls clause_do m_when_clause_do action_list term
                                 { sa_when_clause_end(S); }
  ;

/* $-1 the condition list, $0 the newlines before DO. */
clause_do
  : DO
  | error                        { SYN($0 ? 155 : $-1 ? 208 : 180); }
  ;

m_when_clause
  : %empty                       { sa_when_clause_start(S); }
  ;

m_when_clause_do
  : %empty                       { sa_when_clause_do(S); }
  ;

wait_statement
  : WAIT wait_for nls condition_list   { sa_wait_for_end(S); }
  | WAIT wait_for nls condition_list error   { SYN($4 ? 208 : 180); }
  ;

wait_for
  : FOR                          { sa_wait_for_start(S); }
  | error                        { SYN(149); sa_wait_for_start(S); }
  ;

/* ---- actions of handlers -------------------------------------------------- */

action_list
  : action_opt
  | action_list ',' action_opt   { YYERROK; }
  | action_list term action_opt
  ;

action_opt
  : %empty
  | action
  | error                        { SYN(153); }
  | action error                 { SYN(191); }
  ;

action
  : id_target '=' m_assign_value nls value         { sa_assign_end(S, $1, $5); }
  | sysvar_target '=' m_assign_value nls value     { sa_assign_end(S, $1, $5); }
  | ID                           { sa_procedure_alone(S, $1); }
  | RESULT m_result expression   { sa_system_call(S, RESULT, $3); }
  | stop_kind all_opt            { sa_stop_statement(S, $1, $2); }
  | enable_disable
  | NOPAUSE                      { sa_nopause(S); }
  | RESTORE                      { sa_restore(S); }
  | SIGNAL signal_event          { sa_system_call(S, SIGNAL, $2); }
  ;

m_result
  : %empty                       { sa_system_arg_start(S, RESULT); }
  ;

/* ---- MOVE and COMOVE ------------------------------------------------------ */

/* A fault in the WITH clause gives up the statement: the rest of the line
 * is skipped, whether the MOVE follows on it, on the next line, or not at
 * all. */
move_statement
  : m_move_start with_opt motion qualifiers m_qualifiers_end move_local
                                 { sa_move_end(S); }
  | m_move_start WITH nls with_items error   { SYN(160); }
  ;

m_move_start
  : %empty                       { sa_move_start(S); }
  ;

with_opt
  : %empty
  | WITH nls with_items
  ;

with_items
  : %empty
  | with_items with_item with_sep nls
  ;

with_item
  : with_target '=' m_with_value nls value   { sa_with_item(S, $1, $5); }
  ;

with_target
  : SYSVAR                       { $$ = sa_with_target(S, -1, $1); }
  | OBJECT OBJECT_SYSVAR         { $$ = sa_with_target(S, $1, $2); }
  ;

m_with_value
  : %empty                       { sa_with_value_start(S, $-1); }
  ;

with_sep
  : %empty
  | ','                          { YYERROK; }
  ;

motion
  : MOVE TO m_move_to position move_via   { sa_motion(S, TO, $4, $5); }
  | MOVE BY m_move_by position            { sa_motion(S, BY, $4, 0); }
  | MOVE AT SPEED m_move_speed position   { sa_motion(S, SPEED, $5, 0); }
  | MOVE AT error                         { SYN(182); }
  | MOVE OBJECT m_move_object object_motion
  | MOVE ALONG m_move_along path_id path_part    { sa_move_along(S, $4, $5); }
  | MOVE error                            { SYN(216); }
  ;

move_via
  : %empty                       { $$ = 0; }
  | VIA m_via position           { $$ = VIA; sa_via(S, $3); }
  | CENTER m_center position     { $$ = CENTER; sa_center(S, $3); }
  ;

m_move_to
  : %empty                       { sa_move_kind(S, TO); }
  ;

m_move_by
  : %empty                       { sa_move_kind(S, BY); }
  ;

m_move_speed
  : %empty                       { sa_move_kind(S, SPEED); }
  ;

m_via
  : %empty                       { sa_via_start(S); }
  ;

m_center
  : %empty                       { sa_center_start(S); }
  ;

m_move_object
  : %empty                       { sa_move_object(S, $0); }
  ;

object_motion
  : TO m_move_to position        { sa_motion(S, TO, $3, 0); }
  | BY m_move_by position        { sa_motion(S, BY, $3, 0); }
  | AT SPEED m_move_speed position  { sa_motion(S, SPEED, $4, 0); }
  | AT error                     { SYN(182); }
  | error                        { SYN(158); }
  ;

m_move_along
  : %empty                       { sa_move_along_start(S); }
  ;

path_id
  : ID
  | error                        { SYN(213); $$ = -1; }
  ;

/* 0 no node, 1 one node, 2 a range. */
path_part
  : %empty                       { $$ = 0; }
  | '[' m_path_node expression ']'                 { $$ = 1; }
  | '[' m_path_node expression RANGE expression ']'  { $$ = 2; }
  | '[' m_path_node expression RANGE expression error  { SYN(146); $$ = 2; }
  | '[' m_path_node expression error               { SYN(217); $$ = 1; }
  | '[' error                    { SYN(217); $$ = 0; }
  ;

m_path_node
  : %empty                       { sa_path_node_start(S); }
  ;

/* A wrong word right after the position is a missing "," or end of the
 * statement (178, at move_local); once a qualifier stands there, more
 * qualifiers are expected. */
qualifiers
  : %empty
  | qualifier_list
  ;

qualifier_list
  : qualifier
  | qualifier_list qualifier
  | qualifier_list error         { SYN(218); }
  ;

qualifier
  : CW                           { sa_qualifier(S, CW); }
  | CCW                          { sa_qualifier(S, CCW); }
  | FULL                         { sa_qualifier(S, FULL); }
  | WAIT                         { sa_qualifier(S, WAIT); }
  | NOWAIT                       { sa_qualifier(S, NOWAIT); }
  | CBC_DISABLE                  { sa_qualifier(S, CBC_DISABLE); }
  ;

m_qualifiers_end
  : %empty                       { sa_qualifiers_end(S); }
  ;

move_local
  : %empty                       { sa_no_local_part(S); }
  | ',' m_local nls local_part ENDMOVE       { sa_endmove(S); }
  | ',' m_local nls local_part error         { SYN(190); sa_endmove(S); }
  | error                        { SYN(178); }
  ;

m_local
  : %empty                       { YYERROK; sa_local_part_start(S); }
  ;

local_part
  : arm_clauses
  | arm_clauses handlers
  | handlers
  | error                        { SYN(189); }
  ;

arm_clauses
  : arm_clause
  | arm_clauses arm_clause
  ;

arm_clause
  : ARM ID '[' m_arm expression close_bracket arm_transition arm_end nls
  | ARM error                    { SYN(185); }
  ;

m_arm
  : %empty                       { sa_arm_start(S, $-1); }
  ;

arm_transition
  : transition                   { sa_arm_end(S, $1); }
  | error                        { SYN(187); sa_arm_end(S, 0); }
  ;

arm_end
  : ','                          { YYERROK; }
  | term
  | error                        { SYN(205); }
  ;

handlers
  : handler
  | handlers handler
  ;

handler
  : WHEN m_handler nls handler_conditions nls handler_do m_handler_do action_list term
                                 { sa_when_handler_end(S); }
  | UNTIL m_handler nls handler_conditions nls m_until_handler until_tail
                                 { sa_until_handler_end(S); }
  ;

/* $-1 the conditions, $0 the newlines before DO. */
handler_do
  : DO
  | error                        { SYN(!$0 && $-1 ? 208 : 179); }
  ;

m_handler
  : %empty                       { sa_handler_start(S, $0); }
  ;

m_handler_do
  : %empty                       { sa_when_handler_do(S); }
  ;

m_until_handler
  : %empty                       { sa_until_handler_do(S); }
  ;

/* $-2 the conditions, $-1 the newlines after them. */
until_tail
  : %empty
  | THEN action_list term
  | ';' nls                      { YYERROK; }
  | error                        { SYN($-1 ? 181 : $-2 ? 208 : 179); }
  ;

handler_conditions
  : handler_condition
  | handler_conditions and_or nls handler_condition   { sa_condition_join(S, $2); $$ = $4; }
  | handler_conditions and_or nls error               { SYN(175); $$ = 0; }
  | error                                             { SYN(175); $$ = 0; }
  ;

handler_condition
  : condition
  | at_condition                                      { $$ = 0; }
  | '(' nls at_condition close_paren                  { $$ = 0; }
  ;

at_condition
  : AT NODE '[' m_at_node expression close_bracket   { sa_at_node_end(S, $5); }
  | AT POSITION m_at_position at_position            { sa_at_position_end(S, $4); }
  | AT error                     { SYN(183); }
  ;

m_at_node
  : %empty                       { sa_at_node_start(S); }
  ;

m_at_position
  : %empty                       { sa_at_position_start(S); }
  ;

at_position
  : m_value position_expression  { $$ = sa_position_value(S, $2); }
  | position_literal
  ;

comove
  : COMOVE comove_type m_comove nls comove_moves ENDCOMOVE comove_wait
                                 { sa_endcomove(S, $7); }
  ;

comove_type
  : %empty                       { $$ = COORDINATED; }
  | COORDINATED                  { $$ = COORDINATED; }
  | INDEPENDENT                  { $$ = INDEPENDENT; }
  | error                        { SYN(219); $$ = COORDINATED; }
  ;

m_comove
  : %empty                       { sa_comove_start(S, $0); }
  ;

comove_moves
  : comove_line
  | comove_moves term comove_line
  ;

comove_line
  : %empty
  | move_statement
  | error                        { SYN(214); }
  ;

comove_wait
  : %empty                       { $$ = WAIT; }
  | WAIT                         { $$ = WAIT; }
  | NOWAIT                       { $$ = NOWAIT; }
  | error                        { SYN(215); $$ = WAIT; }
  ;

/* ---- conditions ----------------------------------------------------------- */

/* After a condition, a token that continues nothing on its line: an operand
 * still waiting for its comparison (see condition) wants a relational
 * operator, a complete condition AND or OR. Those places are where DO or
 * the end of the statement is taken, so that a missing DO lets the form
 * go on. */
condition_list
  : condition
  | condition_list and_or nls condition   { sa_condition_join(S, $2); $$ = $4; }
  | condition_list and_or nls error       { SYN(176); $$ = 0; }
  | error                                 { SYN(176); $$ = 0; }
  ;

and_or
  : AND                          { $$ = AND; }
  | OR                           { $$ = OR; }
  ;

/* The value is 1 for an operand alone that is not BOOLEAN (it needs a
 * comparison), else 0. */
condition
  : cond_operand cond_tail              { sa_condition(S, 0, $1, $2); $$ = $2 == 0 && $1 != 'B'; }
  | NOT nls cond_operand cond_tail      { sa_condition(S, 1, $3, $4); $$ = $4 == 0 && $3 != 'B'; }
  | NOT error                           { SYN(206); $$ = 0; }
  | ERROR_KW '[' m_cond_call expression close_bracket    { sa_cond_call_end(S, ERROR_KW, $4); $$ = 0; }
  | ERROR_KW '[' m_cond_call '*' close_bracket           { sa_cond_call_end(S, '*', 0); $$ = 0; }
  | ERROR_KW error                      { SYN(145); $$ = 0; }
  | EVENT '[' m_cond_call expression close_bracket       { sa_cond_call_end(S, EVENT, $4); $$ = 0; }
  | EVENT error                         { SYN(145); $$ = 0; }
  | ABORT                               { sa_cond_special(S, ABORT); $$ = 0; }
  | PAUSE                               { sa_cond_special(S, PAUSE); $$ = 0; }
  | PWR_RECOVERY                        { sa_cond_special(S, PWR_RECOVERY); $$ = 0; }
  | '(' nls condition close_paren       { $$ = 0; }
  ;

m_cond_call
  : %empty                       { sa_cond_call_start(S, $-1); }
  ;

/* The operand's value is its type; the tail is the transition (1, 2) or the
 * compare (its relational operator + 1000), or 0. */
cond_operand
  : ID                           { $$ = sa_cond_operand(S, $1, -1); }
  | system_variable              { $$ = sa_cond_operand(S, $1, -1); }
  | SYSVAR '[' m_index expression close_bracket       { $$ = sa_cond_operand(S, $1, $4); }
  | ID '[' m_index expression close_bracket spec_opt  { $$ = sa_cond_indexed(S, $1, $4, $6); }
  ;

cond_tail
  : %empty                       { $$ = 0; }
  | transition
  | transition relop m_compare compare_value   { SYN(144); $$ = sa_compare(S, $2, $4); }
  | relop m_compare compare_value            { $$ = sa_compare(S, $1, $3); }
  | relop error                  { SYN(152); $$ = 0; }
  ;

m_compare
  : %empty                       { sa_compare_start(S); }
  ;

compare_value
  : cond_operand
  | INTEGER_LITERAL              { $$ = sa_literal(S, $1); }
  | REAL_LITERAL                 { $$ = sa_literal(S, $1); }
  | sign INTEGER_LITERAL         { $$ = sa_signed_literal(S, $1, $2); }
  | sign REAL_LITERAL            { $$ = sa_signed_literal(S, $1, $2); }
  ;

/* ---- expressions ---------------------------------------------------------- */

value
  : m_value expression           { $$ = $2; }
  | position_literal
  ;

m_value
  : %empty                       { sa_value_start(S); }
  ;

position_literal
  : '{' m_pos_literal nls pos_components '}'   { $$ = sa_pos_literal_end(S); }
  | '{' m_pos_literal nls pos_components error { SYN(221); $$ = sa_pos_literal_end(S); }
  ;

m_pos_literal
  : %empty                       { sa_pos_literal_start(S); }
  ;

pos_components
  : argument
  | pos_components ',' nls argument   { YYERROK; }
  ;

args
  : argument
  | args ',' nls argument        { YYERROK; }
  ;

argument
  : expression                   { sa_argument(S, $1); }
  | position_literal             { sa_argument(S, $1); }
  ;

expression
  : simple_expression
  | expression relop simple_expression   { $$ = sa_relation(S, $1, $2, $3); }
  ;

relop
  : relop_kw nls                 { $$ = $1; }
  ;

relop_kw
  : '='                          { $$ = '='; }
  | NE                           { $$ = NE; }
  | '<'                          { $$ = '<'; }
  | LE                           { $$ = LE; }
  | '>'                          { $$ = '>'; }
  | GE                           { $$ = GE; }
  ;

simple_expression
  : term_expr
  | sign term_expr               { $$ = sa_unary(S, $1, $2); }
  | simple_expression add_op nls term_expr     { $$ = sa_binary(S, $1, $2, $4); }
  | simple_expression add_op nls error         { SYN(207); $$ = $1; }
  ;

sign
  : '+' nls                      { $$ = '+'; }
  | '-' nls                      { $$ = '-'; }
  ;

add_op
  : '+'                          { $$ = '+'; }
  | '-'                          { $$ = '-'; }
  | OR                           { $$ = OR; }
  ;

term_expr
  : factor
  | term_expr mul_op nls factor  { $$ = sa_binary(S, $1, $2, $4); }
  | term_expr mul_op nls error   { SYN(207); $$ = $1; }
  ;

mul_op
  : '*'                          { $$ = '*'; }
  | '/'                          { $$ = '/'; }
  | AND                          { $$ = AND; }
  | DIV                          { $$ = DIV; }
  | MOD                          { $$ = MOD; }
  ;

factor
  : primary
  | NOT nls primary              { $$ = sa_not(S, $3); }
  | NOT nls error                { SYN(142); $$ = 'B'; }
  ;

primary
  : ID                           { $$ = sa_operand_id(S, $1); }
  | OBJECT                       { $$ = sa_operand_object(S, $1); }
  | ID '(' m_func_args nls args ')'            { $$ = sa_function_call_end(S); }
  | ID '(' m_func_args nls args error          { SYN(141); $$ = sa_function_call_end(S); }
  | ID '[' m_index expression close_bracket spec_opt   { $$ = sa_operand_indexed(S, $1, $4, $6); }
  | '(' nls expression close_paren            { $$ = sa_parenthesised(S, $3); }
  | INTEGER_LITERAL              { $$ = sa_literal(S, $1); }
  | REAL_LITERAL                 { $$ = sa_literal(S, $1); }
  | system_variable              { $$ = sa_operand_sysvar(S, $1); }
  | SYSVAR '[' m_index expression close_bracket   { $$ = sa_operand_sysvar_indexed(S, sa_bare_sysvar(S, $1), $4); }
  | OBJECT OBJECT_SYSVAR '[' m_index expression close_bracket
                                 { $$ = sa_operand_sysvar_indexed(S, sa_object_sysvar(S, $1, $2), $5); }
  | UNINIT '(' m_uninit nls ID uninit_index close_paren   { $$ = sa_uninit_end(S, $5, $6); }
  | UNINIT error                 { SYN(220); $$ = 'B'; }
  | UNINIT '(' m_uninit nls error   { SYN(222); $$ = sa_uninit_error(S); }
  ;

m_index
  : %empty                       { sa_index_start(S, $-1); }
  ;

m_uninit
  : %empty                       { sa_uninit_start(S); }
  ;

uninit_index
  : %empty                       { $$ = -1; }
  | '[' m_index expression close_bracket   { $$ = $3; }
  ;

system_variable
  : SYSVAR                       { $$ = sa_bare_sysvar(S, $1); }
  | OBJECT OBJECT_SYSVAR         { $$ = sa_object_sysvar(S, $1, $2); }
  ;

position
  : m_move_position expression   { $$ = sa_position_value(S, $2); }
  | position_literal
  | error                        { SYN(207); $$ = 'P'; }
  ;

m_move_position
  : %empty                       { sa_move_position_start(S); }
  ;

/* After AT POSITION, where AND and OR join conditions. */
position_expression
  : pos_term
  | sign pos_term                { $$ = sa_unary(S, $1, $2); }
  | position_expression pos_add_op nls pos_term   { $$ = sa_binary(S, $1, $2, $4); }
  ;

pos_add_op
  : '+'                          { $$ = '+'; }
  | '-'                          { $$ = '-'; }
  ;

pos_term
  : pos_factor
  | pos_term pos_mul_op nls pos_factor  { $$ = sa_binary(S, $1, $2, $4); }
  ;

pos_mul_op
  : '*'                          { $$ = '*'; }
  | '/'                          { $$ = '/'; }
  | DIV                          { $$ = DIV; }
  | MOD                          { $$ = MOD; }
  ;

pos_factor
  : primary
  ;

%%
