// The few terminfo calls the kit needs, kept apart because terminfo's header
// defines macros for every capability name.
#pragma once

namespace kit::ti {
bool setup(const char* name, int fd);       // false when the entry cannot be used
const char* str(const char* cap);           // nullptr when absent
int num(const char* cap);                   // -1 when absent
bool flag(const char* cap);
const char* parm(const char* s, int a, int b = 0);
void puts(const char* s, int (*out)(int));  // with padding
}  // namespace kit::ti
