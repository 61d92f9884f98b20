// The compile coordinator: compiles the project's KPX programs with the options
// remembered in the family's VORNE.DEF, shows the error file, and offers the
// file functions for the motion-language file types.
#include "grvorcrd.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "crdopts.h"
#include "hi.h"
#include "zem/dos.h"
#include "zem/proc.h"

namespace {

// The options in force: read_defaults fills them, apply_option changes one word at a time, both
// passes get switches from them, and quit_coordinator writes them back.
coordinator_defaults defaults = initial_defaults;
// Picks the VORNE.DEF file and the pass 1 switches. Only coordinator_init sets it, so the options
// go back to the file they were read from.
int project_type = 0;

int16_t about_action(uint32_t) {
  display_about(&about_box);
  return 0;
}
int16_t compile_action(uint32_t) { return int16_t(compile_file()); }
int16_t copy_action(uint32_t) { return int16_t(copy_kpx_file()); }
int16_t rename_action(uint32_t) { return int16_t(rename_kpx_file()); }
int16_t delete_action(uint32_t) { return int16_t(delete_kpx_file()); }
int16_t copyp_action(uint32_t) { return int16_t(copy_kpx_from_project()); }
int16_t print_action(uint32_t) { return int16_t(print_kpx_file()); }
int16_t print_cancel_action(uint32_t) {
  dos_print_cancel();
  return 0;
}
int16_t type_action(uint32_t) { return int16_t(type_kpx_file()); }
int16_t quit_action(uint32_t) { return int16_t(quit_coordinator()); }
int16_t option_action(uint32_t code) { return int16_t(apply_option(int(code))); }
int16_t errors_action(uint32_t) { return int16_t(show_errors_file()); }
int16_t help_action(uint32_t) { return int16_t(display_help(1)); }

menu_item about_items[] = {{" About                (?) ", '?', 11, ENABLED, about_action, 0}};
menu_item select_items[] = {{" Select...            (S) ", 'S', 12, ENABLED, compile_action, 0}};
menu_item edit_items[] = {{" Copy...              (C) ", 'C', 14, ENABLED, copy_action, 0},
                          {" Rename...            (R) ", 'R', 15, ENABLED, rename_action, 0},
                          {" Delete...            (D) ", 'D', 16, ENABLED, delete_action, 0},
                          {" Copy from Project... (F) ", 'F', 17, ENABLED, copyp_action, 0}};
menu_item print_items[] = {{" Print...             (P) ", 'P', 18, ENABLED, print_action, 0},
                           {" Print Cancel         (X) ", 'X', 19, ENABLED, print_cancel_action, 0}};
menu_item type_items[] = {{" Type...              (T) ", 'T', 8, ENABLED, type_action, 0}};
menu_item quit_items[] = {{" Quit                 (Q) ", 'Q', 9, ENABLED, quit_action, 0}};
menu_group file_groups[] = {{0, 0, 1, about_items}, {0, 0, 1, select_items}, {0, 0, 4, edit_items},
                            {0, 0, 2, print_items}, {0, 0, 1, type_items},   {0, 0, 1, quit_items}};

// The last field is an option code, handed to option_action; it must agree with option_word and
// pass1_arguments. read_defaults compares the stored word with the first item's code to decide
// which of the pair is chosen.
menu_item width_items[] = {{"   Narrow (N) ", 'N', 21, ENABLED, option_action, 0},
                           {"   Wide   (W) ", 'W', 22, ENABLED, option_action, 1}};
menu_item length_items[] = {{"   Short  (S) ", 'S', 23, ENABLED, option_action, 2},
                            {"   Long   (L) ", 'L', 24, ENABLED, option_action, 3}};
menu_group form_groups[] = {{1, 0, 2, width_items}, {1, 0, 2, length_items}};

menu_item listing_items[] = {{"   Listing      (L) ", 'L', 26, ENABLED, option_action, 4},
                             {"   No listing   (N) ", 'N', 27, ENABLED, option_action, 5}};
menu_item message_items[] = {{"   Verbose      (V) ", 'V', 30, ENABLED, option_action, 8},
                             {"   Terse        (T) ", 'T', 31, ENABLED, option_action, 9}};
menu_item warning_items[] = {{"   Warning Msgs (U) ", 'U', 36, ENABLED, option_action, 14},
                             {"   No Warnings  (Z) ", 'Z', 37, ENABLED, option_action, 15}};
menu_item debug_items[] = {{"   Debug On     (O) ", 'O', 32, ENABLED, option_action, 10},
                           {"   Debug Off    (F) ", 'F', 33, ENABLED, option_action, 11}};
menu_item include_items[] = {{"   Include On   (I) ", 'I', 34, ENABLED, option_action, 12},
                             {"   Include Off  (X) ", 'X', 35, ENABLED, option_action, 13}};
menu_group option_groups[] = {{1, 0, 2, listing_items}, {1, 0, 2, message_items}, {1, 0, 2, warning_items},
                              {1, 0, 2, debug_items},   {1, 0, 2, include_items}};

menu_item errors_items[] = {{" ", -1, 0, ENABLED, errors_action, 0}};
menu_group errors_groups[] = {{0, 0, 1, errors_items}};

menu_item virtual_items[] = {{"", key::HELP, 0, ENABLED, help_action, 0}};
menu_group virtual_groups[] = {{0, 0, 1, virtual_items}};

// The file-type lists; the first line is the title.
menu_item print_type_items[] = {{" Select KPX File Type: ", -1, 0, NOT_SELECTABLE, nullptr, 0},
                                {"  Source          (S)  ", 'S', 100, ENABLED, nullptr, 9},
                                {"  Include         (I)  ", 'I', 101, ENABLED, nullptr, 10},
                                {"  List            (L)  ", 'L', 102, ENABLED, nullptr, 11},
                                {"  Error           (E)  ", 'E', 103, ENABLED, nullptr, 12},
                                {"  Cancel         <ESC> ", key::ESC, 0, ENABLED, nullptr, key::ESC}};
// The last field is the type code that pick_type returns and the file functions receive; Source
// and Include carry 9 and 10 in all three lists.
menu_item edit_type_items[] = {{" Select KPX File Type: ", -1, 0, NOT_SELECTABLE, nullptr, 0},
                               {"  Source          (S)  ", 'S', 100, ENABLED, nullptr, 9},
                               {"  Include         (I)  ", 'I', 101, ENABLED, nullptr, 10},
                               {"  Cancel         <ESC> ", key::ESC, 0, ENABLED, nullptr, key::ESC}};
menu_item delete_type_items[] = {{" Select KPX File Type: ", -1, 0, NOT_SELECTABLE, nullptr, 0},
                                 {"  Source          (S)  ", 'S', 100, ENABLED, nullptr, 9},
                                 {"  Include         (I)  ", 'I', 101, ENABLED, nullptr, 10},
                                 {"  Executable      (E)  ", 'E', 107, ENABLED, nullptr, 18},
                                 {"  Cancel         <ESC> ", key::ESC, 0, ENABLED, nullptr, key::ESC}};

}  // namespace

