// The file menu by file type: rename, delete, display, copy, copy from another
// project, print and recover one file of the current directory, keeping its
// companion files consistent and never touching the caller's active file.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "ftypes.h"
#include "hi.h"
#include "zem/dos.h"

// Runs the file operations of the menu on one file type at a time, looked up by its code in a
// table that also names the companion files. A typical operation picks a name through a selector,
// refuses it if it shares its root with the active file, acts on the main file and then on the
// companions built from the same root. Errors are shown in a box here and the operations return 0
// in either case, so a caller cannot tell a cancelled or failed one from a finished one. File
// names without a directory refer to the current directory; only copying from another project puts
// a directory in front.
info_record revision_mismatch = {11, 23, 0, "        Cannot copy file \n Project revisions do not match "};
info_record file_already_active = {13, 20, 0, " Cannot perform file function on active file "};
info_record no_display_file = {13, 20, 0, " Cannot open selected file "};
info_record insufficient_disk_space = {13, 20, 0, " Insufficient Disk Space for Copy "};
info_record copy_in_progress = {13, 32, 0, " Copying File "};
info_record delete_in_progress = {13, 32, 0, " Deleting File "};
info_record overwriting_file = {4, 32, 0, " Existing file will be overwritten "};
info_record recovering_file = {13, 32, 0, " Recovering File "};
info_record rename_in_progress = {13, 32, 0, " Renaming File "};
info_record request_backup_name = {4, 46, 0, " Recover File... "};
info_record request_del_name = {4, 46, 0, " Delete File... "};
info_record request_display_name = {4, 46, 0, " Display File... "};
info_record request_old_name = {4, 46, 0, " Rename From... "};
info_record request_new_name = {4, 46, 0, " Rename To... "};
info_record request_print_name = {4, 46, 0, " Print File... "};
info_record request_project_name = {4, 46, 0, " Copy From Project... "};
info_record request_source_name = {4, 46, 0, " Copy From File... "};
info_record request_target_name = {4, 46, 0, " Copy To File... "};

static menu_item display_choice_items[] = {
    {" Select Display Option  ", -1, 0, NOT_SELECTABLE, nullptr, 0},
    {"------------------------", -1, 0, NOT_SELECTABLE, nullptr, 0},
    {"  Previous Page <PgUp>  ", key::PGUP, 0, DISABLED, nullptr, key::PGUP},
    {"  Next Page     <PgDn>  ", key::PGDN, 0, ENABLED, nullptr, key::PGDN},
    {"  Cancel         <ESC>  ", key::ESC, 0, ENABLED, nullptr, key::ESC},
};
// The 5 counts all rows of the array, heading and rule included. display_user_file addresses the
// choices as 0 for the previous page and 1 for the next, which leaves those two rows out.
list_record display_choices = {1, 53, 0, 5, display_choice_items};

namespace {

constexpr int NAME_SIZE = 80;
// The display box has 16 rows; rows 0 and 15 hold the border, which leaves 14 for text.
constexpr int PAGE_LINES = 14;
constexpr int MAX_PAGES = 99;

// The root of a name, as extract_root gives it.
std::string root_of(const char* name) {
  char root[NAME_SIZE];
  extract_root(name, root);
  return root;
}

// The active-file rule: true (after the box) when the name is the active file.
bool is_active(const char* name, const char* active) {
  // Without an active file nothing is protected, and any name passes.
  if (!active || !*active) return false;
  // Only the roots are compared, in lower case, so with "main.a" active "MAIN.B" is refused as
  // well. This protects the companions of the active file along with it.
  if (root_of(name) != root_of(active)) return false;
  display_error(&file_already_active);
  return true;
}

// An information box shown while a selector runs or a step is done.
struct info_box {
  int handle;
  explicit info_box(const info_record* r) : handle(display_info(r)) {}
  ~info_box() { close(); }
  void close() {
    // Zeroing the handle makes a second close harmless. Callers close early to clear the box
    // before an error box appears, and the destructor then finds nothing to remove.
    if (handle > 0) remove_info(handle);
    handle = 0;
  }
  info_box(const info_box&) = delete;
  info_box& operator=(const info_box&) = delete;
};

// Picks an existing file of the pattern under a prompt; false on Esc or no file.
// Names are listed and typed without their extension: the type's own is put on,
// so a typed name can never leave the type.
bool pick_existing(const info_record* prompt, const std::string& pattern, char* name) {
  // The prompt stays up for as long as the selector runs, and the destructor takes it down on
  // return.
  info_box box(prompt);
  return select_file(pattern.c_str(), 0, name) == 0;
}

// The counterpart of pick_existing for a target name, asked through new_file instead of
// select_file.
bool pick_new(const info_record* prompt, const std::string& pattern, char* name) {
  info_box box(prompt);
  return new_file(pattern.c_str(), 0, name) == 0;
}

std::string pattern_of(int type) {
  char p[16];
  get_file_string(type, p);
  return p;
}

std::string companion_name(const std::string& root, const char* ext) { return root + "." + ext; }

// Asks "Are you sure?"; true for Yes.
bool confirmed() {
  // 0xFF is no valid answer, so a selector that returns without writing a choice does not count as
  // Yes, which is item 0.
  uint8_t choice = 0xFF;
  int value = 0, arg = 0;
  int r = select_list(&verification_list, &choice, &value, &arg);
  return r >= 0 && choice == 0;
}

// Called only after the main file has its new name. Companions that do not exist are skipped, and
// the table decides for each one whether it follows the new root or is deleted.
void rename_companions(const file_type_entry& t, const std::string& from, const std::string& to) {
  for (int i = 0; i < t.rename_count; ++i) {
    std::string old_name = companion_name(from, t.on_rename[i].ext);
    if (!dos::exists(old_name.c_str())) continue;
    if (t.on_rename[i].op == companion_op::delete_it)
      dos::remove(old_name.c_str());
    else
      dos::rename(old_name.c_str(), companion_name(to, t.on_rename[i].ext).c_str());
  }
}

// Splits text-mode file content into display lines of at most 80 characters,
// as a line read of 81 bytes splits them.
std::vector<std::string> display_lines(const std::string& text, size_t max_lines) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : text) {
    if (lines.size() >= max_lines) break;
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
      continue;
    }
    cur.push_back(c);
    // A line of 100 characters becomes pieces of 80 and 20. One of exactly 80 is stored here, and
    // its newline then adds an empty line. A tab counts as one character at this point.
    if (cur.size() == 80) {
      lines.push_back(cur);
      cur.clear();
    }
  }
  // Text that does not end in a newline still has its last line pending here.
  if (!cur.empty() && lines.size() < max_lines) lines.push_back(cur);
  return lines;
}

