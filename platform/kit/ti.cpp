#include "ti.h"

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace kit::ti {

bool setup(const char* name, int fd) {
  int err = 0;
  TERMINAL* before = cur_term;
  if (setupterm(const_cast<char*>(name), fd, &err) != OK) return false;
  // A second set-up in one process (the key tables of several terminal types)
  // replaces the first; its entry is no longer reachable.
  if (before && before != cur_term) del_curterm(before);
  return true;
}
const char* str(const char* cap) {
  char* s = tigetstr(const_cast<char*>(cap));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return nullptr;
  return s;
}
int num(const char* cap) { return tigetnum(const_cast<char*>(cap)); }
bool flag(const char* cap) { return tigetflag(const_cast<char*>(cap)) > 0; }
const char* parm(const char* s, int a, int b) { return s ? tiparm(s, a, b) : nullptr; }
void puts(const char* s, int (*out)(int)) {
  if (s) tputs(s, 1, out);
}

}  // namespace kit::ti