info_record box50 = {5, 20, 50,
                     "\n The default selections from your \n last session can not be found... \n The default "
                     "selections will be \n re-initialized. \n"};
info_record box51 = {5, 20, 51,
                     "\n Your default selections will NOT \n be saved. Please check to make \n sure you have "
                     "enough space on \n hard disk. \n"};
info_record box52 = {5, 20, 52, "\n PASS 1 of the compiler has not been installed. \n"};
info_record box53 = {5, 20, 53, "\n PASS 2 of the compiler has not been installed. \n"};
info_record box54 = {5, 20, 54,
                     "\n The axis configuration information required \n by the KPX compiler has not been set "
                     "up by \n the QPR utility. \n"};
info_record select_to_compile = {4, 46, 0, " Select file to compile... "};
info_record about_box = {5, 20, 11,
                         "\n ZEM Programming Workstation \n\n ZEM Motion Controls \n\n"
                         " KPX Compiler Coordinator - Revision 02.00\n"};

// Menu slots (0 to 3, given in coordinator_init) and group positions are written as plain numbers
// in apply_option and update_coordinator_menus, so reordering menus or groups means changing those
// calls too.
menu_record file_menu = {" F1-File ", key::F1, 10, ENABLED, 6, file_groups};
menu_record form_menu = {" F2-Form ", key::F2, 20, ENABLED, 2, form_groups};
menu_record options_menu = {" F3-Options ", key::F3, 25, ENABLED, 5, option_groups};
menu_record errors_menu = {" F4-Errors! ", key::F4, 40, ENABLED, 0, errors_groups};
menu_record virtual_menu = {"", 0, 0, ENABLED, 1, virtual_groups};

// The fourth field counts every line of the list, title and Cancel included: 6, 4 and 5 here.
list_record print_type_list = {4, 28, 104, 6, print_type_items};
list_record edit_type_list = {4, 28, 105, 4, edit_type_items};
list_record delete_type_list = {4, 28, 106, 5, delete_type_items};

