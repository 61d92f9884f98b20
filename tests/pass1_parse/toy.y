/* A small grammar to exercise the parse driver on its own. */
%define api.prefix {toy}
%parse-param {toy_host& H}
%{
#include "parse_driver.h"
#include "toy_host.h"
%}
%token ID 257
%%
list: %empty
    | list stmt
    | '#' ID
    ;
stmt: e ';'   { toy_log(H, "stmt;"); toy_yyerrok(H); }
    | e '!'   { toy_log(H, "stmt!"); }
    | error   { toy_log(H, "err"); }
    ;
e: t          { toy_log(H, "e"); }
 | e '+' t
 ;
t: ID         { toy_log(H, "t"); }
 | '(' mark e ')' { $$ = $2; toy_value(H, $2); }
 ;
mark: %empty ;
%%
