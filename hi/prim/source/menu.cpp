// The menu bar on screen rows 1-2, its pull-down menus and the virtual menu
// that takes the keys no title claims.
#include <cctype>
#include <cstring>

#include "hi.h"
#include "hi_box.h"

namespace {

// Slots are filled from 0 upwards and hold the bar's titles from left to right. VIRTUAL lies
// outside the table, and menu_at turns it into v_m, so the state functions take either kind of
// number.
constexpr int SLOTS = 20;
constexpr int VIRTUAL = 255;

struct bar_slot {
  uint8_t bar_row;     // 1 or 2; 0 = not yet reachable
  uint8_t column;
  uint8_t title_length;
  // Set by define_menu from the first item of the first group alone; the text of every other item
  // is cut at this width.
  uint8_t item_width;
  // The caller's own record, not a copy. It must outlive its place in the table, and state changes
  // are written into it.
  menu_record* menu;
};

// Only slot 0 starts with a row. Each other slot gets its row and column when define_menu accepts
// the slot before it.
bar_slot m_p[SLOTS] = {{1, 0, 0, 0, nullptr}};
menu_record* v_m = nullptr;
int num_bars = 1;
int num_menus = 0;
kit::window* bar_win = nullptr;

void make_bar_window() {
  if (bar_win) kit::delwin(bar_win);
  bar_win = kit::newwin(num_bars, 80, 1, 0);
  if (!bar_win) emergency_abort();
}

menu_record* menu_at(int slot) {
  if (slot == VIRTUAL) return v_m;
  if (slot < 0 || slot >= SLOTS) return nullptr;
  return m_p[slot].menu;
}

menu_item* item_at(int slot, int group, int item) {
  menu_record* m = menu_at(slot);
  if (!m || group < 0 || group >= m->group_count || !m->groups) return nullptr;
  menu_group& g = m->groups[group];
  if (item < 0 || item >= g.count || !g.items) return nullptr;
  return &g.items[item];
}

int set_item_state(int slot, int group, int item, uint8_t state) {
  menu_item* it = item_at(slot, group, item);
  if (!it) return -1;
  it->state = state;
  return 0;
}

// Sets the state without drawing; the bar shows it at the next display_menu_bar_names. Returns -1
// when the slot holds no menu.
int manipulate_menu(int slot, uint8_t state) {
  menu_record* m = menu_at(slot);
  if (!m) return -1;
  m->state = state;
  return 0;
}

// Letters match in either case, so an item key of 65 takes a typed 97; other keys must be equal.
bool hot_key_matches(int item_key, int k) {
  if (item_key <= 0 || k <= 0) return false;  // no hot key, or an unlisted key that reads as 0
  if (item_key == k) return true;
  if (k < 256 && item_key < 256 && std::isalpha(k)) return std::tolower(k) == std::tolower(item_key);
  return false;
}

// A pull-down's items walked as one sequence over its groups.
struct item_pos {
  int group = -1, item = -1;
  bool none() const { return group < 0; }
};

// Finds the next ENABLED item in direction dir, wrapping at both ends. With groups of 2 and 3
// items, Down from group 0 item 1 reaches index 2, which is past the group, and so lands on group
// 1 item 0. The menu needs at least one group.
item_pos step_item(menu_record* m, item_pos p, int dir) {
  int groups = m->group_count;
  if (p.none()) {
    if (dir > 0) {
      p.group = 0;
      // One place before the first item, so that the first step lands on item 0; the other branch
      // starts one past the last item in the same way.
      p.item = -1;
    } else {
      p.group = groups - 1;
      p.item = m->groups[groups - 1].count;
    }
  }
  // The bound ends the walk when no item is enabled; the caller then gets an empty position.
  for (int n = 0; n < 26; ++n) {
    p.item += dir;
    // Skip over groups (empty ones included) until the index lands on an item.
    for (int guard = 0; guard <= groups; ++guard) {
      if (p.item >= 0 && p.item < m->groups[p.group].count) break;
      if (dir > 0) {
        p.group = (p.group + 1) % groups;
        p.item = 0;
      } else {
        p.group = (p.group + groups - 1) % groups;
        p.item = m->groups[p.group].count - 1;
      }
    }
    if (p.item < 0 || p.item >= m->groups[p.group].count) return {};
    if (m->groups[p.group].items[p.item].state == ENABLED) return p;
  }
  return {};
}

uint8_t item_attr(uint8_t state) {
  switch (state) {
    case DISABLED: return attr_of(4);
    case HIGHLIGHTED: return attr_of(5);
    default: return attr_of(3);
  }
}

void display_menu_items(const bar_slot& s, kit::window* w) {
  menu_record* m = s.menu;
  int row = 1;
  for (int g = 0; g < m->group_count; ++g) {
    const menu_group& grp = m->groups[g];
    for (int i = 0; i < grp.count; ++i, ++row) {
      const menu_item& it = grp.items[i];
      const char* t = it.text ? it.text : "";
      int n = int(std::strlen(t));
      kit::wattrset(w, item_attr(it.state));
      kit::wmove(w, row, 1);
      kit::waddnstr(w, t, n < s.item_width ? n : s.item_width);
      // The text starts in column 1, so the mark replaces its second character. An item narrower
      // than 2 would put the mark on the frame.
      if (grp.check == 1 && grp.chosen == i && s.item_width >= 2) kit::mvwaddch(w, row, 2, 251);
    }
    if (g + 1 < m->group_count) {
      kit::wattrset(w, attr_of(3));
      for (int c = 0; c < s.item_width; ++c) kit::mvwaddch(w, row, 1 + c, 196);
      ++row;
    }
  }
  kit::wrefresh(w);
}

// Returns 0 after running an action, with the action's result in value. Without an action it
// returns 1, and value is the low 16 bits of arg read as signed: 0xFFFE gives -2.
int run_item(menu_item& it, int* value) {
  if (it.action) {
    *value = it.action(it.arg);
    return 0;
  }
  *value = int16_t(it.arg & 0xFFFF);
  return 1;
}

// The keyboard loop of one pull-down. leave receives Left, Right or a function
// key that closed it without a choice (0 otherwise).
int select_menu_item(int slot, int* group, int* item, int* value, int* leave) {
  bar_slot& s = m_p[slot];
  menu_record* m = s.menu;
  *leave = 0;
  int items = 0;
  for (int g = 0; g < m->group_count; ++g) items += m->groups[g].count;
  // One row per item, one separator between groups and two for the frame: groups of 3 and 2 items
  // need 5 + 1 + 2 = 8.
  int height = items + (m->group_count - 1) + 2;
  int width = s.item_width + 2;
  int top = s.bar_row + 1;
  int left = s.column;
  // A box 14 wide at column 70 would end at 84; with a title of 6 it moves to 70 + 6 - 14 = 62.
  if (left + width > 80) left = s.column + s.title_length - width;  // right-aligned under the title's end
  if (left + width > 80) left = 80 - width;
  if (left < 0) left = 0;

  hi_box box;
  box.open(height, width, top, left);
  kit::xpaint(box.draw, ' ', attr_of(15));
  kit::xbox(box.draw, 179, 196, attr_of(15));
  display_menu_items(s, box.draw);
  if (_cursor_on) _cursoroff();
  hi_cursor_guard::put_back();

  item_pos cur;
  auto unhighlight = [&] {
    if (!cur.none()) {
      menu_item& it = m->groups[cur.group].items[cur.item];
      if (it.state == HIGHLIGHTED) it.state = ENABLED;
    }
  };
  auto close = [&] {
    box.close();
    hi_cursor_guard::put_back();
  };

  for (;;) {
    int k = wgetk(box.draw);
    if (k == key::DOWN || k == key::UP) {
      // The old item must be ENABLED again before the walk, because step_item skips highlighted
      // items. In a menu with one usable item the walk comes back to that item.
      unhighlight();
      cur = step_item(m, cur, k == key::DOWN ? 1 : -1);
      if (!cur.none()) m->groups[cur.group].items[cur.item].state = HIGHLIGHTED;
      display_menu_items(s, box.draw);
      continue;
    }
    if (k == key::ALT_H) {
      int help = cur.none() ? m->help : m->groups[cur.group].items[cur.item].help;
      if (menu_help_hook) menu_help_hook(help);
      continue;
    }
    // Tested before the hot keys, so these keys leave the menu even if an item names one of them
    // as its own.
    if (k == key::LEFT || k == key::RIGHT || is_function_key(k)) {
      unhighlight();
      close();
      *leave = k;
      return 2;
    }
    item_pos chosen;
    if (k == key::ENTER) {
      if (cur.none()) continue;
      chosen = cur;
    } else {
      // The first match in group order wins when two items share a hot key.
      for (int g = 0; g < m->group_count && chosen.none(); ++g)
        for (int i = 0; i < m->groups[g].count && chosen.none(); ++i) {
          const menu_item& it = m->groups[g].items[i];
          if ((it.state == ENABLED || it.state == HIGHLIGHTED) && hot_key_matches(it.key, k)) chosen = {g, i};
        }
    }
    if (chosen.none()) {
      // Esc cancels only after the hot key search has failed, so an item may claim it.
      if (k == key::ESC) {
        unhighlight();
        close();
        return -1;
      }
      beeper();
      continue;
    }
    // The highlight, the box and the bar are all restored before the action runs, so the action
    // does not start under an open pull-down.
    unhighlight();
    close();
    if (m->state == HIGHLIGHTED) m->state = ENABLED;
    display_menu_bar_names();
    menu_group& grp = m->groups[chosen.group];
    if (grp.check == 1) grp.chosen = uint8_t(chosen.item);
    menu_item& it = grp.items[chosen.item];
    // Also clears a highlight set through highlight_menu_item on an item the arrows never reached.
    // It comes before the action, so a state the action sets is kept.
    it.state = ENABLED;
    *group = chosen.group;
    *item = chosen.item;
    return run_item(it, value);
  }
}

// Besides exact keys, 240 stands for letters, 241 for digits, 242 for printable characters and 243
// for every key. 243 is tested before the range check and so also takes codes above 255.
int key_class_match(int hot, int k) {
  if (hot == 243) return 1;
  if (hot_key_matches(hot, k)) return 1;
  if (k < 1 || k > 255) return 0;
  unsigned char c = uint8_t(k);
  bool letter = c < 128 && std::isalpha(c);
  bool digit = c < 128 && std::isdigit(c);
  bool printable = letter || digit || (c < 128 && std::ispunct(c)) || c == ' ';
  return (hot == 240 && letter) || (hot == 241 && digit) || (hot == 242 && printable);
}

// The first enabled match wins, so an item with a key class must come after the items with single
// keys that it would also match.
int select_virtual_item(int k, int* group, int* item, int* value) {
  for (int g = 0; g < v_m->group_count; ++g)
    for (int i = 0; i < v_m->groups[g].count; ++i) {
      menu_item& it = v_m->groups[g].items[i];
      if (it.state == ENABLED && key_class_match(it.key, k)) {
        *group = g;
        *item = i;
        return run_item(it, value);
      }
    }
  beeper();
  return 2;
}

int neighbour(int slot, int dir) {
  for (int n = 1; n <= num_menus; ++n) {
    // The second modulo keeps the index positive: from slot 0 to the left among 4 menus, -1
    // becomes 3. The last round returns to the starting slot, so a lone enabled menu reopens
    // itself.
    int s = ((slot + dir * n) % num_menus + num_menus) % num_menus;
    if (m_p[s].menu && m_p[s].menu->state == ENABLED) return s;
  }
  return -1;
}

int claimed_by(int k, int from) {
  for (int s = from; s < num_menus; ++s)
    if (m_p[s].menu->key == k && m_p[s].menu->state == ENABLED) return s;
  return -1;
}

}  // namespace

