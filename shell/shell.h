// GRV, the entry program: menu bar, start-up from the status and the open
// project, and the hand-off of a chosen tool to the outer loader.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "hi.h"

// What one run of the shell keeps.
struct shell_state {
  int bios_mode = 3;             // BIOS video mode found at start
  std::string start_dir;         // of the current drive, with a leading backslash
  const char* loader = nullptr;  // text after -A, or null
  int last_result = 0;           // of the last select_menu
  project_configuration config{};
};
extern shell_state grv;
// Full screen, for redrawing after the command processor ran.
extern kit::window* command_window;

extern menu_record file_menu;      // slot 0
extern menu_record project_menu;   // slot 1
extern menu_record shell_virtual_menu;
extern list_record family_list;    // control families of New project
extern list_record floppy_list;    // diskette drives of Backup and Restore
extern int backup_program, restore_program;  // 0 missing, 1 through the command processor, 2 direct

[[noreturn]] void shell_main(int argc, char** argv);
const char* find_option(int argc, char** argv, const char* option);
void shell_startup(int video_override);

// The loader's buffer address: exactly eight hexadecimal digits, segment then
// offset. false for anything else, which counts as no address.
bool parse_loader_address(const char* text, uint16_t& segment, uint16_t& offset);
constexpr size_t LAUNCH_REQUEST_SIZE = 252;
// Directory TAB program {TAB argument} NUL; false when it would exceed 252 bytes.
bool build_launch_request(const char* directory, const char* program, const std::vector<std::string>& args,
                          std::vector<uint8_t>& request);
// Writes the request for codes other than 99 (when the loader gave an address);
// false when it was refused. hand_off_command then ends the program with the code.
bool write_launch_request(const char* loader, const char* directory, const char* program,
                          const std::vector<std::string>& args);
[[noreturn]] void hand_off_command(const char* loader, int code, const char* directory, const char* program,
                                   const std::vector<std::string>& args);

int16_t launch_menu_program(uint32_t index);
int16_t exit_to_dos(uint32_t);
int16_t build_about_text(uint32_t);
// The About text for the families whose FIRMWARE.REV can be read.
std::string about_text();
// The revision shown for one FIRMWARE.REV text: five characters of the last
// line outside the revision entries, padded with blanks.
std::string firmware_revision(const std::string& text);

void update_file_menu();
void update_project_items();
void update_application_menu();
void update_utility_menu();

// Start-up checks of the project manager and of Backup and Restore.
void check_family_vello();
void check_family_quob();
void check_family_kelvor();
void check_family_zem760();
void find_backup_programs();
int diskette_drives();
void enable_floppy_drives();
