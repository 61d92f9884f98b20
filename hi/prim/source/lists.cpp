// Pick lists and message boxes: information, about, help-about and error boxes
// built from info records, and the framed pick lists of list records.
#include <cctype>
#include <cstring>

#include "hi.h"
#include "hi_box.h"

// ---- the library's shared records ------------------------------------------------------------
info_record press_key = {21, 47, 0, " Press any key to continue... "};
info_record cant_read_status = {11, 10, 0, " The file 'STATUS.GRV' can not be opened for reading "};
info_record text_not_setup = {11, 25, 0,
                              " You must enter a valid filename \n for editor invocation.     See: \n"
                              " F5-Configuration - Text editor setup "};
info_record cant_write_file = {11, 20, 0,
                               "\n An internal file can not be opened \n for write purposes. Please ensure that \n"
                               " you have enough disk space, or 'CONFIG.SYS' \n"
                               " has been configured for at least 20 files. \n"};
info_record cant_read_file = {11, 20, 0,
                              "\n An internal file can not be opened \n for read purposes. Please ensure that \n"
                              " your hard disk is OK, or 'CONFIG.SYS' \n"
                              " has been configured for at least 20 files. \n"};
info_record delete_this_file = {4, 46, 0, "Deleting file: xxxxxxxx.xxx "};
info_record discard_changes = {4, 34, 0, "Discarding changes for file: xxxxxxxx.xxx "};
info_record no_help_file = {13, 26, 0, " Can't find help file. "};

static menu_item verification_items[] = {
    {" Are you sure? ", -1, 0, NOT_SELECTABLE, nullptr, 0},
    {"---------------", -1, 0, NOT_SELECTABLE, nullptr, 0},
    {"  Yes     (Y)  ", 'Y', 0, ENABLED, nullptr, 'Y'},
    {"  No      (N)  ", 'N', 0, ENABLED, nullptr, 'N'},
};
list_record verification_list = {11, 32, 0, 4, verification_items};

// ---- message text rules ---------------------------------------------------------------------------
void calculate_message_dimensions(const info_record* r, int* lines, int* width) {
  // The count starts at 1 because a text without a newline still fills a line; null text gives one
  // line of width 0. For example, "ab\n\tc" gives 2 lines and width 9. A newline at either end
  // adds an empty line, which is how some records above get a blank margin.
  int n = 1, w = 0, cur = 0;
  for (const char* p = r->text ? r->text : ""; *p; ++p) {
    if (*p == '\n') {
      ++n;
      cur = 0;
    } else {
      cur += *p == '\t' ? 8 : 1;
      if (cur > w) w = cur;
    }
  }
  *lines = n;
  *width = w;
}

// Text from row 1, column 1; anything that would reach the frame is clipped.
void format_message(kit::window* w, const info_record* r, uint8_t attr) {
  // The stepping rules here must stay the same as in calculate_message_dimensions, or the box no
  // longer fits its text. A tab is a plain move of 8 columns, not a move to a tab stop.
  int rows, cols;
  kit::getmaxyx(w, rows, cols);
  kit::wattrset(w, attr);
  int row = 1, col = 1;
  for (const char* p = r->text ? r->text : ""; *p; ++p) {
    if (*p == '\n') {
      ++row;
      col = 1;
    } else if (*p == '\t') {
      col += 8;
    } else {
      // The last row and column belong to the frame. The column still advances past clipped
      // characters, and the cast keeps character codes above 127 from turning negative.
      if (row < rows - 1 && col < cols - 1) kit::mvwaddch(w, row, col, uint8_t(*p));
      ++col;
    }
  }
}

// Opens a message box for r painted and framed in frame_slot, text in text_slot.
static void open_message_box(hi_box& box, const info_record* r, int frame_slot, int text_slot) {
  int lines, width;
  calculate_message_dimensions(r, &lines, &width);
  // The extra 2 rows and 2 columns hold the frame. open() stops the program when a window is
  // refused, so box.draw can be used below without a test.
  box.open(lines + 2, width + 2, r->row, r->column);
  kit::xpaint(box.draw, ' ', attr_of(frame_slot));
  kit::xbox(box.draw, 179, 205, attr_of(frame_slot));
  format_message(box.draw, r, attr_of(text_slot));
  kit::wrefresh(box.draw);
}

// ---- information boxes ------------------------------------------------------------------------------
// Never destroyed: a box still open when the program ends stays in the picture
// the next program starts on, and is not closed after the kit has gone.
static hi_box* const info_boxes = new hi_box[10];

// Returns a handle from 1 to 10 for remove_info, or 0 when all ten entries are in use. The box
// outlives this call, so the cursor is saved and hidden by hand rather than by a guard, then shown
// again if no open box covers it.
int display_info(const info_record* r) {
  int free_entry = -1;
  for (int i = 0; i < 10 && free_entry < 0; ++i)
    if (!info_boxes[i].is_open()) free_entry = i;
  if (free_entry < 0) return 0;
  if (_cursor_on) save_cursor();
  _cursoroff();
  open_message_box(info_boxes[free_entry], r, 18, 10);
  hi_cursor_guard::put_back();
  return free_entry + 1;
}

