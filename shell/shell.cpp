// The shell's main loop, start-up, menu enabling and the hand-off of a tool to
// the outer loader, which runs it and starts the shell again.
#include "shell.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "families.h"
#include "status.h"
#include "zem/dos.h"

// Shared by the whole shell: shell_main stores the BIOS mode and loader address, shell_startup the
// start directory, and the config member describes the open project. The exit and launch actions
// read it back.
shell_state grv;
kit::window* command_window = nullptr;

namespace {

int16_t print_cancel(uint32_t) {
  dos_print_cancel();
  return 0;
}
int16_t shell_help(uint32_t topic) { return int16_t(display_help(int(topic))); }

// The file items get their handlers from the open application's entry.
menu_item about_items[] = {{" About             (?) ", '?', 11, ENABLED, build_about_text, 0}};
// Group and item positions are fixed numbers in update_file_menu: this is group 1 of slot 0, with
// items 0 to 3. Moving an entry means changing the calls there as well.
menu_item file_items[] = {
    {" Copy file...      (C) ", 'C', 12, ENABLED, nullptr, 0},
    {" Rename file...    (R) ", 'R', 13, ENABLED, nullptr, 0},
    {" Delete file...    (D) ", 'D', 14, ENABLED, nullptr, 0},
    {" Copy from proj... (F) ", 'F', 15, ENABLED, nullptr, 0},
};
// Both start disabled and are enabled by update_file_menu once com_print or exe_print is set.
menu_item print_items[] = {
    {" Print...          (P) ", 'P', 16, DISABLED, nullptr, 0},
    {" Print cancel      (X) ", 'X', 17, DISABLED, print_cancel, 0},
};
menu_item type_items[] = {{" Type...           (T) ", 'T', 18, ENABLED, nullptr, 0}};
menu_item exit_items[] = {{" Exit to DOS       (E) ", 'E', 19, ENABLED, exit_to_dos, 0}};
menu_group file_groups[] = {
    {0, 0, 1, about_items}, {0, 0, 4, file_items}, {0, 0, 2, print_items},
    {0, 0, 1, type_items},  {0, 0, 1, exit_items},
};

// An item without text, defined in slot 255 apart from the five menus of the bar; its key leads to
// shell_help with topic 2.
menu_item virtual_items[] = {{"", key::ALT_H, 0, ENABLED, shell_help, 2}};
menu_group virtual_groups[] = {{0, 0, 1, virtual_items}};

const char* const ABOUT_BANNER =
    "   ZEM Programming Workstation \n"
    "\n"
    "   ZEM Motion Controls \n"
    "     Outer Shell ";

// The last comparison is true only if both strings ended together, so "VIDEO" does not equal
// "VIDEO1". The casts keep characters above 127 from reaching toupper as negative values.
bool equal_nocase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper(uint8_t(*a)) != std::toupper(uint8_t(*b))) return false;
  return *a == *b;
}

void set_item(int slot, int group, int item, bool on) {
  if (on) enable_menu_item(slot, group, item);
  else disable_menu_item(slot, group, item);
}

// True at the first mask with a matching file in the current directory, so the result depends on
// activate_application having moved there. A null list or one that starts with "" gives false.
bool masks_match(const char* const* masks) {
  for (; masks && **masks; ++masks)
    if (files_exist(*masks, dos::A_NORMAL)) return true;
  return false;
}

// The open application of the open project, or null.
const application_record* open_application() {
  // Both flags are tested before the configuration, because its application number may still hold
  // a value while nothing is open.
  if (!project_status || !application_status) return nullptr;
  const control_family* f = family_of(grv.config.control_type);
  if (!f || grv.config.application < 0 || grv.config.application >= f->descriptor->app_count) return nullptr;
  return &f->descriptor->apps[grv.config.application];
}

// Brings back the project named in the status record, so get_status must have run before. The
// project directory is entered first, then the application if one was open.
void open_project_at_start() {
  dos::chdir("\\ZEM\\USER");
  if (!project_status) return;
  get_config(project_array, &grv.config);
  const control_family* f = family_of(grv.config.control_type);
  // A project whose folder is gone, or whose record names no family, is not open.
  if (!dos::is_directory(project_array) || !f) {
    // The configuration is reset together with the status fields, and the result is written out so
    // that the next start does not try the same project again.
    grv.config = project_configuration{};
    clear_status_fields();
    display_status_line();
    write_status_file();
    return;
  }
  define_menu(2, f->descriptor->application_menu);
  dos::chdir(project_array);
  if (!application_status) return;
  // An application whose folder cannot be made is not open: its name on the
  // status line would stand over another application's F4 menu.
  if (grv.config.application < 0 || grv.config.application >= f->descriptor->app_count ||
      activate_application(uint32_t(grv.config.application)) != 0) {
    set_application_status("none", 0);
    display_status_line();
    write_status_file();
  }
}

}  // namespace

