// The text-editor launcher: picks a source, include or static-data file of the
// project (existing or new) and runs the user's text editor on it.
#include "grvortxt.h"

#include <string>

namespace {

menu_item source_and_include_items[] = {
    {" Select KPX File Type: ", -1, 0, NOT_SELECTABLE, nullptr, 0},
    {"  Source          (S)  ", 'S', 100, ENABLED, nullptr, 9},
    {"  Include         (I)  ", 'I', 101, ENABLED, nullptr, 10},
    {"  Cancel         <ESC> ", key::ESC, 0, ENABLED, nullptr, key::ESC}};

menu_item kpx_source_and_include_items[] = {
    {" Select KPX File Type: ", -1, 0, NOT_SELECTABLE, nullptr, 0},
    {"  Source          (S)  ", 'S', 100, ENABLED, nullptr, 9},
    {"  Include         (I)  ", 'I', 101, ENABLED, nullptr, 10},
    {"  Static Data     (D)  ", 'D', 108, ENABLED, nullptr, 22},
    {"  Cancel         <ESC> ", key::ESC, 0, ENABLED, nullptr, key::ESC}};

}  // namespace

// The fourth number equals the row count of the array, title and Cancel rows included: 4 here, 5
// in the list below. Adding or removing a row means changing it too.
list_record source_and_include_list = {4, 28, 105, 4, source_and_include_items};
list_record kpx_source_and_include_list = {4, 28, 109, 5, kpx_source_and_include_items};
info_record select_file_to_edit = {3, 46, 0, " Select NEW or EXISTING \n file to edit. "};

namespace {

int project_control_type() {
  char project[20] = "", application[20] = "", utility[20] = "", control[20] = "";
  int type = get_project_info(project, application, utility, control);
  // Trailing blanks are cut before the name is compared or looked up, so "ABC  " becomes "ABC" and
  // an all-blank name becomes empty, which skips the lookup.
  std::string name = project;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  project_configuration config{};
  // The configured type wins only when get_config returns 0; with no project, "none" or a failed
  // lookup, the value from get_project_info stands.
  if (!name.empty() && name != "none" && get_config(name.c_str(), &config) == 0) type = config.control_type;
  return type;
}

}  // namespace

int grvortxt_main() {
  initialize_screen(0);
  define_utility_help("\\ZEM\\SYSTEM\\GRVORTXT.HLP");
  // Only type 1 gets the list without Static Data.
  list_record* list = project_control_type() == 1 ? &source_and_include_list : &kpx_source_and_include_list;
  uint8_t choice = 0;
  int value = 0, arg = 0;
  int r = select_list(list, &choice, &value, &arg);
  // A negative result or the Cancel row's key::ESC skips straight to the screen shutdown.
  if (r >= 0 && arg != key::ESC) {
    char pattern[16];
    get_file_string(arg, pattern);
    char name[80] = "";
    int handle = display_info(&select_file_to_edit);
    // The name without extension: the type's own is put on a typed name.
    int chosen = select_a_file(pattern, 0, 0, 3, name);
    // The prompt is taken down before the editor starts, and only if display_info gave a positive
    // handle.
    if (handle > 0) remove_info(handle);
    // Any result other than 0 or 2 starts no editor.
    if (chosen == 0 || chosen == 2) spawn_editor(name);
  }
  kit::endwin();
  return 0;
}