// Closing repaints the cells saved when the box was opened, so overlapping boxes have to be
// removed latest first, or old cells are painted over a box that is still open.
int remove_info(int handle) {
  if (handle < 1 || handle > 10 || !info_boxes[handle - 1].is_open()) return -1;
  info_boxes[handle - 1].close();
  hi_cursor_guard::put_back();
  return 0;
}

// The record with the press-key notice under it, until a key closes both;
// Alt-H shows the record's help first when help_key is set.
static void message_wait(const info_record* r, int frame_slot, int text_slot, bool help_key) {
  // The guard is declared before the boxes so that it is destroyed after them: the notice closes
  // first, then the message, and only then is the cursor tested against the boxes still open.
  hi_cursor_guard cursor;
  hi_box box, notice;
  open_message_box(box, r, frame_slot, text_slot);
  open_message_box(notice, &press_key, frame_slot, text_slot);
  for (;;) {
    int k = wgetk(notice.draw);
    if (help_key && k == key::ALT_H) {
      display_help(r->help);
      continue;
    }
    break;
  }
}

void display_about(const info_record* r) { message_wait(r, 18, 10, true); }
void display_help_about(const info_record* r) { message_wait(r, 18, 10, false); }

void display_error(const info_record* r) {
  beeper();
  message_wait(r, 19, 11, true);
}

// ---- pick lists -------------------------------------------------------------------------------------
namespace {

// Turns a line index into a choice number by counting the selectable lines above it. Disabled
// lines count too, so choice numbers stay the same when items are enabled or disabled. This is the
// reverse of line_of.
template <class Item>
int choice_of(const Item* items, int count, int line) {
  int n = 0;
  for (int i = 0; i < line && i < count; ++i)
    if (items[i].state != NOT_SELECTABLE) ++n;
  return n;
}

// Line index of the n-th line that is not in state 2; -1 when there is none.
template <class Item>
int line_of(Item* items, int count, int choice) {
  if (choice < 0) return -1;
  for (int i = 0; i < count; ++i)
    if (items[i].state != NOT_SELECTABLE && choice-- == 0) return i;
  return -1;
}

// Returns 0 when the state was set and 1 when there is no such choice. Disabled lines can be
// reached, so they can be enabled again. Setting NOT_SELECTABLE here would shift the numbers of
// later choices.
template <class Item>
int set_line_state(Item* items, int count, int choice, uint8_t state) {
  int i = line_of(items, count, choice);
  if (i < 0) return 1;
  items[i].state = state;
  return 0;
}

bool hot_key_matches(int item_key, int k) {
  if (item_key <= 0 || k <= 0) return false;  // no hot key, or a key that reads as 0
  if (item_key == k) return true;
  // Case is ignored for letters only, so 'y' finds 'Y'. The limit of 256 keeps the argument of
  // isalpha in its valid range; the extended key codes lie above it and must match exactly.
  if (k < 256 && item_key < 256 && std::isalpha(k))
    return std::tolower(k) == std::tolower(item_key);
  return false;
}

int line_width(const char* first) { return first ? int(std::strlen(first)) : 0; }

uint8_t line_attr(uint8_t state) {
  switch (state) {
    case DISABLED: return attr_of(7);
    case HIGHLIGHTED: return attr_of(8);
    default: return attr_of(6);
  }
}

// Every line at the first line's width: longer texts are clipped.
template <class Item>
void draw_lines(const Item* items, int count, kit::window* w, int chosen_option) {
  // The first item is read without a test, so count must be at least 1; select_list and
  // select_list_ex turn empty lists away before they get here.
  int width = line_width(items[0].text);
  int option = 0;
  for (int i = 0; i < count; ++i) {
    kit::wattrset(w, line_attr(items[i].state));
    const char* t = items[i].text ? items[i].text : "";
    int n = int(std::strlen(t));
    kit::wmove(w, i + 1, 1);
    kit::waddnstr(w, t, n < width ? n : width);
    // Decided at compile time: option_item has the field and menu_item does not, so for plain
    // lists this block is dropped. The option counter runs over option lines only, and a
    // chosen_option of -1 matches none of them.
    if constexpr (requires { items[i].option; }) {
      if (items[i].option == 1) {
        // The mark overwrites the second character of the item's text, so such texts should leave
        // that position blank.
        if (option == chosen_option && width >= 2) kit::mvwaddch(w, i + 1, 2, 251);
        ++option;
      }
    }
  }
  kit::wrefresh(w);
}

// The next line in state 1 from the current one (or from outside the list),
// at most 26 steps; -1 when there is none.
template <class Item>
int step(const Item* items, int count, int current, int dir) {
  int i = current;
  if (i < 0) i = dir > 0 ? -1 : count;
  for (int n = 0; n < 26; ++n) {
    i += dir;
    if (i >= count) i = 0;
    if (i < 0) i = count - 1;
    if (items[i].state == ENABLED) return i;
  }
  return -1;
}

template <class Item>
int run_list(Item* items, int count, int row, int column, uint16_t list_help, int chosen_option,
             int* line_out, int* value, int* arg) {
  // Declared before the box, so on every return the box is already closed when the guard decides
  // whether to show the cursor.
  hi_cursor_guard cursor;
  hi_box box;
  int width = line_width(items[0].text);
  box.open(count + 2, width + 2, row, column);
  kit::xpaint(box.draw, ' ', attr_of(16));
  kit::xbox(box.draw, 186, 196, attr_of(16));
  draw_lines(items, count, box.draw, chosen_option);
  hi_cursor_guard::put_back();

  int current = -1;
  auto move_to = [&](int dir) {
    // The old line goes back to ENABLED before the search, because step looks for that state only.
    // This lets a list with a single enabled line find that line again instead of losing its
    // highlight.
    if (current >= 0 && items[current].state == HIGHLIGHTED) items[current].state = ENABLED;
    int found = step(items, count, current, dir);
    current = found;
    if (current >= 0) items[current].state = HIGHLIGHTED;
    draw_lines(items, count, box.draw, chosen_option);
  };

  for (;;) {
    int k = wgetk(box.draw);
    int chosen = -1;
    if (k == key::DOWN || k == key::UP) {
      move_to(k == key::DOWN ? 1 : -1);
      continue;
    }
    if (k == key::ALT_H) {
      display_help(current >= 0 ? items[current].help : list_help);
      continue;
    }
    if (k == key::ENTER) {
      // Until an arrow key has been used no line is current, and Enter is ignored without a beep.
      if (current < 0) continue;
      chosen = current;
    } else {
      // Lines are tried from the top, so the first of two equal hot keys wins. Escape is looked at
      // only after this search, and arrows, Enter and Alt-H never reach it.
      for (int i = 0; i < count && chosen < 0; ++i)
        if ((items[i].state == ENABLED || items[i].state == HIGHLIGHTED) && hot_key_matches(items[i].key, k))
          chosen = i;
    }
    if (chosen < 0) {
      if (k == key::ESC) {
        if (current >= 0 && items[current].state == HIGHLIGHTED) items[current].state = ENABLED;
        return -1;
      }
      beeper();
      continue;
    }
    // The states live in the caller's record, so the highlight is taken off before returning;
    // otherwise it would still be there the next time the list is shown.
    if (current >= 0 && items[current].state == HIGHLIGHTED) items[current].state = ENABLED;
    items[chosen].state = ENABLED;
    // The box is closed before the action runs, so the action finds the screen as it was before
    // the list and may open boxes of its own.
    box.close();
    *line_out = chosen;
    *arg = int16_t(items[chosen].arg & 0xFFFF);
    // The action gets the full 32-bit arg, while the caller gets its low 16 bits as a signed
    // number: 0xFFFF comes back as -1. The result is 0 when an action supplied the value and 1
    // when the value is the arg itself.
    if (items[chosen].action) {
      *value = items[chosen].action(items[chosen].arg);
      return 0;
    }
    *value = int16_t(items[chosen].arg & 0xFFFF);
    return 1;
  }
}

}  // namespace