menu_record file_menu = {" F1-File ", key::F1, 10, ENABLED, 5, file_groups};
menu_record shell_virtual_menu = {"", 0, 0, ENABLED, 1, virtual_groups};

// ---- command line ----------------------------------------------------------------------------
const char* find_option(int argc, char** argv, const char* option) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (a && a[0] && a[0] == option[0] && a[1] && std::toupper(uint8_t(a[1])) == std::toupper(uint8_t(option[1])))
      return a + 2;
  }
  return nullptr;
}

// Takes exactly eight hex digits, the segment before the offset: "1A2B0040" gives 0x1A2B and
// 0x0040. On a null text, another length or a wrong digit it returns false and leaves both outputs
// unset.
bool parse_loader_address(const char* text, uint16_t& segment, uint16_t& offset) {
  if (!text || std::strlen(text) != 8) return false;
  uint32_t v = 0;
  for (int i = 0; i < 8; ++i) {
    int c = uint8_t(text[i]);
    if (!std::isxdigit(c)) return false;
    // Each digit moves the earlier ones up four bits, so eight of them fill the 32 bits exactly
    // and none is lost.
    v = v << 4 | uint32_t(std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10);
  }
  segment = uint16_t(v >> 16);
  offset = uint16_t(v);
  return true;
}

// ---- launch requests ------------------------------------------------------------------------------
bool build_launch_request(const char* directory, const char* program, const std::vector<std::string>& args,
                          std::vector<uint8_t>& request) {
  // Fields are separated by tabs and closed by one NUL. "\ZEM\SYSTEM" with GRQPREDT.EXE and no
  // arguments makes 11 + 1 + 12 + 1 = 25 bytes.
  std::string r = std::string(directory) + '\t' + program;
  for (const std::string& a : args) r += '\t' + a;
  request.assign(r.begin(), r.end());
  request.push_back(0);
  // The size includes the closing NUL. A request that is too long is emptied rather than cut, so a
  // partial command cannot be passed on.
  if (request.size() > LAUNCH_REQUEST_SIZE) {
    request.clear();
    return false;
  }
  return true;
}

bool write_launch_request(const char* loader, const char* directory, const char* program,
                          const std::vector<std::string>& args) {
  uint16_t segment, offset;
  std::vector<uint8_t> request;
  // The address is parsed before anything is built, so a missing loader option, which arrives as
  // null, ends here without a write.
  if (!parse_loader_address(loader, segment, offset)) return false;
  if (!build_launch_request(directory, program, args, request)) return false;
  return dos::far_buffer_write(segment, offset, request.data(), request.size());
}

// Does not return: the exit code tells the outer loader what to do. Code 99 goes with leaving for
// DOS and skips the request, which is why exit_to_dos may pass null for directory and program;
// with another code they must be real strings.
void hand_off_command(const char* loader, int code, const char* directory, const char* program,
                      const std::vector<std::string>& args) {
  if (code != 99) {
    write_launch_request(loader, directory, program, args);
    // The screen stays as it is for the tool that starts next.
    if (kit::active()) kit::endwin();
  }
  std::exit(code);
}

// ---- F1 and F4 actions ---------------------------------------------------------------------------
int16_t launch_menu_program(uint32_t index) {
  const application_record* app = open_application();
  if (!app || index >= uint32_t(app->tool_count)) return 1;
  // Set before file_config below, so that the project record written there contains it.
  grv.config.last_tool = int16_t(index);
  char name[19];
  item_name(app->utility_menu->groups[0].items[index].text, name);
  set_utility_status(name, 1);
  display_status_line();
  // Disables the five menus of the bar, slots 0 to 4, before the bar is drawn again; slot 255 is
  // left alone.
  for (int slot = 0; slot < 5; ++slot) disable_menu(slot);
  display_menu_bar_names();
  file_config(project_array, &grv.config);
  write_status_file();
  hand_off_command(grv.loader, 0, "\\ZEM\\SYSTEM", app->tools[index].program, {});
}