int global_key = 0;

bool is_function_key(int k) { return k >= key::F1 && k <= key::F1 + 19; }

int define_menu(int slot, menu_record* m) {
  if (slot == VIRTUAL) {
    v_m = m;
    return 0;
  }
  // A slot whose row is still 0 has no accepted menu before it, so defining menus out of order is
  // refused with 1.
  if (slot < 0 || slot >= SLOTS || m_p[slot].bar_row == 0) return 1;
  bar_slot& s = m_p[slot];
  s.menu = m;
  s.item_width = 0;
  if (m && m->groups && m->group_count > 0 && m->groups[0].count > 0 && m->groups[0].items[0].text)
    s.item_width = uint8_t(std::strlen(m->groups[0].items[0].text));
  s.title_length = uint8_t(m && m->title ? std::strlen(m->title) : 0);
  bar_slot* next = slot + 1 < SLOTS ? &m_p[slot + 1] : nullptr;
  // A title may end exactly at column 80. One of 10 at column 72 would reach 82, so it opens row 2
  // at column 0 and the next slot starts there at column 10.
  if (s.column + s.title_length <= 80) {
    if (next) {
      next->bar_row = s.bar_row;
      next->column = uint8_t(s.column + s.title_length);
    }
  } else if (s.bar_row == 2 || s.title_length > 80) {
    // Fits on neither bar row: refused and not shown.
    s.menu = nullptr;
    num_menus = 0;
    while (num_menus < SLOTS && m_p[num_menus].menu) ++num_menus;
    return 1;
  } else {
    s.bar_row = 2;
    s.column = 0;
    if (next) {
      next->bar_row = 2;
      next->column = s.title_length;
    }
    num_bars = 2;
  }
  // The bar window is remade now when the screen is up, else when first painted.
  if (bar_win) {
    kit::delwin(bar_win);
    bar_win = nullptr;
  }
  if (kit::active()) make_bar_window();
  // Counts up to the first empty slot: clearing slot 2 of five leaves 2, and the later menus are
  // neither shown nor reachable.
  num_menus = 0;
  while (num_menus < SLOTS && m_p[num_menus].menu) ++num_menus;
  return 0;
}

