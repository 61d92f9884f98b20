// Context help: a program binds one help file of {number} topics; an index of
// its markers is kept in a pointer file beside it, rebuilt whenever the help
// file's date or time changes. Offsets are positions in the file as stored
// (CR bytes counted), so the display seeks in the raw bytes.
#include <cstring>
#include <string>
#include <vector>

#include "hi.h"
#include "help_file.h"
#include "hi_box.h"
#include "zem/dos.h"
#include "zem/endian.h"

info_record initializing_help = {11, 29, 0, "\n Initializing HELP... \n"};
info_record no_help_msg = {13, 24, 0, " Can't find help message. "};
info_record help_entered_msg = {13, 26, 0, " HELP system already entered. "};
info_record no_further_help = {13, 22, 0, " Sorry, no further help is available. "};

static menu_item help_choice_items[] = {
    {"   HELP selections    ", -1, 0, NOT_SELECTABLE, nullptr, 0},
    {"----------------------", -1, 0, NOT_SELECTABLE, nullptr, 0},
    {" Previous Page <PgUp> ", key::PGUP, 0, DISABLED, nullptr, uint32_t(key::PGUP)},
    {" Next Page     <PgDn> ", key::PGDN, 0, ENABLED, nullptr, uint32_t(key::PGDN)},
    {" Leave HELP     <ESC> ", key::ESC, 0, ENABLED, nullptr, uint32_t(key::ESC)},
};
list_record help_choices = {1, 55, 0, 5, help_choice_items};

int help_defined = 0, help_entered = 0, num_help_entries = 0;
help_pointer_record* help_table = nullptr;
int (*menu_help_hook)(int help_number) = display_help;

namespace {

std::string _help_string;
std::vector<help_pointer_record> table;

constexpr int PAGE_LINES = HELP_PAGE_LINES;
constexpr int MAX_PAGES = HELP_MAX_PAGES;
constexpr int CTRL_Z = 0x1A;

// End of the text as DOS text mode reads it: the first Ctrl-Z.
size_t text_end(const std::vector<uint8_t>& b) {
  for (size_t i = 0; i < b.size(); ++i)
    if (b[i] == CTRL_Z) return i;
  return b.size();
}

struct help_line {
  std::string text;
  size_t next;
  bool end_of_file;
  bool has_brace;
};

// One line of at most 80 characters from pos, read as text mode reads it
// (CR before LF dropped); a longer line continues as the next one.
help_line read_line(const std::vector<uint8_t>& b, size_t end, size_t pos) {
  help_line l{{}, pos, pos >= end, false};
  if (l.end_of_file) return l;
  size_t i = pos;
  while (i < end && l.text.size() < 80) {
    uint8_t c = b[i];
    if (c == '\r' && i + 1 < end && b[i + 1] == '\n') {
      ++i;
      continue;
    }
    ++i;
    if (c == '\n') break;
    l.text.push_back(char(c));
    if (l.text.size() == 80) {
      // A line of exactly 80 characters takes its own line end.
      if (i + 1 < end && b[i] == '\r' && b[i + 1] == '\n') i += 2;
      else if (i < end && b[i] == '\n') ++i;
    }
  }
  l.next = i;
  l.has_brace = l.text.find_first_of("{}") != std::string::npos;
  return l;
}

}  // namespace

std::string help_pointer_path(const std::string& help_path) {
  size_t base = help_path.find_last_of("\\/:");
  base = base == std::string::npos ? 0 : base + 1;
  size_t dot = help_path.find('.', base);
  return help_path.substr(0, dot == std::string::npos ? help_path.size() : dot) + ".PTR";
}

std::vector<help_pointer_record> scan_help_markers(const std::vector<uint8_t>& text) {
  std::vector<help_pointer_record> out;
  size_t end = text_end(text);
  for (size_t i = 0; i < end; ++i) {
    if (text[i] != '{') continue;
    // Digits up to the closing brace, other characters skipped, at most 11 kept.
    std::string digits;
    size_t j = i + 1;
    while (j < end && text[j] != '}') {
      if (text[j] >= '0' && text[j] <= '9' && digits.size() < 11) digits.push_back(char(text[j]));
      ++j;
    }
    if (j < end) ++j;  // past the closing brace
    long long number = digits.empty() ? 0 : std::stoll(digits);
    // A number that does not fit the 16-bit field names no topic.
    if (number <= 32767) out.push_back({int16_t(number), uint32_t(j)});
    i = j - 1;
  }
  return out;
}

help_page_text read_help_page(const std::vector<uint8_t>& text, size_t start) {
  help_page_text page;
  size_t end = text_end(text);
  size_t pos = start;
  for (int r = 0; r < PAGE_LINES; ++r) {
    help_line l = read_line(text, end, pos);
    if (l.end_of_file || l.has_brace) return page;  // the topic ends here
    page.lines.push_back(l.text);
    pos = l.next;
  }
  // Fourteen lines shown: the topic goes on when the next line belongs to it.
  help_line ahead = read_line(text, end, pos);
  page.has_next = !ahead.end_of_file && !ahead.has_brace;
  if (page.has_next) page.next_start = pos;
  return page;
}

const help_pointer_record* find_help_topic(int number) {
  for (const help_pointer_record& r : table)
    if (r.number == number) return &r;
  return nullptr;
}

