// What the shell learns at start for Backup and Restore: whether the DOS
// programs are there and how to run them, and how many diskette drives exist.
#include <cctype>
#include <string>

#include "shell.h"
#include "zem/bios.h"
#include "zem/proc.h"

namespace {
menu_item floppy_items[] = {
    {" Select floppy drive: ", -1, 0, NOT_SELECTABLE, nullptr, 0},
    {"----------------------", -1, 0, NOT_SELECTABLE, nullptr, 0},
    {"     A:        (A)    ", 'A', 321, DISABLED, nullptr, 0},
    {"     B:        (B)    ", 'B', 322, DISABLED, nullptr, 1},
    {"     C:        (C)    ", 'C', 323, DISABLED, nullptr, 2},
    {"     D:        (D)    ", 'D', 324, DISABLED, nullptr, 3},
};

int program_kind(const char* name) {
  std::string path = dos::getpfe(name);
  if (path.empty()) return 0;
  size_t dot = path.find_last_of('.');
  bool com = dot != std::string::npos && dot + 1 < path.size() && std::toupper(uint8_t(path[dot + 1])) == 'C';
  return com ? 1 : 2;
}
}  // namespace

list_record floppy_list = {10, 28, 320, 6, floppy_items};
int backup_program = 0, restore_program = 0;

void find_backup_programs() {
  backup_program = program_kind("backup");
  restore_program = program_kind("restore");
}

// INT 11h: with bit 0 set, bits 6-7 hold the number of diskette drives less one.
int diskette_drives() {
  uint16_t w = bios::equipment_word();
  return (w & 1) ? ((w >> 6) & 3) + 1 : 0;
}

void enable_floppy_drives() {
  int n = diskette_drives();
  for (int i = 0; i < 4; ++i) {
    if (i < n) enable_list_item(&floppy_list, i);
    else disable_list_item(&floppy_list, i);
  }
}