void display_menu_bar_names() {
  if (!bar_win) make_bar_window();
  kit::xpaint(bar_win, ' ', attr_of(0));
  for (int i = 0; i < num_menus; ++i) {
    const bar_slot& s = m_p[i];
    uint8_t a = s.menu->state == DISABLED ? attr_of(1) : s.menu->state == HIGHLIGHTED ? attr_of(2) : attr_of(0);
    kit::wattrset(bar_win, a);
    // The window itself starts on screen row 1, so bar row 1 is its row 0.
    kit::mvwaddstr(bar_win, s.bar_row - 1, s.column, s.menu->title ? s.menu->title : "");
  }
  kit::wrefresh(bar_win);
}

// Handles key k, or waits for one when k is 0. Returns 0 when an action ran, 1 for a choice
// without an action, 2 when nothing was chosen and -1 for Esc in a pull-down.
int force_menu(int k, int* menu, int* group, int* item, int* value) {
  if (_cursor_on) save_cursor();
  _cursoroff();
  display_menu_bar_names();
  hi_cursor_guard::put_back();
  if (k == 0) k = wgetk(bar_win);

  int slot = claimed_by(k, 0);
  if (slot < 0) {
    // Stored before the virtual menu runs, so an action reached through a key class can read which
    // key it was.
    global_key = k;
    if (v_m && v_m->state == ENABLED) {
      *menu = VIRTUAL;
      return select_virtual_item(k, group, item, value);
    }
    beeper();
    return 2;
  }

  bool by_arrow = false;
  for (;;) {
    menu_record* m = m_p[slot].menu;
    highlight_menu(slot);
    display_menu_bar_names();
    int result = 2, leave = 0;
    if (m->group_count > 0) {
      result = select_menu_item(slot, group, item, value, &leave);
    } else {
      // A direct command: reached by an arrow it waits for Enter.
      bool run = !by_arrow;
      while (!run) {
        int c = wgetk(bar_win);
        if (c == key::ALT_H) {
          if (menu_help_hook) menu_help_hook(m->help);
        } else if (c == key::ENTER) {
          run = true;
        } else {
          // Any other key, Esc included, leaves the command unrun; the result stays 2.
          leave = c;
          break;
        }
      }
      if (run) {
        *group = 0;
        *item = 0;
        menu_item* cmd = m->groups ? m->groups[0].items : nullptr;
        if (cmd && cmd->action) {
          *value = cmd->action(cmd->arg);
          result = 0;
        } else {
          result = 1;
        }
      }
    }
    // An action may have disabled its own menu; that stays.
    if (m->state == HIGHLIGHTED) m->state = ENABLED;
    display_menu_bar_names();
    *menu = slot;
    if (leave == key::LEFT || leave == key::RIGHT) {
      int n = neighbour(slot, leave == key::LEFT ? -1 : 1);
      if (n < 0) return result;
      slot = n;
      by_arrow = true;
      continue;
    }
    if (leave && is_function_key(leave)) {
      int n = claimed_by(leave, 0);
      if (n < 0) {
        *menu = VIRTUAL;
        return 2;
      }
      slot = n;
      // A menu called by its function key runs a direct command at once, even if arrows were used
      // earlier in this call.
      by_arrow = false;
      continue;
    }
    return result;
  }
}

int select_menu(int* menu, int* group, int* item, int* value) { return force_menu(0, menu, group, item, value); }

int enable_menu_item(int slot, int group, int item) { return set_item_state(slot, group, item, ENABLED); }
int disable_menu_item(int slot, int group, int item) { return set_item_state(slot, group, item, DISABLED); }
int highlight_menu_item(int slot, int group, int item) { return set_item_state(slot, group, item, HIGHLIGHTED); }
int enable_menu(int slot) { return manipulate_menu(slot, ENABLED); }
int disable_menu(int slot) { return manipulate_menu(slot, DISABLED); }
int highlight_menu(int slot) { return manipulate_menu(slot, HIGHLIGHTED); }
