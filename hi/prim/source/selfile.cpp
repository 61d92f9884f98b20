// File selection: the names matching a pattern in pages of 11 rows of 6, picked
// with the arrows or typed; the accepted name is checked against what the caller
// asked for (an existing name, a new one, either) before it is returned. The
// current directory after every call is the one before it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fileprim.h"

info_record select_new_file = {8, 1, 0, " Type in name.    Press ENTER when done, or ESC to cancel. "};
info_record select_existing_file = {
    8, 1, 0, " Use ARROW keys or type in name. Press ENTER when done, or ESC to cancel. "};
info_record enter_file_noext = {4, 10, 0, " Enter name:  [        ] "};
info_record enter_file_ext = {4, 10, 0, " Enter name:  [            ] "};
info_record bad_filename = {13, 31, 0, " Illegal filename. "};
info_record no_files_exist = {15, 10, 0, " No files exist! "};
info_record file_exists = {13, 20, 0, " Illegal filename or file already exists. "};
info_record file_not_exist = {13, 20, 0, " Illegal filename or file does not exist. "};
info_record project_exists = {13, 16, 0, " Illegal project name, project already exists, \n or not enough disk space. "};
info_record project_not_exist = {13, 16, 0, " Illegal project name or project does not exist. "};
info_record wrong_project_type = {13, 16, 0, " Selected project is not compatible with current control "};
info_record no_projects_exist = {15, 10, 0, " No projects exist! "};
info_record bad_project_name = {13, 27, 0, " Illegal project name, \n or not enough disk space. "};

// ---- names, counts and checks without the screen ----------------------------------------

namespace {

constexpr const char* forbidden = "|<>/\\*?.,;:+=[]\" ";

bool has_forbidden(const std::string& s) { return s.find_first_of(forbidden) != std::string::npos; }

std::string without_extension(const char* name) {
  std::string n = name;
  return n.substr(0, n.find('.'));
}

// The pattern's directory (empty for the current one) and its last component.
void split_pattern(const std::string& pattern, std::string& directory, std::string& spec) {
  size_t cut = pattern.find_last_of("\\:");
  if (cut == std::string::npos) {
    directory.clear();
    spec = pattern;
    return;
  }
  spec = pattern.substr(cut + 1);
  directory = pattern.substr(0, cut + 1);
  // "\ZEM\USER\" names the folder "\ZEM\USER"; "\" and "C:" stay as they are.
  if (directory.size() > 1 && directory.back() == '\\' && directory[directory.size() - 2] != ':')
    directory.pop_back();
}

// The extension of a pattern's last component with its dot (".vor"), or "".
std::string pattern_extension(const std::string& spec) {
  size_t dot = spec.find('.');
  return dot == std::string::npos ? std::string() : spec.substr(dot);
}

}  // namespace

int valid_filename(const char* name, int with_extension) {
  std::string n = name;
  if (!with_extension) return !n.empty() && n.size() <= 8 && !has_forbidden(n);
  size_t dot = n.find('.');
  std::string root = n.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : n.substr(dot + 1);
  // The forbidden set holds the separators and the drive colon, so a name with a
  // directory part fails too; a second dot is a forbidden character of the extension.
  return !root.empty() && root.size() <= 8 && ext.size() <= 3 && !has_forbidden(root) && !has_forbidden(ext);
}

int move_in_list(int current, int key, int count) {
  int on_page = current % NAMES_PER_PAGE;
  int page_start = current - on_page;
  switch (key) {
    case 312:  // Right: the next name on this page
      if (on_page + 1 < NAMES_PER_PAGE && current + 1 < count) return current + 1;
      break;
    case 311:  // Left
      if (on_page > 0) return current - 1;
      break;
    case 310:  // Up: not from the first row
      if (on_page >= NAMES_PER_ROW) return current - NAMES_PER_ROW;
      break;
    case 309:  // Down: not from the 11th row, and only onto a name
      if (on_page / NAMES_PER_ROW < ROWS_PER_PAGE - 1 && current + NAMES_PER_ROW < count)
        return current + NAMES_PER_ROW;
      break;
    case 315:  // PgDn: unless this is the last page
      if (page_start + NAMES_PER_PAGE < count) return page_start + NAMES_PER_PAGE;
      break;
    case 316:  // PgUp
      return page_start >= NAMES_PER_PAGE ? page_start - NAMES_PER_PAGE : 0;
    default:
      break;
  }
  return current;
}

std::vector<std::string> make_directory_list(const char* pattern, int attrib, int with_extension) {
  std::vector<std::string> names;
  find_record fd;
  for (int r = dfind(&fd, pattern, attrib); r == 0; r = dnext(&fd)) {
    if (!dos::valid_83(fd.name)) continue;  // never more than a 13-byte slot holds
    if (attrib == dos::A_SUBDIR) {
      if (fd.attrib != dos::A_SUBDIR) continue;
      names.emplace_back(fd.name);
    } else {
      names.push_back(with_extension ? std::string(fd.name) : without_extension(fd.name));
    }
  }
  std::sort(names.begin(), names.end());  // byte order
  return names;
}