void show_page(kit::window* w, const std::vector<std::string>& lines, size_t first) {
  clear_display_area(w);
  for (int r = 0; r < PAGE_LINES && first + r < lines.size(); ++r) {
    const std::string& line = lines[first + r];
    int col = 0;
    for (unsigned char c : line) {
      // Tabs widen a line only now, so 80 stored characters can reach past the right edge; the
      // rest is dropped.
      if (col >= 80) break;
      if (c == '\t') {
        // Moves to the next multiple of 8: column 3 goes to 8, and column 8 to 16.
        col = (col / 8 + 1) * 8;
        continue;
      }
      kit::mvwaddch(w, r + 1, col++, c);
    }
  }
  kit::wrefresh(w);
}

// Windows of a box that saves the screen beneath it.
struct saved_box {
  kit::window* save = nullptr;
  kit::window* draw = nullptr;
  // Two windows cover the same area: save receives the screen contents before anything is drawn,
  // and draw is the one the caller writes to.
  saved_box(int rows, int cols, int row, int col) {
    save = kit::newwin(rows, cols, row, col);
    draw = kit::newwin(rows, cols, row, col);
    if (!save || !draw) emergency_abort();
    save_screen(save);
  }
  ~saved_box() {
    kit::delwin(draw);
    // Curses redraws only what it believes has changed, so the whole saved window is marked as
    // touched to make the refresh repaint it over the box.
    kit::touchwin(save);
    kit::wrefresh(save);
    kit::delwin(save);
  }
  saved_box(const saved_box&) = delete;
  saved_box& operator=(const saved_box&) = delete;
};

}  // namespace

void get_file_string(int type, char* pattern) {
  // An unknown code matches nothing.
  const file_type_entry* t = find_file_type(type);
  pattern[0] = 0;
  if (t) {
    std::strcpy(pattern, "*.");
    std::strcat(pattern, t->ext);
  }
}

// Stops at a blank, a dot or 12 characters, so root needs room for 13 bytes. "MAIN.TXT" gives
// "main". Lower case makes roots comparable without regard to how a name was typed.
void extract_root(const char* name, char* root) {
  int i = 0;
  for (; name[i] && name[i] != ' ' && name[i] != '.' && i < 12; ++i)
    root[i] = char(std::tolower(static_cast<unsigned char>(name[i])));
  root[i] = 0;
}

// The verdict goes into *valid; the return value is always 0. A name has 1 to 8 characters and no
// extension, since the dot is not among the permitted signs.
int verify_file_name(const char* name, int* valid) {
  size_t n = std::strlen(name);
  bool ok = n >= 1 && n <= 8;
  for (size_t i = 0; ok && i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    ok = std::isalnum(c) || std::strchr("_$&#@!%-", c) != nullptr;
  }
  *valid = ok ? 1 : 0;
  return 0;
}

