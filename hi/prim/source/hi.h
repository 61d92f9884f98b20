// The HI library: menus, pick lists, boxes, help, data entry, file selection,
// file and project primitives, status and project configuration. Linked into
// every full-screen program of the system.
#pragma once
#include <cstdint>
#include <string>

#include "zem/kit.h"

// ---- records ----------------------------------------------------------------------
using item_action = int16_t (*)(uint32_t arg);

enum item_state : uint8_t { DISABLED = 0, ENABLED = 1, NOT_SELECTABLE = 2, HIGHLIGHTED = 3 };

struct menu_item {
  const char* text;
  int16_t key;        // hot key; -1 or 0 none; 240-243 classes in the virtual menu
  uint16_t help;
  uint8_t state;
  item_action action;
  uint32_t arg;
};

struct option_item {
  const char* text;
  int16_t key;
  uint16_t help;
  uint8_t state;
  item_action action;
  uint32_t arg;
  uint8_t option;     // 1: one of the exclusive options
};

struct menu_group {
  uint8_t check;      // 1: exclusive options, the chosen item carries a check mark
  uint8_t chosen;
  uint8_t count;
  menu_item* items;
};

struct menu_record {
  const char* title;
  int16_t key;
  uint16_t help;
  uint8_t state;
  uint8_t group_count;   // 0: the title is a direct command
  menu_group* groups;
};

struct list_record {
  uint8_t row, column;
  uint16_t help;
  uint8_t count;
  menu_item* items;
};

struct option_list_record {
  uint8_t row, column;
  uint16_t help;
  uint8_t count;
  option_item* items;
  uint8_t chosen;     // index over the option lines only
};

struct info_record {
  uint8_t row, column;
  uint16_t help;
  const char* text;   // '\n' new line, '\t' 8 columns
};

// ---- key codes ----------------------------------------------------------------------
namespace key {
constexpr int ENTER = 13, ESC = 27, BACKSPACE = 8, TAB = 9;
constexpr int F1 = 261, F2 = 262, F3 = 263, F4 = 264, F5 = 265, F6 = 266, F7 = 267, F8 = 268, F9 = 269, F10 = 270;
constexpr int SHIFT_F1 = 271, CTRL_F1 = 281, ALT_F1 = 291;
constexpr int SHIFT_TAB = 301, F11 = 302, CTRL_LEFT = 303, CTRL_RIGHT = 304, CTRL_END = 305, CTRL_PGDN = 306,
              CTRL_HOME = 307, CTRL_PGUP = 308, DOWN = 309, UP = 310, LEFT = 311, RIGHT = 312, HOME = 313,
              END = 314, PGDN = 315, PGUP = 316, DEL = 317, INS = 318, CTRL_PRTSC = 319;
constexpr int ALT_1 = 320, ALT_0 = 329, ALT_MINUS = 330, ALT_EQUALS = 331;
constexpr int ALT_Q = 332, ALT_W = 333, ALT_E = 334, ALT_R = 335, ALT_T = 336, ALT_Y = 337, ALT_U = 338,
              ALT_I = 339, ALT_O = 340, ALT_P = 341;
constexpr int ALT_A = 342, ALT_S = 343, ALT_D = 344, ALT_F = 345, ALT_G = 346, ALT_H = 347, ALT_J = 348,
              ALT_K = 349, ALT_L = 350;
constexpr int ALT_Z = 351, ALT_X = 352, ALT_C = 353, ALT_V = 354, ALT_B = 355, ALT_N = 356, ALT_M = 357;
constexpr int CTRL_UP = 358, CTRL_DOWN = 359;
constexpr int HELP = ALT_H;
}  // namespace key

bool is_function_key(int key);

// ---- attributes (high byte: PC attribute) -------------------------------------------------
extern uint16_t attributes[25];
void initialize_attributes(int video_mode);
inline uint8_t attr_of(int slot) { return uint8_t(attributes[slot] >> 8); }

// ---- status values kept by the library (read by get_status) ---------------------------------
extern char project_array[19], application_array[19], utility_array[19];
extern int16_t project_status, application_status, utility_status;
extern char editor_string[64];
extern int16_t beeper_status, video_mode;
extern char control_string[19];
extern int16_t control_type, _verification_mode, keyboard_type;
extern int16_t _spare[9];
extern char _spare_str[5][20];
// The spare texts' bytes exactly as read (a text may fill its field with no
// NUL), so the shell writes back what it found.
extern uint8_t _spare_str_bytes[5][20];

// ---- screen start-up, cursor, windows (screen primitives) --------------------------------------
void initialize_screen(int paint);
void display_status_line();
void beeper();
int get_beeper_status();
int get_keyboard_type();
int wgetk(kit::window* w);
int qioinit(int ignored);
int qgetchar();
int qioend();
kit::window* create_window(int rows, int cols, int row, int col);
int save_screen(kit::window* w);
void initialize_cursor(int on, kit::window* w);
void save_cursor();
void position_cursor();
int check_cursor_position(kit::window* w);
void create_cursor(kit::window* w, int row, int col, int width);
int delete_cursor();
int write_to_cursor(const char* text);
// A caller's name cursor as it stands, so that a dialog needing its own can make
// it again at its old place afterwards (with its hidden text, when placeless).
struct name_cursor_state {
  int created;
  kit::window* window;
  int row, col, width;
  char hidden[82];
};
name_cursor_state save_name_cursor();
void restore_name_cursor(const name_cursor_state& s);
extern int _cursor_on, _cursor_created;
extern char _hidden_string[82];
void _cursoron(int colour);
void _cursoroff();
void _pcrowcol(int row, int col);
void _pc_getcursor(int* row, int* col);
void set_display_mode(int mode);
int get_display_mode();
void delay(int seconds);
long memory_left();
[[noreturn]] void emergency_abort();