void check_project_type(std::vector<std::string>& names, int wanted) {
  std::vector<std::string> kept;
  for (const std::string& n : names) {
    project_configuration r;
    if (get_config(n.c_str(), &r) == 0 && r.control_type == wanted) kept.push_back(n);
  }
  names.swap(kept);
}

// The platform lists neither "." nor "..", so every entry counts; a directory
// search also returns files, as DOS's does.
int num_files(const char* pattern, int attrib) {
  int count = 0;
  find_record fd;
  for (int r = dfind(&fd, pattern, attrib); r == 0; r = dnext(&fd)) ++count;
  return count;
}

int files_exist(const char* pattern, int attrib) {
  find_record fd;
  return dfind(&fd, pattern, attrib) == 0 ? 1 : 0;
}

int getfnlbc(const char* pattern, int attrib, char* buffer, int size, int with_extension) {
  if (size < 1) return 0;
  int count = 0, used = 0;
  find_record fd;
  for (int r = dfind(&fd, pattern, attrib); r == 0; r = dnext(&fd)) {
    std::string n = with_extension ? std::string(fd.name) : without_extension(fd.name);
    // Room for the name, its NUL and the empty name that ends the list.
    if (used + int(n.size()) + 2 > size) break;
    std::memcpy(buffer + used, n.c_str(), n.size() + 1);
    used += int(n.size()) + 1;
    ++count;
  }
  buffer[used] = '\0';
  return count;
}

// ---- the selector --------------------------------------------------------------------------

