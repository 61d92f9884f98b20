// The control families: by control type, the project's application directories,
// the F3-Application menu, each application's F4-Utility tools and the file
// operations behind F1-File.
#pragma once
#include <cstdint>

#include "hi.h"

struct program_entry {
  const char* program;   // file name in \ZEM\SYSTEM
  const char* mask;      // a file of the application directory must match it, or nullptr
};

// The F1 file entries of an application, in item order.
enum file_op { COPY_FILE, RENAME_FILE, DELETE_FILE, COPY_FROM_PROJ, PRINT_FILE, TYPE_FILE, FILE_OP_COUNT };

struct application_record {
  menu_record* utility_menu;
  int16_t has_files;
  const char* const* masks[FILE_OP_COUNT];   // enable the F1 items; each ended by ""
  item_action handlers[FILE_OP_COUNT];       // the F1 items' actions
  int tool_count;
  const program_entry* tools;
};

struct family_descriptor {
  int dir_count;               // directories made for a new project (the first entries of dirs)
  const char* const* dirs;     // one per application; "." for those without a directory
  int app_count;
  menu_record* application_menu;
  const application_record* apps;
};

struct control_family {
  const char* code_name;       // its directory under \ZEM\SYSTEM
  const char* status_name;     // control_string of the status record
  const char* display_name;
  bool offered;                // for new projects, when its FIRMWARE.REV exists
  const family_descriptor* descriptor;
};

constexpr int FAMILY_COUNT = 5;
extern const control_family families[FAMILY_COUNT];

// The family of a control type, or nullptr for a type outside the table.
const control_family* find_family(int type);
inline const control_family* family_of(int type) { return find_family(type); }
// The application of a family, or nullptr when the index is outside it.
const application_record* find_application(int type, int index);
// New projects offer a family when \ZEM\SYSTEM\<code name>\FIRMWARE.REV exists.
bool family_offered(int type);

// The F3 action: activates application `index` of the open project.
int16_t activate_application(uint32_t index);
// The F4 action (the shell's main module): hands the tool of that item to the loader.
int16_t launch_menu_program(uint32_t item);

// Prepare a file-type pick list: the n-th selectable line follows the n-th type
// of the list (ended by -1).
void enable_existing_file_types(list_record* list, const int* types);
void enable_all_file_types(list_record* list, const int* types);

// Characters 2-18 of a menu item's text, cut before a "(" among them.
void item_name(const char* text, char* name);