namespace {

bool any(const char* pattern) { return files_exist(pattern, 0) != 0; }

void set_list_item(list_record* list, int choice, bool on) {
  if (on)
    enable_list_item(list, choice);
  else
    disable_list_item(list, choice);
}

void set_menu_item(int slot, int group, int item, bool on) {
  if (on)
    enable_menu_item(slot, group, item);
  else
    disable_menu_item(slot, group, item);
}

// Lets the user pick a file type; the type code, or -1 for Cancel and Esc.
int pick_type(list_record* list) {
  uint8_t choice = 0;
  int value = 0, arg = 0;
  int r = select_list(list, &choice, &value, &arg);
  // Cancel is an ordinary item whose arg is key::ESC, so it can come back with r not negative;
  // both ways out become -1, which the callers filter with t >= 0.
  if (r < 0 || arg == key::ESC) return -1;
  return arg;
}

// Strips trailing blanks, so an all-blank project_array becomes "" and coordinator_init does not
// look up a configuration for it.
std::string current_project() {
  std::string p = project_array;
  while (!p.empty() && p.back() == ' ') p.pop_back();
  return p;
}

}  // namespace

// Loads the words for the project's family and makes the menus agree with them. The menus must be
// defined first, because apply_option enables and disables items by slot. A short file or a
// misplaced code is not reported; decode_defaults keeps the initial word there.
int read_defaults() {
  std::vector<uint8_t> bytes;
  int missing = dos::read_file(defaults_path(project_type), bytes) != 0;
  defaults = missing ? initial_defaults : decode_defaults(bytes);
  // Indexed by option word, not by menu position: word 5 is the debug pair in option_groups[3],
  // word 7 the warning pair in option_groups[2]. Word 3 has no menu. With word 5 at 10, the debug
  // pair's first code, chosen becomes 0; at 11 it becomes 1.
  menu_group* groups[8] = {&form_groups[0], &form_groups[1], &option_groups[0], nullptr,
                           &option_groups[1], &option_groups[3], &option_groups[4], &option_groups[2]};
  for (int w = 0; w < 8; ++w) {
    if (!groups[w]) continue;
    groups[w]->chosen = uint8_t(defaults.word[w] == groups[w]->items[0].arg ? 0 : 1);
  }
  // Storing the listing code again changes no word; the call is made to enable or disable the
  // items that depend on a listing.
  apply_option(defaults.word[2]);
  return missing;
}

int write_defaults() { return dos::replace_file(defaults_path(project_type), encode_defaults(defaults)) == 0 ? 0 : 1; }

// Stores a code in its pair's word, replacing its partner: 11 overwrites 10 in word 5. A code that
// belongs to no word is ignored.
int apply_option(int code) {
  int w = option_word(code);
  if (w < 0) return 0;
  defaults.word[w] = uint16_t(code);
  // Width, length and message choices reach pass 1 only with a listing, so their items follow
  // codes 4 and 5. Their words are kept while disabled and count again once the listing is turned
  // back on.
  if (code == 4 || code == 5) {
    bool on = code == 4;
    for (int g = 0; g < 2; ++g)
      for (int i = 0; i < 2; ++i) set_menu_item(1, g, i, on);
    set_menu_item(2, 1, 0, on);
    set_menu_item(2, 1, 1, on);
  }
  return 0;
}

// Fits the menus to the files now in the current directory. Select needs a .VOR file, the edit
// group a .VOR or .VN file, and Print and Type any of the four kinds; Print Cancel is left as it
// is.
void update_coordinator_menus() {
  bool vor = any("*.VOR"), vn = any("*.VN"), lis = any("*.LIS"), err = any("ERRORS.ERR");
  set_menu_item(0, 1, 0, vor);
  for (int i = 0; i < 4; ++i) set_menu_item(0, 2, i, vor || vn);
  set_menu_item(0, 3, 0, vor || vn || lis || err);
  set_menu_item(0, 4, 0, vor || vn || lis || err);
  if (err)
    enable_menu(3);
  else
    disable_menu(3);
}

// Runs pass 1 and, only if that returns 0, pass 2 on the same base. Control type 3 also needs
// AXISCNFG.760 in the current directory; without it neither pass is started.
int run_compiler_passes(const std::string& base) {
  std::vector<std::string> args;
  if (project_type == 3) {
    std::string text;
    if (dos::read_text_file("AXISCNFG.760", text) != 0) {
      display_error(&box54);
      return 1;
    }
    auto axes = parse_axis_config(text);
    args = pass1_arguments(defaults, project_type, &axes, base);
  } else {
    args = pass1_arguments(defaults, project_type, nullptr, base);
  }
  int r = dos::spawn("\\ZEM\\SYSTEM\\GRVORCM1", args);
  // A result of -1 is taken as a pass that is not installed. Any other nonzero value is the pass's
  // own failure and brings up no box here.
  if (r == -1) {
    display_error(&box52);
    return 1;
  }
  if (r != 0) return 1;
  r = dos::spawn("\\ZEM\\SYSTEM\\GRVORCM2", pass2_arguments(defaults, base));
  if (r == -1) {
    display_error(&box53);
    return 1;
  }
  return r == 0 ? 0 : 1;
}