namespace {

enum { mode_existing = 0, mode_new = 2, mode_either = 3 };

struct selector {
  const char* pattern;
  int with_extension;
  int attrib;
  int mode;
  int project_type;  // -1: any; else select_project's filter
  std::string extension;
  std::string here;  // the pattern's directory, as the platform spells it
  std::vector<std::string> names;
  kit::window* save = nullptr;
  kit::window* list = nullptr;
};

bool is_directory_search(const selector& s) { return s.attrib == dos::A_SUBDIR; }

void draw_page(selector& s, int current) {
  kit::werase(s.list);
  kit::xpaint(s.list, ' ', attr_of(17));
  kit::xbox(s.list, 186, 196, attr_of(17));
  kit::wattrset(s.list, attr_of(17));
  if (s.names.empty()) {
    kit::mvwaddstr(s.list, 5, 20, " No files exist! ");
  } else {
    int start = current - current % NAMES_PER_PAGE;
    for (int k = start; k < int(s.names.size()) && k < start + NAMES_PER_PAGE; ++k) {
      kit::wmove(s.list, name_row(k), name_col(k));
      kit::waddnstr(s.list, s.names[size_t(k)].c_str(), 12);
    }
  }
  kit::wrefresh(s.list);
}

bool opens_for_reading(const std::string& name) {
  // A FIFO or a device is never opened: it could block or be consumed.
  if (!dos::is_regular_file(name.c_str())) return false;
  FILE* f = dos::fopen(name.c_str(), "rb");
  if (!f) return false;
  dos::fclose(f);
  return true;
}

// Whether a new file of this name could be made. Only a name that does not
// exist is probed, with an exclusive create, and only what was created here is
// removed again: an existing file is never truncated or deleted.
bool creatable(const std::string& name) {
  if (dos::exists(name.c_str())) return false;
  FILE* f = dos::fopen(name.c_str(), "wbx");
  if (!f) return false;
  dos::fclose(f);
  dos::remove(name.c_str());
  return true;
}

bool enterable(const selector& s, const std::string& name) {
  if (dos::chdir(name.c_str()) != 0) return false;
  dos::chdir(s.here.c_str());
  return true;
}

bool makeable(const std::string& name) {
  if (dos::exists(name.c_str())) return false;
  if (dos::mkdir(name.c_str()) != 0) return false;
  dos::rmdir(name.c_str());
  return true;
}

// The checks of an accepted name; the refusal's record, or null with the result.
const info_record* check_name(const selector& s, std::string& name, int& result) {
  bool directories = is_directory_search(s);
  // A directory name may hold none of the forbidden characters, the dot included.
  if (directories && has_forbidden(name)) return &bad_filename;
  if (!valid_filename(name.c_str(), s.with_extension)) return &bad_filename;
  if (!directories && !s.with_extension) name += s.extension;
  if (s.project_type >= 0) {
    if (!enterable(s, name)) return &project_not_exist;
    project_configuration r;
    // An unreadable configuration has had its own box from get_config.
    if (get_config(name.c_str(), &r) != 0) return nullptr;
    if (r.control_type != s.project_type) return &wrong_project_type;
    result = 0;
    return nullptr;
  }
  switch (s.mode) {
    case mode_existing:
      if (directories ? enterable(s, name) : opens_for_reading(name)) {
        result = 0;
        return nullptr;
      }
      return directories ? &project_not_exist : &file_not_exist;
    case mode_new:
      if (directories) {
        if (makeable(name)) result = 2;
        return result == 2 ? nullptr : &project_exists;
      }
      // A folder of that name can be neither read nor created: an illegal name.
      // Any other existing name is refused unopened, whether it reads or not.
      if (dos::is_directory(name.c_str())) return &bad_filename;
      if (dos::exists(name.c_str())) return &file_exists;
      if (creatable(name)) {
        result = 2;
        return nullptr;
      }
      return &bad_filename;
    default:  // either
      if (directories) {
        if (enterable(s, name)) result = 0;
        else if (makeable(name)) result = 2;
        return result >= 0 ? nullptr : &bad_project_name;
      }
      if (opens_for_reading(name)) result = 0;
      // Something of that name that cannot be read is neither usable nor new.
      else if (creatable(name)) result = 2;
      return result >= 0 ? nullptr : &bad_filename;
  }
}

int run_selector(selector& s, char* out_name) {
  if (_cursor_on) save_cursor();
  _cursoroff();
  // A caller's name cursor gives way to the selector's own and comes back at
  // its old place at the end.
  name_cursor_state callers = save_name_cursor();
  if (_cursor_created) delete_cursor();
  const info_record* prompt = s.mode == mode_new ? &select_new_file : &select_existing_file;
  const info_record* templ = s.with_extension ? &enter_file_ext : &enter_file_noext;
  int prompt_handle = display_info(prompt);

  s.save = kit::newwin(13, 80, 11, 0);
  s.list = s.save ? kit::newwin(13, 80, 11, 0) : nullptr;
  if (!s.save || !s.list) emergency_abort();
  save_screen(s.save);

  std::string start = dos::getcwd();
  std::string directory, spec;
  split_pattern(s.pattern, directory, spec);
  s.extension = pattern_extension(spec);
  // A folder that cannot be entered has no names: the wrong one is never listed.
  bool entered = directory.empty() || dos::chdir(directory.c_str()) == 0;
  s.here = dos::getcwd();
  if (entered) {
    s.names = make_directory_list(spec.c_str(), s.attrib, is_directory_search(s) ? 1 : s.with_extension);
    if (s.project_type >= 0) check_project_type(s.names, s.project_type);
  }

  int result = 1;
  int width = s.with_extension ? 12 : 8;
  if (!entered || (s.mode == mode_existing && s.names.empty())) {
    display_error(is_directory_search(s) ? &no_projects_exist : &no_files_exist);
  } else {
    int current = 0;
    for (;;) {
      draw_page(s, current);
      std::string name;
      bool typed = false;
      int key = 0;
      if (s.mode == mode_new || s.names.empty()) {
        char text[82] = {};
        collect_data(templ, 0, 0, text, &key);
        name = text;
        typed = true;
      } else {
        create_cursor(s.list, name_row(current), name_col(current), width);
        kit::wrefresh(s.list);
        key = wgetk(s.list);
        if (key == 347) {
          display_help(0);
          continue;
        }
        if (key >= 32 && key <= 255) {
          // The typed character starts the name in the data-entry box.
          create_cursor(s.list, -1, -1, width);
          char first[2] = {char(key), '\0'};
          write_to_cursor(first);
          char text[82] = {};
          collect_data(templ, 1, 0, text, &key);
          name = text;
          typed = true;
        } else if (key != 13 && key != 27 && key != 9 && key != 301 && key != 336) {
          current = move_in_list(current, key, int(s.names.size()));
          continue;
        } else {
          name = s.names[size_t(current)];
        }
      }
      if (key == 27) {
        result = -1;
        break;
      }
      if (key != 13 && key != 9 && key != 301 && key != 336) {
        if (typed) remove_collection_box();
        continue;
      }
      int accepted = -1;
      const info_record* refusal = check_name(s, name, accepted);
      if (refusal) display_error(refusal);
      if (typed) remove_collection_box();
      if (accepted >= 0) {
        std::strcpy(out_name, name.c_str());
        result = accepted;
        break;
      }
    }
  }

  s.names.clear();
  dos::chdir(start.c_str());
  delete_cursor();
  remove_collection_box();
  kit::delwin(s.list);
  kit::touchwin(s.save);
  kit::wrefresh(s.save);
  kit::delwin(s.save);
  remove_info(prompt_handle);
  restore_name_cursor(callers);
  if (_cursor_on) position_cursor();
  return result;
}

}  // namespace

int select_a_file(const char* pattern, int with_extension, int attrib, int mode, char* name) {
  selector s{pattern, with_extension, attrib, mode, -1, {}, {}, {}};
  return run_selector(s, name);
}

int select_file(const char* pattern, int with_extension, char* name) {
  _cursoroff();
  return select_a_file(pattern, with_extension, 0, mode_existing, name);
}

int new_file(const char* pattern, int with_extension, char* name) {
  _cursoroff();
  int r = select_a_file(pattern, with_extension, 0, mode_new, name);
  return r == 2 ? 0 : r;
}

int select_project(int wanted, char* name) {
  selector s{"\\ZEM\\USER\\*.*", 0, dos::A_SUBDIR, mode_existing, wanted, {}, {}, {}};
  return run_selector(s, name);
}
