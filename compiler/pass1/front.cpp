// The current front-end state.
#include "front.h"
#include <zem/dos.h>

namespace {
front_state default_state;
front_state* current = &default_state;
}  // namespace

front_state& fe() { return *current; }
// Null goes back to the default record. The caller keeps ownership and must keep the record alive
// while current.
void set_front_state(front_state* state) { current = state ? state : &default_state; }

void file_closer::operator()(FILE* f) const {
  if (f) dos::fclose(f);
}