// Undoes what start-up changed, in order: the files are saved, the screen is cleared and closed,
// then the display mode and directory found at start are restored. The closing hand-off ends the
// process.
int16_t exit_to_dos(uint32_t) {
  if (project_status) file_config(project_array, &grv.config);
  write_status_file();
  if (kit::active()) {
    kit::window* screen = kit::stdscr();
    kit::wattrset(screen, 0x07);
    kit::wclear(screen);
    kit::wrefresh(screen);
    _cursoron(get_display_mode() != 7);
    kit::endwin();
  }
  set_display_mode(grv.bios_mode);
  dos::chdir(grv.start_dir.c_str());
  hand_off_command(grv.loader, 99, nullptr, nullptr, {});
}

// Returns the first five characters of the last line that belongs to no entry. An entry is a line
// starting with "*" and the five lines after it: "1.00", "*", five lines, "2.10" gives "2.10 ". A
// blank last line gives five spaces, as does an empty text.
std::string firmware_revision(const std::string& text) {
  std::string rev = "     ";
  int entry_lines = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // Comes before the "*" test, so a "*" inside the five lines does not start a new count.
    if (entry_lines > 0) {
      --entry_lines;
      continue;
    }
    if (!line.empty() && line[0] == '*') {
      entry_lines = 5;
      continue;
    }
    // Five characters, never a line end or NUL of a short line.
    std::string five = line.substr(0, 5);
    for (char& c : five)
      if (c == '\r' || c == '\0') c = ' ';
    five.resize(5, ' ');
    rev = five;
  }
  return rev;
}

// The column width is the longest display name, at most 45. With the present table it is 9, from
// "ZEM-740-X".
std::string about_text() {
  size_t w = 0;
  for (const control_family& f : families) w = std::max(w, std::strlen(f.display_name));
  if (w > 45) w = 45;
  std::string t = ABOUT_BANNER;
  // Lines up the dashes: the banner's last line has 17 characters and gets w - 7 blanks, here 2,
  // which puts its dash at column 19, where the family lines have theirs (5 + 9 + 4 + 1). The test
  // keeps the unsigned subtraction from wrapping when names are short.
  t += std::string(w > 7 ? w - 7 : 0, ' ') + "- Revision 2.00        \n";
  for (const control_family& f : families) {
    std::string path = std::string("\\zem\\system\\") + f.code_name + "\\firmware.rev";
    std::string rev;
    // A family whose revision file cannot be read gets no line.
    if (dos::read_text_file(path.c_str(), rev) != 0) continue;
    size_t len = std::strlen(f.display_name);
    t += std::string("     ") + f.display_name + " GRV" + std::string(len < w ? w - len : 0, ' ') + " - Revision " +
         firmware_revision(rev) + " \n";
  }
  return t;
}

int16_t build_about_text(uint32_t) {
  std::string text = about_text();
  // The record only points into text, so the string has to live until display_about returns.
  info_record about = {3, 3, 0, text.c_str()};
  display_about(&about);
  return 0;
}

// ---- menu enabling -----------------------------------------------------------------------------------
void update_file_menu() {
  const application_record* app = open_application();
  if (app && app->has_files) {
    enable_menu_item(0, 1, 3);
    set_item(0, 1, 0, masks_match(app->masks[COPY_FILE]));
    set_item(0, 1, 1, masks_match(app->masks[RENAME_FILE]));
    set_item(0, 1, 2, masks_match(app->masks[DELETE_FILE]));
    set_item(0, 3, 0, masks_match(app->masks[TYPE_FILE]));
    // Without either print flag the Print items keep the state they had.
    if (com_print || exe_print) {
      enable_menu_item(0, 2, 1);
      set_item(0, 2, 0, masks_match(app->masks[PRINT_FILE]));
    }
    return;
  }
  for (int i = 0; i < 4; ++i) disable_menu_item(0, 1, i);
  disable_menu_item(0, 2, 0);
  disable_menu_item(0, 3, 0);
}

void update_project_items() {
  bool open = project_status != 0;
  set_item(1, 0, 0, open);
  set_item(1, 0, 1, open);
  bool projects = files_exist("\\zem\\user\\*.*", dos::A_SUBDIR);
  set_item(1, 1, 1, projects);
  for (int i = 0; i < 3; ++i) set_item(1, 2, i, projects);
  set_item(1, 3, 0, projects);
}

void update_application_menu() {
  if (project_status) enable_menu(2);
  else disable_menu(2);
}