int compile_file() {
  char name[80] = "";
  {
    // The prompt stays up while the user picks and is removed before the result is tested, so
    // backing out does not leave it on the screen.
    int handle = display_info(&select_to_compile);
    int r = select_file("*.VOR", 0, name);
    if (handle > 0) remove_info(handle);
    if (r != 0) return 0;
  }
  char root[80];
  extract_root(name, root);
  // All four menus are off while the passes run. Only slots 0 to 2 come back below; the Errors
  // menu waits for update_coordinator_menus, which enables it if ERRORS.ERR exists.
  for (int m = 0; m < 4; ++m) disable_menu(m);
  display_menu_bar_names();
  // A file left by an earlier compile would otherwise enable the Errors menu even when this one
  // writes none.
  dos::remove("ERRORS.ERR");
  run_compiler_passes(root);
  for (int m = 0; m < 3; ++m) enable_menu(m);
  display_menu_bar_names();
  return 0;
}

int show_errors_file() { return display_user_file("ERRORS.ERR", ""); }

// Choice numbers leave out the title line: 0 is Source, 3 is Error. Printing and typing share this
// list and refresh it before opening, since files may have come or gone.
void enable_print_types() {
  set_list_item(&print_type_list, 0, any("*.VOR"));
  set_list_item(&print_type_list, 1, any("*.VN"));
  set_list_item(&print_type_list, 2, any("*.LIS"));
  set_list_item(&print_type_list, 3, any("*.ERR"));
}

void enable_edit_types() {
  set_list_item(&edit_type_list, 0, any("*.VOR"));
  set_list_item(&edit_type_list, 1, any("*.VN"));
}

void enable_delete_types() {
  set_list_item(&delete_type_list, 0, any("*.VOR"));
  set_list_item(&delete_type_list, 1, any("*.VN"));
  set_list_item(&delete_type_list, 2, any("*.QOB"));
}

int copy_kpx_file() {
  enable_edit_types();
  int t = pick_type(&edit_type_list);
  if (t >= 0) fcopy(t, "", "");
  return 0;
}

int rename_kpx_file() {
  enable_edit_types();
  int t = pick_type(&edit_type_list);
  if (t >= 0) frename(t, "");
  return 0;
}

int delete_kpx_file() {
  enable_delete_types();
  int t = pick_type(&delete_type_list);
  if (t >= 0) fdelete(t, "");
  return 0;
}

int copy_kpx_from_project() {
  int t = pick_type(&edit_type_list);
  if (t >= 0) fcopyp(t, "");
  return 0;
}

int print_kpx_file() {
  enable_print_types();
  int t = pick_type(&print_type_list);
  if (t >= 0) fprint(t, "");
  return 0;
}

int type_kpx_file() {
  enable_print_types();
  int t = pick_type(&print_type_list);
  if (t >= 0) fdisplay(t, "");
  return 0;
}

[[noreturn]] int quit_coordinator() {
  // Saving comes before endwin because box51 needs the screen still up. A failed save is shown but
  // does not stop the exit.
  if (write_defaults() != 0) display_error(&box51);
  kit::endwin();
  std::exit(0);
}

void coordinator_init() {
  initialize_screen(1);
  define_menu(0, &file_menu);
  define_menu(1, &form_menu);
  define_menu(2, &options_menu);
  define_menu(3, &errors_menu);
  define_menu(255, &virtual_menu);
  display_menu_bar_names();
  define_utility_help("\\ZEM\\SYSTEM\\GRVORCRD.HLP");
  // control_type is the fallback; a named project, other than "none", whose configuration can be
  // read overrides it. This must be settled before read_defaults, which chooses its file by
  // project_type.
  project_type = control_type;
  project_configuration config{};
  std::string project = current_project();
  if (!project.empty() && project != "none" && get_config(project.c_str(), &config) == 0)
    project_type = config.control_type;
  if (read_defaults() != 0) display_error(&box50);
}

// Loops until quit_coordinator ends the process. The values select_menu fills in are not used, as
// the work hangs on the action pointers in the menu tables. Refreshing on each turn lets the
// effect of a compile or delete show in the menus.
int coordinator_main() {
  coordinator_init();
  for (;;) {
    update_coordinator_menus();
    display_menu_bar_names();
    int menu = 0, group = 0, item = 0, value = 0;
    select_menu(&menu, &group, &item, &value);
  }
}
