// The shell's side of the status record STATUS.GRV and its F5-Configuration menu.
#pragma once
#include <cstdint>
#include <vector>

#include "hi.h"

// ---- STATUS.GRV ----------------------------------------------------------------------
// The 274 bytes of the status fields, field by field, spares as they were read.
std::vector<uint8_t> encode_status_record();
// Saves \ZEM\STATUS.GRV; a failure shows cant_write_file (once the screen is up)
// and leaves the old file as it was (the settings stay in memory for the next
// write). 0 or 1.
int write_status_file();
// Blanks the name field and its place on the status line, stores the name (at
// most 18 characters) and the status word.
void set_project_status(const char* name, int status);
void set_application_status(const char* name, int status);
void set_utility_status(const char* name, int status);
// All three names "none" with status 0.
void clear_status_fields();

// ---- F5-Configuration (bar slot 4) ----------------------------------------------------------
extern menu_record configuration_menu;
extern option_list_record keyboard_list;
extern info_record editor_template, editor_not_found;
// Item actions. set_beeper and set_verify also move their group's check mark,
// so the shell calls them at start with the values read from the status.
int16_t set_beeper(uint32_t value);
int16_t set_verify(uint32_t value);
int16_t set_keyboard_type(uint32_t);
int16_t set_text_editor(uint32_t);
