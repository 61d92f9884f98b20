// Control families: for each control type its application directories, the
// F3-Application menu, and per application the F4-Utility tools and the file
// masks that decide the F1 file items.
#pragma once
#include <cstdint>

#include "hi.h"

struct program_entry {
  const char* program;  // file name in \ZEM\SYSTEM
  const char* mask;     // a file of the application directory must match; null for none
};

// The F1 file entries of an application, in item order.
enum file_entry { COPY_FILE, RENAME_FILE, DELETE_FILE, COPY_FROM_PROJ, PRINT_FILE, TYPE_FILE, FILE_ENTRIES };

struct application_record {
  menu_record* utility_menu;
  int16_t has_files;
  const char* const* masks[FILE_ENTRIES];  // each ended by an empty mask
  int tool_count;
  const program_entry* tools;
};

struct family_descriptor {
  int dir_count;
  const char* const* dirs;  // one per application; "." for the project directory
  int app_count;
  menu_record* application_menu;
  const application_record* apps;
};

struct control_family {
  const char* code_name;      // directory under \ZEM\SYSTEM
  const char* status_name;    // control_string of the status record
  const char* display_name;
  const family_descriptor* descriptor;
};

constexpr int FAMILY_COUNT = 5;
extern const control_family families[FAMILY_COUNT];

// The F3 item's action: makes the application of the open project current.
int16_t activate_application(uint32_t index);
// Characters 2-18 of an F3 or F4 item text, cut before a "(" among them.
void item_name(const char* text, char* name);
// The family of a control type, or null when the type is outside the table.
const control_family* family_of(int control_type);
