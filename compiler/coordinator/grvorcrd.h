// The compile coordinator GRVORCRD.
#pragma once
#include <string>

#include "hi.h"

// The menus, file-type lists and boxes of the program.
extern menu_record file_menu, form_menu, options_menu, errors_menu, virtual_menu;
extern list_record print_type_list, edit_type_list, delete_type_list;
extern info_record box50, box51, box52, box53, box54, select_to_compile, about_box;

// Does not return in normal use; the process ends inside quit_coordinator.
int coordinator_main();
void coordinator_init();
void update_coordinator_menus();
int compile_file();
// Gives 0 only when both passes returned 0, else 1.
int run_compiler_passes(const std::string& base);
// Nonzero when VORNE.DEF could not be read and the initial options were taken.
int read_defaults();
// Gives 0 on success, 1 on failure.
int write_defaults();
int apply_option(int code);
int show_errors_file();
[[noreturn]] int quit_coordinator();
int copy_kpx_file();
int rename_kpx_file();
int delete_kpx_file();
int copy_kpx_from_project();
int print_kpx_file();
int type_kpx_file();
void enable_print_types();
void enable_edit_types();
void enable_delete_types();
