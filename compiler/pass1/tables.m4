# Output skeleton for our LALR(1) tables. Bison is a build tool here: it
# writes the packed tables and the rule actions as one function; the driver
# that runs them is ours (parse_driver.cpp). No parser code is emitted.

m4_include(b4_skeletonsdir/[c.m4])

# $$ is the rule's value (preset by the driver), $k is the k-th symbol of the
# rule counted from the top of the value stack as it was before popping.
m4_define([b4_lhs_value], [yyval])
m4_define([b4_rhs_value], [(top@{b4_subtract([$2], [$1])@})])

m4_define([b4_tables_int_table],
[static const int yy$1[[]] = {
  $2
};
])

b4_output_begin([b4_parser_file_name])[
// Generated from ]b4_file_name[ at build time; do not edit.
]b4_user_pre_prologue[
]b4_user_post_prologue[
#define YY_NULLPTR nullptr

namespace {

]b4_integral_parser_tables_map([b4_tables_int_table])[
static const int yytranslate[] = {
  ]b4_translate[
};

static const char* const yytname[] = {
  ]b4_tname[
};

}  // namespace

extern const parse_tables ]b4_prefix[_tables = {
  yypact, yydefact, yypgoto, yydefgoto, yytable, yycheck, yystos, yyr1, yyr2,
  yytranslate, yytname,
  ]b4_last[,            // last index of yytable / yycheck
  ]b4_tokens_number[,   // terminal symbols
  ]b4_nterms_number[,   // nonterminal symbols
  ]b4_rules_number[,    // rules (rule 0, the accept rule, counted)
  ]b4_states_number[,   // states
  ]b4_final_state_number[,   // the accepting state
  ]b4_code_max[,        // highest external token code
  ]b4_pact_ninf[,       // yypact: the state has no explicit row
  ]b4_table_ninf[,      // yytable: explicit error
};

// The rule actions. top points at the top of the value stack before the
// rule's symbols are popped; yyval arrives preset to the rule's default value.
short ]b4_prefix[_rule_action(]b4_formals(b4_parse_param)[, int rule, const short* top, short yyval)
{
  (void)top;
  switch (rule) {
]b4_user_actions[
    default:
      break;
  }
  return yyval;
}
]b4_percent_code_get([[epilogue]])[]dnl
b4_epilogue[]dnl
b4_output_end