int select_list(list_record* list, uint8_t* choice, int* value, int* arg) {
  // An empty list gives the same -1 as Escape. In both cases choice, value and arg are left
  // untouched, so callers must test the result before using them.
  if (!list || list->count == 0 || !list->items) return -1;
  int line = -1;
  int r = run_list(list->items, list->count, list->row, list->column, list->help, -1, &line, value, arg);
  if (r >= 0) *choice = uint8_t(choice_of(list->items, list->count, line));
  return r;
}

int select_list_ex(option_list_record* list, uint8_t* choice, int* value, int* arg) {
  if (!list || list->count == 0 || !list->items) return -1;
  int line = -1;
  int r = run_list(list->items, list->count, list->row, list->column, list->help, list->chosen, &line, value,
                   arg);
  if (r >= 0) {
    *choice = uint8_t(choice_of(list->items, list->count, line));
    if (list->items[line].option == 1) {
      int n = 0;
      for (int i = 0; i < line; ++i)
        if (list->items[i].option == 1) ++n;
      list->chosen = uint8_t(n);
    }
  }
  return r;
}

// Draws into a window the caller owns, from row 1 and column 1. The list must have at least one
// item, as no test is made here.
void display_list_items(list_record* list, kit::window* w) { draw_lines(list->items, list->count, w, -1); }
void display_list_items_ex(option_list_record* list, kit::window* w) {
  draw_lines(list->items, list->count, w, list->chosen);
}

int enable_list_item(list_record* l, int c) { return set_line_state(l->items, l->count, c, ENABLED); }
int disable_list_item(list_record* l, int c) { return set_line_state(l->items, l->count, c, DISABLED); }
int highlight_list_item(list_record* l, int c) { return set_line_state(l->items, l->count, c, HIGHLIGHTED); }
int enable_list_item_ex(option_list_record* l, int c) { return set_line_state(l->items, l->count, c, ENABLED); }
int disable_list_item_ex(option_list_record* l, int c) { return set_line_state(l->items, l->count, c, DISABLED); }
int highlight_list_item_ex(option_list_record* l, int c) {
  return set_line_state(l->items, l->count, c, HIGHLIGHTED);
}