void clear_display_area(kit::window* w) {
  static const std::string blanks(80, ' ');
  // Rows 1 to 14 only, so the border drawn once by display_user_file survives each page change.
  for (int r = 1; r <= PAGE_LINES; ++r) kit::mvwaddstr(w, r, 0, blanks.c_str());
  kit::wrefresh(w);
}

int frename(int type, const char* active) {
  const file_type_entry* t = find_file_type(type);
  if (!t) return 0;
  char old_name[NAME_SIZE] = "", new_name[NAME_SIZE] = "";
  std::string pattern = pattern_of(type);
  if (!pick_existing(&request_old_name, pattern, old_name)) return 0;
  if (is_active(old_name, active)) return 0;
  if (!pick_new(&request_new_name, pattern, new_name)) return 0;
  // The new name is checked too, because companions renamed to the active file's root would mix
  // with its own.
  if (is_active(new_name, active)) return 0;
  info_box box(&rename_in_progress);
  if (dos::rename(old_name, new_name) != 0) {
    // The companions stay with the file they belong to.
    box.close();
    display_error(&cant_write_file);
    return 0;
  }
  rename_companions(*t, root_of(old_name), root_of(new_name));
  return 0;
}

int fdelete(int type, const char* active) {
  const file_type_entry* t = find_file_type(type);
  if (!t) return 0;
  std::string pattern = pattern_of(type);
  // A refusal, either a No or the active file, leads back to the selector. The loop ends only with
  // a deletion or when the selector gives no name.
  for (;;) {
    char name[NAME_SIZE] = "";
    if (!pick_existing(&request_del_name, pattern, name)) return 0;
    if (_verification_mode) {
      std::string text = std::string("Deleting file: ") + name + " ";
      // The shared record is copied so that its position is kept while the text is replaced. The
      // string behind ask.text must live as long as the box, hence the local.
      info_record ask = delete_this_file;
      ask.text = text.c_str();
      info_box box(&ask);
      if (!confirmed()) continue;
    }
    if (is_active(name, active)) continue;
    info_box box(&delete_in_progress);
    std::string root = root_of(name);
    dos::remove(name);
    for (int i = 0; i < t->delete_count; ++i) {
      std::string c = companion_name(root, t->on_delete[i]);
      if (dos::exists(c.c_str())) dos::remove(c.c_str());
    }
    return 0;
  }
}

int fdisplay(int type, const char* active) {
  if (!find_file_type(type)) return 0;
  char name[NAME_SIZE] = "";
  if (!pick_existing(&request_display_name, pattern_of(type), name)) return 0;
  return display_user_file(name, active);
}

// Can also be called directly with a known name, without the selector of fdisplay. The active-file
// check comes before the box is opened, so a refusal leaves the screen below alone.
int display_user_file(const char* name, const char* active) {
  if (is_active(name, active)) return 0;
  saved_box box(16, 80, 8, 0);
  std::string text;
  if (dos::read_text_file(name, text) != 0) {
    display_error(&no_display_file);
    return 0;
  }
  // One line more than the last page can show tells whether that page ends the file.
  std::vector<std::string> lines = display_lines(text, size_t(MAX_PAGES) * PAGE_LINES + 1);
  kit::window* w = box.draw;
  kit::wattrset(w, 0x07);
  kit::werase(w);
  for (int c = 0; c < 80; ++c) {
    kit::mvwaddch(w, 0, c, 205);
    kit::mvwaddch(w, 15, c, 205);
  }
  int page = 1;  // pages shown so far, the current one included
  for (;;) {
    size_t first = size_t(page - 1) * PAGE_LINES;
    show_page(w, lines, first);
    // With 14 lines page 1 is the end, since 0 + 14 >= 14; with 15 it is not. An empty file also
    // ends on page 1.
    bool at_end = first + PAGE_LINES >= lines.size();
    if (at_end || page > MAX_PAGES - 1)
      disable_list_item(&display_choices, 1);
    else
      enable_list_item(&display_choices, 1);
    // The item states live in the global menu and outlast this call, so both are set afresh for
    // every page.
    if (page < 2)
      disable_list_item(&display_choices, 0);
    else
      enable_list_item(&display_choices, 0);
    uint8_t choice = 0;
    int value = 0, arg = 0;
    int r = select_list(&display_choices, &choice, &value, &arg);
    if (r < 0 || arg == key::ESC) break;
    // The limits are tested again here, so a key for a disabled item just shows the same page once
    // more.
    if (arg == key::PGDN && !(at_end || page > MAX_PAGES - 1))
      ++page;
    else if (arg == key::PGUP && page > 1)
      --page;
  }
  return 0;
}

