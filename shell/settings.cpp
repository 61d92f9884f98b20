// F5-Configuration: text editor, keyboard type, beeper and confirmation mode.
// Beeper, Verify and the keyboard type change memory only; the status file is
// written at the next hand-off, at Exit to DOS or when the editor is set.
#include <algorithm>
#include <cstring>

#include "status.h"

namespace {

enum : int { beeper_group = 1, verify_group = 2 };

menu_item setup_items[] = {
    {" Text editor setup... (T) ", 'T', 51, ENABLED, set_text_editor, 0},
    {" Keyboard setup...    (K) ", 'K', 55, ENABLED, set_keyboard_type, 0},
};
menu_item beeper_items[] = {
    {"   Beeper OFF         (F) ", 'F', 52, ENABLED, set_beeper, 0},
    {"   Beeper ON          (N) ", 'N', 52, ENABLED, set_beeper, 1},
};
menu_item verify_items[] = {
    {"   Verify OFF         (O) ", 'O', 54, ENABLED, set_verify, 0},
    {"   Verify ON          (V) ", 'V', 54, ENABLED, set_verify, 1},
};
// The DOS prompt's action belongs to the backup and DOS-prompt module.
menu_item dos_items[] = {
    {" Enter DOS shell      (D) ", 'D', 53, ENABLED, nullptr, 0},
};
menu_group configuration_groups[] = {
    {0, 0, 2, setup_items},
    {1, 0, 2, beeper_items},
    {1, 0, 2, verify_items},
    {0, 0, 1, dos_items},
};

option_item keyboard_items[] = {
    {"  Select Keyboard Type  ", 0, 0, NOT_SELECTABLE, nullptr, 0, 0},
    {"------------------------", 0, 0, NOT_SELECTABLE, nullptr, 0, 0},
    {"  U.S. English    (U)   ", 'U', 391, ENABLED, nullptr, 0, 1},
    {"  U.K. English    (K)   ", 'K', 392, ENABLED, nullptr, 1, 1},
    {"  French          (F)   ", 'F', 393, ENABLED, nullptr, 2, 1},
    {"  German          (G)   ", 'G', 394, ENABLED, nullptr, 3, 1},
    {"  Italian         (I)   ", 'I', 395, ENABLED, nullptr, 4, 1},
    {"  Spanish         (S)   ", 'S', 396, ENABLED, nullptr, 5, 1},
    {"                        ", 0, 0, NOT_SELECTABLE, nullptr, 0, 0},
    {"  Cancel         <ESC>  ", 27, 0, ENABLED, nullptr, 27, 0},
};

constexpr int keyboard_types = 6;

}  // namespace

menu_record configuration_menu = {" F5-Configuration ", 265, 50, ENABLED, 4, configuration_groups};

option_list_record keyboard_list = {7, 27, 390, 10, keyboard_items, 0};

info_record editor_template = {
    8, 4, 1100,
    " Enter the complete path and filename for the editor or word \n"
    " processor you wish to invoke when the item 'Text Editor' is \n"
    " selected from a menu. Some examples are: \n"
    " \t\\editor\\ed.com \n"
    " \t\\edit.bat \n"
    "\n"
    " \t[                                          ] \n"};

info_record editor_not_found = {
    17, 14, 1000,
    " The filename you entered could not be located. \n"
    " Please check for spelling errors, or that you \n"
    " included the proper directory pathname. "};

int16_t set_beeper(uint32_t value) {
  beeper_status = int16_t(value);
  configuration_groups[beeper_group].chosen = uint8_t(value);
  return 0;
}

int16_t set_verify(uint32_t value) {
  _verification_mode = int16_t(value);
  configuration_groups[verify_group].chosen = uint8_t(value);
  return 0;
}

int16_t set_keyboard_type(uint32_t) {
  if (keyboard_type >= 0 && keyboard_type < keyboard_types) keyboard_list.chosen = uint8_t(keyboard_type);
  uint8_t choice = 0;
  int value = 0, arg = 0;
  int result = select_list_ex(&keyboard_list, &choice, &value, &arg);
  // Cancel (arg 27) and Esc change nothing.
  if (result >= 0 && arg >= 0 && arg < keyboard_types) keyboard_type = int16_t(arg);
  return 0;
}

int16_t set_text_editor(uint32_t) {
  // A name cursor without a place carries the stored path into the field.
  create_cursor(kit::stdscr(), -1, -1, int(std::strlen(editor_string)));
  for (;;) {
    write_to_cursor(editor_string);
    char text[82] = {};
    int exit_key = 0;
    if (collect_data(&editor_template, 1, 0, text, &exit_key) != 0) break;
    if (exit_key == 27) break;
    if (exit_key != 13) continue;
    // A wildcard would let a pattern stand in for the editor.
    bool found = std::strpbrk(text, "*?") == nullptr && text[0] != '\0' && files_exist(text, 0);
    if (!found) {
      display_error(&editor_not_found);
      continue;
    }
    std::memset(editor_string, 0, sizeof editor_string);
    std::memcpy(editor_string, text, std::min(std::strlen(text), sizeof editor_string - 1));
    write_status_file();
    break;
  }
  remove_collection_box();
  delete_cursor();
  return 0;
}
