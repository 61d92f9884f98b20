// F2-Project: the menu record and the control-family list of New project.
// The project manager's actions are not part of the shell yet, so the items
// carry no action.
#include <string>

#include "families.h"
#include "shell.h"
#include "zem/dos.h"

namespace {
menu_item info_items[] = {
    {" Information    (I) ", 'I', 21, ENABLED, nullptr, 0},
    {" Change Info... (H) ", 'H', 29, ENABLED, nullptr, 0},
};
menu_item open_items[] = {
    {" New...         (N) ", 'N', 22, ENABLED, nullptr, 0},
    {" Open...        (O) ", 'O', 23, ENABLED, nullptr, 0},
};
menu_item project_items[] = {
    {" Copy proj...   (C) ", 'C', 24, ENABLED, nullptr, 0},
    {" Rename proj... (R) ", 'R', 25, ENABLED, nullptr, 0},
    {" Delete proj... (D) ", 'D', 26, ENABLED, nullptr, 0},
};
menu_item backup_items[] = {
    {" Backup...      (B) ", 'B', 27, ENABLED, nullptr, 0},
    {" Restore...     (E) ", 'E', 28, ENABLED, nullptr, 0},
};
menu_group project_groups[] = {
    {0, 0, 2, info_items},
    {0, 0, 2, open_items},
    {0, 0, 3, project_items},
    {0, 0, 2, backup_items},
};

menu_item family_items[] = {
    {" Select control family: ", -1, 0, NOT_SELECTABLE, nullptr, 0},
    {"------------------------", -1, 0, NOT_SELECTABLE, nullptr, 0},
    {"   ZEM-740        (a)   ", 'a', 302, ENABLED, nullptr, 1},
    {"   LX-40          (b)   ", 'b', 301, ENABLED, nullptr, 0},
    {"   ZEM-740-X      (c)   ", 'c', 305, ENABLED, nullptr, 2},
    {"   ZEM-760        (d)   ", 'd', 304, ENABLED, nullptr, 3},
};

// A family is offered for new projects while its FIRMWARE.REV is installed.
void check_family(int choice, int control_type) {
  std::string rev = std::string("\\ZEM\\SYSTEM\\") + families[control_type].code_name + "\\FIRMWARE.REV";
  if (dos::is_regular_file(rev.c_str())) enable_list_item(&family_list, choice);
  else disable_list_item(&family_list, choice);
}
}  // namespace

menu_record project_menu = {" F2-Project ", 262, 20, ENABLED, 4, project_groups};
list_record family_list = {8, 28, 300, 6, family_items};

void check_family_quob() { check_family(0, 1); }
void check_family_vello() { check_family(1, 0); }
void check_family_kelvor() { check_family(2, 2); }
void check_family_zem760() { check_family(3, 3); }