// source_dir is put straight in front of the names, so it must end in a backslash; null means the
// current directory. The target is always in the current directory.
int fcopy(int type, const char* active, const char* source_dir) {
  const file_type_entry* t = find_file_type(type);
  if (!t) return 0;
  std::string dir = source_dir ? source_dir : "";
  char name[NAME_SIZE] = "", target[NAME_SIZE] = "";
  if (!pick_existing(&request_source_name, dir + pattern_of(type), name)) return 0;
  if (is_active(name, active)) return 0;
  if (!pick_new(&request_target_name, pattern_of(type), target)) return 0;
  if (is_active(target, active)) return 0;

  info_box box(&copy_in_progress);
  int r = copy_file((dir + name).c_str(), target);
  // copy_file gives 1 for success and 0 for a full disk; other values are reported as a write
  // error.
  if (r != 1) {
    box.close();
    display_error(r == 0 ? &insufficient_disk_space : &cant_write_file);
    return 0;
  }
  std::string from_root = root_of(name), to_root = root_of(target);
  // Keeps the targets completed so far, main file first, so that a companion failing later can
  // take them all back.
  std::vector<std::string> copied = {target};
  for (int i = 0; i < t->copy_count; ++i) {
    std::string src = dir + companion_name(from_root, t->on_copy[i]);
    if (!dos::exists(src.c_str())) continue;
    std::string dst = companion_name(to_root, t->on_copy[i]);
    int c = copy_file(src.c_str(), dst.c_str());
    if (c == 1) {
      copied.push_back(dst);
      continue;
    }
    // A copy that cannot be completed leaves nothing of itself behind.
    for (const std::string& f : copied) dos::remove(f.c_str());
    box.close();
    display_error(c == 0 ? &insufficient_disk_space : &cant_write_file);
    return 0;
  }
  return 0;
}

// Lets the user choose a project, compares the two configurations where needed and then leaves the
// copying to fcopy. Types without a directory of their own in the table are not offered.
int fcopyp(int type, const char* active) {
  const file_type_entry* t = find_file_type(type);
  if (!t || !t->dir) return 0;
  char project[20] = "", application[20] = "", utility[20] = "", control[20] = "";
  int ctype = get_project_info(project, application, utility, control);
  char chosen[NAME_SIZE] = "";
  {
    info_box box(&request_project_name);
    if (select_project(ctype, chosen) != 0) return 0;
  }
  project_configuration mine{}, theirs{};
  // Trailing blanks of the project name have to go, because it becomes a directory name in the
  // path of CONFIG.USR.
  std::string own = project;
  while (!own.empty() && own.back() == ' ') own.pop_back();
  if (get_config(own.c_str(), &mine) != 0) return 0;
  if (get_config(chosen, &theirs) != 0) return 0;
  // Only type 3 depends on equal project revisions; other types are copied whatever the two
  // configurations say, though both must be readable.
  if (type == 3 && mine.project_revision != theirs.project_revision) {
    display_error(&revision_mismatch);
    return 0;
  }
  // For project "DEMO" and a type directory "X" this is \ZEM\USER\DEMO\X\, with the closing
  // backslash that fcopy relies on.
  std::string dir = std::string("\\ZEM\\USER\\") + chosen + "\\" + t->dir + "\\";
  return fcopy(type, active, dir.c_str());
}

int fprint(int type, const char* active) {
  if (!find_file_type(type)) return 0;
  char name[NAME_SIZE] = "";
  if (!pick_existing(&request_print_name, pattern_of(type), name)) return 0;
  if (is_active(name, active)) return 0;
  dos_print(name);
  return 0;
}

// Turns the chosen backup into the working file by renaming it, so the backup is gone afterwards.
// Types without a recovery entry are ignored.
int frecover(int type, const char* active) {
  const recover_entry* rec = find_recover_type(type);
  if (!rec) return 0;
  char name[NAME_SIZE] = "";
  if (!pick_existing(&request_backup_name, pattern_of(type), name)) return 0;
  if (is_active(name, active)) return 0;
  if (_verification_mode) {
    info_box box(&overwriting_file);
    if (!confirmed()) return 0;
  }
  info_box box(&recovering_file);
  std::string root = root_of(name);
  std::string working = companion_name(root, rec->working_ext);
  // The backup stays until the rename has made it the working file.
  if (dos::exists(working.c_str())) dos::remove(working.c_str());
  if (dos::rename(name, working.c_str()) != 0) {
    box.close();
    display_error(&cant_write_file);
    return 0;
  }
  // Reached only once the working file is in place. Each step deletes a companion or renames it
  // from s.ext to s.to under the same root, in table order, and skips files that do not exist.
  for (int i = 0; i < rec->follow_count; ++i) {
    const recover_step& s = rec->follow_up[i];
    std::string c = companion_name(root, s.ext);
    if (!dos::exists(c.c_str())) continue;
    if (s.op == companion_op::delete_it)
      dos::remove(c.c_str());
    else
      dos::rename(c.c_str(), companion_name(root, s.to).c_str());
  }
  return 0;
}