void update_utility_menu() {
  const application_record* app = open_application();
  if (!application_status || !app) {
    disable_menu(3);
    return;
  }
  enable_menu(3);
  // Tool i and item i of group 0 are the same entry. It is enabled if its program is installed and
  // its mask, when it has one, finds a file in the current directory.
  for (int i = 0; i < app->tool_count; ++i) {
    std::string program = std::string("\\ZEM\\SYSTEM\\") + app->tools[i].program;
    bool on = dos::is_regular_file(program.c_str()) && (!app->tools[i].mask || files_exist(app->tools[i].mask, 0));
    set_item(3, 0, i, on);
  }
}

// ---- start-up and main loop -------------------------------------------------------------------------------
void shell_startup(int video_override) {
  // Keeps the directory without its drive, so "C:\WORK" is stored as "\WORK". The check after it
  // adds a missing leading backslash and turns an empty path into "\".
  std::string cwd = dos::getcwd();
  size_t colon = cwd.find(':');
  grv.start_dir = colon == std::string::npos ? cwd : cwd.substr(colon + 1);
  if (grv.start_dir.empty() || grv.start_dir[0] != '\\') grv.start_dir = "\\" + grv.start_dir;

  bool status_read = get_status() == 0;
  switch (grv.bios_mode) {
    case 0: case 5: case 6:
      video_mode = 2;
      set_display_mode(2);
      break;
    case 1: case 4:
      video_mode = 3;
      set_display_mode(3);
      break;
    default:
      video_mode = int16_t(grv.bios_mode);
  }
  // Applied after the switch so that it wins over the mode just derived; it changes video_mode
  // alone, not the display mode already set.
  if (video_override) video_mode = int16_t(video_override);
  set_utility_status("none", 0);
  // Written before the screen comes up, so that the screen's own read finds
  // this run's video mode; a failure can only be shown once the screen is up.
  bool written = dos::replace_file("\\ZEM\\STATUS.GRV", encode_status_record()) == 0;
  // Kept because initialize_screen reads the status file and may overwrite video_mode with an
  // older value when the write above failed.
  int16_t mode = video_mode;
  initialize_screen(1);
  if (!written) {
    // The screen read the old record back: this run's values again.
    video_mode = mode;
    initialize_attributes(mode);
    set_utility_status("none", 0);
    display_status_line();
    display_error(&cant_write_file);
  }
  // A missing file was written fresh, so the screen's read found it: reported here.
  if (!status_read && written) display_error(&cant_read_status);

  // Called with the values just read, reduced to 0 or 1, so that the marks in the F5 menu agree
  // with them; the tables themselves start with the OFF items chosen.
  set_beeper(uint32_t(beeper_status ? 1 : 0));
  set_verify(uint32_t(_verification_mode ? 1 : 0));
  open_project_at_start();
  command_window = kit::newwin(25, 80, 0, 0);
  if (!command_window) emergency_abort();
  check_family_vello();
  check_family_quob();
  check_family_kelvor();
  check_family_zem760();
  find_backup_programs();
  enable_floppy_drives();
}

// The display mode is taken first, before start-up can change it, because exit_to_dos restores it.
// The menus are defined before shell_startup, which may replace slots 2 and 3 with those of the
// open project.
void shell_main(int argc, char** argv) {
  grv.bios_mode = get_display_mode();
  grv.loader = find_option(argc, argv, "-A");
  int video_override = 0;
  if (argc > 1 && argv[1]) {
    if (equal_nocase(argv[1], "VIDEO1")) video_override = 90;
    else if (equal_nocase(argv[1], "VIDEO2")) video_override = 91;
  }
  define_menu(0, &file_menu);
  define_menu(1, &project_menu);
  // Slots 2 and 3 need some record while no project is open; update_application_menu and
  // update_utility_menu keep them disabled until then.
  define_menu(2, families[0].descriptor->application_menu);
  define_menu(3, families[1].descriptor->apps[0].utility_menu);
  define_menu(4, &configuration_menu);
  define_menu(255, &shell_virtual_menu);
  shell_startup(video_override);
  define_utility_help("\\zem\\system\\grvhelp.hlp");
  if (!project_status) {
    display_menu_bar_names();
    display_help(1);
  }
  // Has no exit of its own: the program ends through hand_off_command, called by the exit and
  // launch actions.
  for (;;) {
    // The file and directory searches are repeated only after a result of 0 or 1; after another
    // result the menus keep their state.
    if (grv.last_result == 0 || grv.last_result == 1) {
      update_file_menu();
      update_project_items();
      update_application_menu();
      update_utility_menu();
    }
    int menu = 0, group = 0, item = 0, value = 0;
    grv.last_result = select_menu(&menu, &group, &item, &value);
  }
}