// ---- menus -----------------------------------------------------------------------------------
int define_menu(int slot, menu_record* m);
int select_menu(int* menu, int* group, int* item, int* value);
int force_menu(int key, int* menu, int* group, int* item, int* value);
void display_menu_bar_names();
int enable_menu_item(int slot, int group, int item);
int disable_menu_item(int slot, int group, int item);
int highlight_menu_item(int slot, int group, int item);
int enable_menu(int slot);
int disable_menu(int slot);
int highlight_menu(int slot);
extern int global_key;
// Alt-H outside the help display: shows a help topic (set by the help module).
extern int (*menu_help_hook)(int help_number);

// ---- pick lists and message boxes ------------------------------------------------------------------
int select_list(list_record* list, uint8_t* choice, int* value, int* arg);
int select_list_ex(option_list_record* list, uint8_t* choice, int* value, int* arg);
int enable_list_item(list_record* list, int choice);
int disable_list_item(list_record* list, int choice);
int highlight_list_item(list_record* list, int choice);
int enable_list_item_ex(option_list_record* list, int choice);
int disable_list_item_ex(option_list_record* list, int choice);
int highlight_list_item_ex(option_list_record* list, int choice);
int display_info(const info_record* r);
int remove_info(int handle);
void display_about(const info_record* r);
void display_help_about(const info_record* r);
void display_error(const info_record* r);
void calculate_message_dimensions(const info_record* r, int* lines, int* width);
void format_message(kit::window* w, const info_record* r, uint8_t attr);
// Shared records of the library.
void display_list_items(list_record* list, kit::window* w);
void display_list_items_ex(option_list_record* list, kit::window* w);
extern info_record press_key, cant_read_status, cant_write_file, cant_read_file, no_help_file;
extern info_record text_not_setup, delete_this_file, discard_changes;
extern list_record verification_list;  // choice 0 is Yes, 1 is No

// ---- help -------------------------------------------------------------------------------------
int define_utility_help(const char* help_path);
// 0 left the topic, -1 help already open, 1 no help file, 2 no window, 3 no such topic.
int display_help(int help_number);
int create_help_ptr_file(const char* help_path, const char* ptr_path, uint16_t date, uint16_t time);
int load_help_ptrs(uint32_t size, const char* ptr_path);
void clear_help(kit::window* w);
struct help_pointer_record {
  int16_t number;
  uint32_t offset;   // in the help file as stored, just after the marker's '}'
};
extern int help_defined, help_entered, num_help_entries;
extern help_pointer_record* help_table;
extern info_record initializing_help, no_help_msg, help_entered_msg, no_further_help;
extern list_record help_choices;

// ---- data entry -------------------------------------------------------------------------------
int collect_data(const info_record* templ, int continue_flag, int arrows_end, char* text, int* exit_key);
void remove_collection_box();
int get_cursor_input(kit::window* w, int row, int col, int length, int continue_flag, int arrows_end,
                     int* exit_key, char* text, int help_number);

// ---- file selection ---------------------------------------------------------------------------
int select_a_file(const char* pattern, int with_extension, int attrib, int mode, char* name);
int select_file(const char* pattern, int with_extension, char* name);
int new_file(const char* pattern, int with_extension, char* name);
int select_project(int control_type, char* name);
int num_files(const char* pattern, int attrib);
int files_exist(const char* pattern, int attrib);
int getfnlbc(const char* pattern, int attrib, char* buffer, int size, int with_extension);
int valid_filename(const char* name, int with_extension);

// ---- file menu by type --------------------------------------------------------------------------
void get_file_string(int type, char* pattern);
void extract_root(const char* name, char* root);
int frename(int type, const char* active);
int fdelete(int type, const char* active);
int fdisplay(int type, const char* active);
int fprint(int type, const char* active);
int frecover(int type, const char* active);
int fcopy(int type, const char* active, const char* source_dir);
int fcopyp(int type, const char* active);
int display_user_file(const char* name, const char* active);
int verify_file_name(const char* name, int* valid);
void clear_display_area(kit::window* w);

// ---- file primitives, printing, status and configuration ---------------------------------------------
struct project_configuration {
  int16_t control_type;          // 0
  int16_t application;           // 2
  int16_t last_tool;             // 4
  char project_name[9];          // 6
  char developer[26];            // 15
  char creation_date[20];        // 41
  char firmware_name[25];        // 61
  char comment1[71];             // 86
  char comment2[71];             // 157
  char revision_text[25];        // 228
  char system_revision[7];       // 253
  int16_t revision_number;       // 260
  int16_t project_revision;      // 262
};
constexpr int CONFIG_USR_SIZE = 264;
constexpr int STATUS_GRV_SIZE = 274;

void delete_file(const char* pattern);
int rename_file(const char* from, const char* to);
int verify_copy(const char* source);
int copy_file(const char* source, const char* target);
int dos_print(const char* file);
void dos_print_cancel();
void initialize_printer();
extern int com_print, exe_print;
int get_status();
int file_config(const char* project, const project_configuration* record);
int get_config(const char* project, project_configuration* record);
int get_project_info(char* project, char* application, char* utility, char* control);
const char* ascii_project_revision();

// ---- the user's text editor ------------------------------------------------------------------------
void spawn_editor(const char* file);