int create_help_ptr_file(const char* help_path, const char* ptr_path, uint16_t date, uint16_t time) {
  int box = display_info(&initializing_help);
  std::vector<uint8_t> text;
  int result = 1;
  if (dos::read_file(help_path, text) == 0) {
    std::vector<uint8_t> out;
    for (const help_pointer_record& r : scan_help_markers(text)) {
      zem::add_le16(out, uint16_t(r.number));
      zem::add_le32(out, r.offset);
    }
    if (dos::replace_file(ptr_path, out) == 0 && dos::set_ftime(ptr_path, date, time) == 0) result = 0;
  }
  if (box) remove_info(box);
  return result;
}

int load_help_ptrs(uint32_t size, const char* ptr_path) {
  std::vector<uint8_t> bytes;
  table.clear();
  if (dos::read_file(ptr_path, bytes) != 0) bytes.clear();
  if (bytes.size() > size) bytes.resize(size);
  // A tail shorter than a record is ignored.
  for (size_t i = 0; i + 6 <= bytes.size(); i += 6)
    table.push_back({int16_t(zem::get_le16(&bytes[i])), zem::get_le32(&bytes[i + 2])});
  help_table = table.data();
  num_help_entries = int(table.size());
  return 0;
}

int define_utility_help(const char* help_path) {
  uint16_t date, time;
  if (!help_path || !dos::is_regular_file(help_path) || dos::get_ftime(help_path, date, time) != 0) {
    help_defined = 0;
    return 1;
  }
  std::string ptr = help_pointer_path(help_path);
  uint16_t pdate, ptime;
  if (!dos::is_regular_file(ptr.c_str()) || dos::get_ftime(ptr.c_str(), pdate, ptime) != 0 || pdate != date ||
      ptime != time) {
    if (create_help_ptr_file(help_path, ptr.c_str(), date, time) != 0 && dos::is_regular_file(ptr.c_str())) {
      // The old pointer file could not be replaced and points into the old
      // text: index the help file in memory for this run instead.
      std::vector<uint8_t> text;
      if (dos::read_file(help_path, text) != 0) {
        help_defined = 0;
        return 1;
      }
      table = scan_help_markers(text);
      help_table = table.data();
      num_help_entries = int(table.size());
      _help_string = help_path;
      help_defined = 1;
      return 0;
    }
  }
  uint32_t size;
  if (!dos::is_regular_file(ptr.c_str()) || dos::get_size(ptr.c_str(), size) != 0) {
    help_defined = 0;
    return 1;
  }
  load_help_ptrs(size, ptr.c_str());
  _help_string = help_path;
  help_defined = 1;
  return 0;
}

void clear_help(kit::window* w) {
  kit::wattrset(w, attr_of(12));
  for (int r = 1; r <= PAGE_LINES; ++r) {
    kit::wmove(w, r, 0);
    for (int c = 0; c < 80; ++c) kit::waddch(w, ' ');
  }
  kit::wrefresh(w);
}

int display_help(int number) {
  hi_cursor_guard cursor;
  if (help_entered) {
    display_help_about(&help_entered_msg);
    return -1;
  }
  if (!help_defined) {
    display_help_about(&no_help_file);
    return 1;
  }
  if (number == 0) {
    display_help_about(&no_further_help);
    return 3;
  }
  const help_pointer_record* topic = find_help_topic(number);
  if (!topic) {
    display_help_about(&no_help_msg);
    return 3;
  }

  hi_box box;
  if (!box.try_open(16, 80, 8, 0)) return 2;
  std::vector<uint8_t> text;
  if (dos::read_file(_help_string.c_str(), text) != 0) {
    box.close();
    display_help_about(&no_help_file);
    return 1;
  }
  help_entered = 1;
  struct leave_guard {
    ~leave_guard() { help_entered = 0; }
  } leaving;
  kit::window* w = box.draw;
  kit::xpaint(w, ' ', attr_of(12));
  kit::wattrset(w, attr_of(12));
  for (int c = 0; c < 80; ++c) {
    kit::mvwaddch(w, 0, c, 205);
    kit::mvwaddch(w, 15, c, 205);
  }

  size_t pages[MAX_PAGES + 1] = {topic->offset};
  int page = 0;
  bool has_next = false;
  // Shows page k (from 1) and learns whether page k + 1 exists.
  auto show_page = [&](int k) {
    help_page_text p = read_help_page(text, pages[k - 1]);
    kit::wattrset(w, attr_of(12));
    for (size_t r = 0; r < p.lines.size(); ++r) {
      int col = 0;
      for (char ch : p.lines[r]) {
        if (ch == '\t') col = (col / 8 + 1) * 8;
        else if (col < 80) kit::mvwaddch(w, int(r) + 1, col++, uint8_t(ch));
      }
    }
    has_next = p.has_next;
    if (has_next) pages[k] = p.next_start;
    page = k;
  };

  show_page(1);
  for (;;) {
    kit::wrefresh(w);
    if (has_next && page <= MAX_PAGES - 1) enable_list_item(&help_choices, 1);
    else disable_list_item(&help_choices, 1);
    if (page < 2) disable_list_item(&help_choices, 0);
    else enable_list_item(&help_choices, 0);
    uint8_t choice;
    int value = 0, arg = 0;
    int r = select_list(&help_choices, &choice, &value, &arg);
    if (r < 0 || arg == key::ESC) break;
    if (arg == key::PGDN && has_next && page <= MAX_PAGES - 1) {
      clear_help(w);
      show_page(page + 1);
    } else if (arg == key::PGUP && page >= 2) {
      clear_help(w);
      show_page(page - 1);
    }
  }
  return 0;
}
