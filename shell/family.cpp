// The control-family table: applications, their tools and their file masks.
// The F1 file handlers of each application come with the file menu; until
// then the F1 items keep no action.
#include "family.h"

#include <cstring>
#include <string>

#include "shell.h"
#include "status.h"
#include "zem/dos.h"

namespace {

// ---- masks (first four F1 items / Print and Type) ----------------------------------------
const char* const qpr_masks[] = {"*.QPR", ""};
// Each mask list ends in an empty string, which is where masks_match in the shell stops. A list
// without that end would be read past its last element.
const char* const qpr_doc_masks[] = {"*.DOC", ""};
const char* const rlx0_masks[] = {"*.RLX", "*.MSG", "*.CON", ""};
// The Print and Type lists can be wider than the list for the first four items: a directory
// holding just a *.MAP file enables Type here but leaves Copy, Rename and Delete disabled.
const char* const rlx0_doc_masks[] = {"*.DOC", "*.CON", "*.RPT", "*.MSG", "*.MRP", "*.MAP", ""};
const char* const rlx4_masks[] = {"*.RLX", "*.CON", ""};
const char* const rlx4_doc_masks[] = {"*.DOC", "*.CON", "*.MAP", "*.RPT", ""};
const char* const io_masks[] = {"*.RNG", ""};
const char* const io_doc_masks[] = {"*.DOC", ""};
const char* const ppg_masks[] = {"*.PPG", ""};
const char* const kpx_masks[] = {"*.VOR", "*.VN", ""};
const char* const kpx_doc_masks[] = {"*.VOR", "*.VN", "*.LIS", "*.ERR", ""};
const char* const kpx3_masks[] = {"*.VOR", "*.VN", "*.SD", ""};
const char* const kpx3_doc_masks[] = {"*.VOR", "*.VN", "*.LIS", "*.ERR", "*.SD", "*.DFE", ""};

// Fills the six slots in file_entry order: Copy, Rename, Delete and Copy from proj share the first
// list, Print and Type the last. MASKS(qpr_masks, qpr_doc_masks) therefore puts "*.DOC" at
// PRINT_FILE (4) and TYPE_FILE (5). A new file_entry value needs a new slot here and in NO_MASKS.
#define MASKS(first, last) {first, first, first, first, last, last}
// For applications with has_files 0. The shell disables their file items before it looks at a
// mask, and masks_match takes a null list as no match.
#define NO_MASKS {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}
// The index is handed to launch_menu_program, which uses it twice: for the item text in group 0
// and for the program in the application's tools array. An item's index must therefore equal its
// own position and that of its program_entry.
#define TOOL(text, key, help, index) {text, key, help, ENABLED, launch_menu_program, index}
// One group per F4 menu is a rule, not just a habit: launch_menu_program and update_utility_menu
// address group 0 alone, so items in a second group would be neither enabled nor named correctly.
#define F4(help, groups) {" F4-Utility ", 264, help, ENABLED, 1, groups}
// Needs a real array, since a pointer would give a wrong size, and the cast keeps the low eight
// bits: 256 elements would count as 0.
#define COUNT(a) uint8_t(sizeof(a) / sizeof(a[0]))

// ---- type 0 -----------------------------------------------------------------------------------
menu_item qpr0_tools[] = {TOOL(" Edit     (E) ", 'E', 211, 0), TOOL(" Document (D) ", 'D', 212, 1)};
// Seven items matched by position with rlx0_programs. Choosing Compile passes 2, which picks
// VLRLXCOM.EXE; inserting an item means renumbering those after it and moving the programs in
// step.
menu_item rlx0_tools[] = {
    TOOL(" Ladder editor     (L) ", 'L', 221, 0), TOOL(" Message editor    (G) ", 'G', 227, 1),
    TOOL(" Compile           (C) ", 'C', 222, 2), TOOL(" Document          (D) ", 'D', 223, 3),
    TOOL(" Edit build config (E) ", 'E', 224, 4), TOOL(" Build             (B) ", 'B', 225, 5),
    TOOL(" Monitor           (M) ", 'M', 226, 6)};
menu_item io0_tools[] = {TOOL(" Edit     (E) ", 'E', 231, 0), TOOL(" Document (D) ", 'D', 232, 1)};
menu_item pp0_tools[] = {TOOL(" Edit Part Program (E) ", 'E', 261, 0)};
menu_item upl0_tools[] = {TOOL(" Get QPR params     (A) ", 'A', 241, 0), TOOL(" Get RLX and I/O    (P) ", 'P', 242, 1),
                          TOOL(" Get Part Program   (R) ", 'R', 243, 2)};
menu_item dnl0_tools[] = {TOOL(" Send QPR params   (A) ", 'A', 251, 0), TOOL(" Send RLX and I/O  (P) ", 'P', 252, 1),
                          TOOL(" Send Part Program (R) ", 'R', 253, 2)};
menu_group qpr0_g[] = {{0, 0, COUNT(qpr0_tools), qpr0_tools}};
menu_group rlx0_g[] = {{0, 0, COUNT(rlx0_tools), rlx0_tools}};
menu_group io0_g[] = {{0, 0, COUNT(io0_tools), io0_tools}};
menu_group pp0_g[] = {{0, 0, COUNT(pp0_tools), pp0_tools}};
menu_group upl0_g[] = {{0, 0, COUNT(upl0_tools), upl0_tools}};
menu_group dnl0_g[] = {{0, 0, COUNT(dnl0_tools), dnl0_tools}};
menu_record qpr0_menu = F4(210, qpr0_g), rlx0_menu = F4(220, rlx0_g), io0_menu = F4(230, io0_g),
            pp0_menu = F4(260, pp0_g), upl0_menu = F4(240, upl0_g), dnl0_menu = F4(250, dnl0_g);
const program_entry qpr_programs[] = {{"GRQPREDT.EXE", nullptr}, {"GRQPRDOC.EXE", "*.QPR"}};
// A null mask leaves the tool depending on its program file alone. With a mask, a matching file
// must also be in the current directory: Build (index 5) is enabled when VLRLXBLD.EXE is installed
// and a *.CON file is present.
const program_entry rlx0_programs[] = {{"GRRLXEDT.EXE", nullptr}, {"GRRLXMED.EXE", nullptr},
                                       {"VLRLXCOM.EXE", "*.RLX"}, {"GRRLXDOC.EXE", "*.RLX"},
                                       {"GRRLXTXT.EXE", nullptr}, {"VLRLXBLD.EXE", "*.CON"},
                                       {"GRRLXMON.EXE", "*.NCD"}};
const program_entry io_programs[] = {{"GRIOEDT.EXE", nullptr}, {"GRIODOC.EXE", "*.RNG"}};
const program_entry pp0_programs[] = {{"VLPPGTXT.EXE", nullptr}};
const program_entry upl0_programs[] = {{"VLUPLQPR.EXE", nullptr}, {"VLUPLRLX.EXE", nullptr}, {"VLUPLPPG.EXE", nullptr}};
const program_entry dnl0_programs[] = {{"VLDNLQPR.EXE", nullptr}, {"VLDNLRLX.EXE", nullptr}, {"VLDNLPPG.EXE", nullptr}};
// The position here is the application index, shared with type0_items and type0_dirs, so the three
// tables must be reordered together. The tool count is written by hand and bounds both the
// enabling loop and the launch check; it must match the menu and the program table, as 7 does for
// rlx0.
const application_record type0_apps[] = {
    {&qpr0_menu, 1, MASKS(qpr_masks, qpr_doc_masks), 2, qpr_programs},
    {&rlx0_menu, 1, MASKS(rlx0_masks, rlx0_doc_masks), 7, rlx0_programs},
    {&io0_menu, 1, MASKS(io_masks, io_doc_masks), 2, io_programs},
    {&pp0_menu, 1, MASKS(ppg_masks, ppg_masks), 1, pp0_programs},
    {&upl0_menu, 0, NO_MASKS, 3, upl0_programs},
    {&dnl0_menu, 0, NO_MASKS, 3, dnl0_programs}};
// The last field is the application index given to activate_application. The text before the "("
// also becomes the application name on the status line, so rewording an item changes that name
// too.
menu_item type0_items[] = {
    {" QPR             (A) ", 'A', 201, ENABLED, activate_application, 0},
    {" RLX             (P) ", 'P', 202, ENABLED, activate_application, 1},
    {" I/O Assignments (I) ", 'I', 203, ENABLED, activate_application, 2},
    {" Part Program    (R) ", 'R', 206, ENABLED, activate_application, 3},
    {" Upload          (U) ", 'U', 204, ENABLED, activate_application, 4},
    {" Download        (D) ", 'D', 205, ENABLED, activate_application, 5}};
menu_group type0_g[] = {{0, 0, COUNT(type0_items), type0_items}};
menu_record type0_menu = {" F3-Application ", 263, 200, ENABLED, 1, type0_g};
// One entry for each application, read by the same index. A "." leaves the current directory at
// the project itself, as for Upload and Download.
const char* const type0_dirs[] = {"QPR", "RLX", "IO", "PP", ".", "."};
// The first number counts the leading entries of type0_dirs that are real directories, so those
// must come before the "." entries. The second, 6, is the limit activate_application checks an
// index against.
const family_descriptor type0 = {4, type0_dirs, 6, &type0_menu, type0_apps};

// ---- types 1 and 2 --------------------------------------------------------------------------------
menu_item qpr1_tools[] = {TOOL(" Edit     (E) ", 'E', 411, 0), TOOL(" Document (D) ", 'D', 412, 1)};
menu_item kpx1_tools[] = {
    TOOL(" KPX Syntax Edit    (M) ", 'M', 421, 0), TOOL(" Text Edit          (T) ", 'T', 423, 1),
    TOOL(" Compile            (C) ", 'C', 422, 2), TOOL(" File Managment     (F) ", 'F', 405, 3)};
menu_item upl1_tools[] = {TOOL(" Get QPR params (A) ", 'A', 431, 0), TOOL(" Get KPX progs  (M) ", 'M', 432, 1)};
menu_item dnl1_tools[] = {TOOL(" Send QPR params (A) ", 'A', 441, 0), TOOL(" Send KPX progs  (M) ", 'M', 442, 1)};
menu_group qpr1_g[] = {{0, 0, COUNT(qpr1_tools), qpr1_tools}};
menu_group kpx1_g[] = {{0, 0, COUNT(kpx1_tools), kpx1_tools}};
menu_group upl1_g[] = {{0, 0, COUNT(upl1_tools), upl1_tools}};
menu_group dnl1_g[] = {{0, 0, COUNT(dnl1_tools), dnl1_tools}};
menu_record qpr1_menu = F4(410, qpr1_g), kpx1_menu = F4(420, kpx1_g), upl1_menu = F4(430, upl1_g),
            dnl1_menu = F4(440, dnl1_g);
// Compile is the one tool here that needs a file, a *.VOR, in the application directory; the other
// three depend on their program alone.
const program_entry kpx1_programs[] = {{"GRVOREDT.EXE", nullptr}, {"GRVORTXT.EXE", nullptr},
                                       {"GRVORCRD.EXE", "*.VOR"}, {"GRVORMGT.EXE", nullptr}};
// This table and dnl_programs serve types 1 and 3 alike. A change to a program or its position
// affects both, and the Upload and Download menus of both types must follow.
const program_entry upl_programs[] = {{"GRUPLQPR.EXE", nullptr}, {"GRUPLVOR.EXE", nullptr}};
const program_entry dnl_programs[] = {{"GRDNLQPR.EXE", nullptr}, {"GRDNLVOR.EXE", nullptr}};
const application_record type1_apps[] = {
    {&qpr1_menu, 1, MASKS(qpr_masks, qpr_doc_masks), 2, qpr_programs},
    {&kpx1_menu, 1, MASKS(kpx_masks, kpx_doc_masks), 4, kpx1_programs},
    {&upl1_menu, 0, NO_MASKS, 2, upl_programs},
    {&dnl1_menu, 0, NO_MASKS, 2, dnl_programs}};
menu_item type1_items[] = {
    {" QPR      (A) ", 'A', 401, ENABLED, activate_application, 0},
    {" KPX      (M) ", 'M', 402, ENABLED, activate_application, 1},
    {" Upload   (U) ", 'U', 403, ENABLED, activate_application, 2},
    {" Download (D) ", 'D', 404, ENABLED, activate_application, 3}};
menu_group type1_g[] = {{0, 0, COUNT(type1_items), type1_items}};
menu_record type1_menu = {" F3-Application ", 263, 400, ENABLED, 1, type1_g};
// Shared by type1 and type3, whose applications stand in the same order.
const char* const kpx_dirs[] = {"QPR", "VORNE", ".", "."};
const family_descriptor type1 = {2, kpx_dirs, 4, &type1_menu, type1_apps};

// ---- type 3 ------------------------------------------------------------------------------------
menu_item qpr3_tools[] = {TOOL(" Edit     (E) ", 'E', 611, 0), TOOL(" Document (D) ", 'D', 612, 1)};
// Data Management takes index 3 here, which moves the file management tool to 4, while in
// kpx1_tools it is 3. That shift is why this type has its own program table instead of using
// kpx1_programs.
menu_item kpx3_tools[] = {
    TOOL(" KPX Syntax Edit    (M) ", 'M', 621, 0), TOOL(" Text Edit          (T) ", 'T', 623, 1),
    TOOL(" Compile            (C) ", 'C', 622, 2), TOOL(" Data Management    (D) ", 'D', 624, 3),
    TOOL(" ZEM-760 file mngt. (F) ", 'F', 605, 4)};
menu_item upl3_tools[] = {TOOL(" Get QPR params (A) ", 'A', 631, 0), TOOL(" Get KPX progs  (M) ", 'M', 632, 1)};
menu_item dnl3_tools[] = {TOOL(" Send QPR params (A) ", 'A', 641, 0), TOOL(" Send KPX progs  (M) ", 'M', 642, 1)};
menu_group qpr3_g[] = {{0, 0, COUNT(qpr3_tools), qpr3_tools}};
menu_group kpx3_g[] = {{0, 0, COUNT(kpx3_tools), kpx3_tools}};
menu_group upl3_g[] = {{0, 0, COUNT(upl3_tools), upl3_tools}};
menu_group dnl3_g[] = {{0, 0, COUNT(dnl3_tools), dnl3_tools}};
menu_record qpr3_menu = F4(610, qpr3_g), kpx3_menu = F4(620, kpx3_g), upl3_menu = F4(630, upl3_g),
            dnl3_menu = F4(640, dnl3_g);
// GRVORSDM.EXE is offered once a *.QOB file exists in the directory. The entries follow the
// indexes of kpx3_tools, with GRVORMGT.EXE last at 4.
const program_entry kpx3_programs[] = {{"GRVOREDT.EXE", nullptr}, {"GRVORTXT.EXE", nullptr},
                                       {"GRVORCRD.EXE", "*.VOR"}, {"GRVORSDM.EXE", "*.QOB"},
                                       {"GRVORMGT.EXE", nullptr}};
const application_record type3_apps[] = {
    {&qpr3_menu, 1, MASKS(qpr_masks, qpr_doc_masks), 2, qpr_programs},
    {&kpx3_menu, 1, MASKS(kpx3_masks, kpx3_doc_masks), 5, kpx3_programs},
    {&upl3_menu, 0, NO_MASKS, 2, upl_programs},
    {&dnl3_menu, 0, NO_MASKS, 2, dnl_programs}};
menu_item type3_items[] = {
    {" QPR      (A) ", 'A', 601, ENABLED, activate_application, 0},
    {" KPX      (M) ", 'M', 602, ENABLED, activate_application, 1},
    {" Upload   (U) ", 'U', 603, ENABLED, activate_application, 2},
    {" Download (D) ", 'D', 604, ENABLED, activate_application, 3}};
menu_group type3_g[] = {{0, 0, COUNT(type3_items), type3_items}};
menu_record type3_menu = {" F3-Application ", 263, 600, ENABLED, 1, type3_g};
const family_descriptor type3 = {2, kpx_dirs, 4, &type3_menu, type3_apps};

// ---- type 4 ------------------------------------------------------------------------------------
menu_item rlx4_tools[] = {
    TOOL(" Ladder editor     (L) ", 'L', 521, 0), TOOL(" Document          (D) ", 'D', 523, 1),
    TOOL(" Edit build config (E) ", 'E', 524, 2), TOOL(" Build             (B) ", 'B', 525, 3)};
menu_item io4_tools[] = {TOOL(" Edit     (E) ", 'E', 531, 0), TOOL(" Document (D) ", 'D', 532, 1)};
menu_item upl4_tools[] = {TOOL(" Get RLX and I/O    (P) ", 'P', 542, 0)};
menu_item dnl4_tools[] = {TOOL(" Send RLX and I/O (P) ", 'P', 552, 0)};
menu_group rlx4_g[] = {{0, 0, COUNT(rlx4_tools), rlx4_tools}};
menu_group io4_g[] = {{0, 0, COUNT(io4_tools), io4_tools}};
menu_group upl4_g[] = {{0, 0, COUNT(upl4_tools), upl4_tools}};
menu_group dnl4_g[] = {{0, 0, COUNT(dnl4_tools), dnl4_tools}};
menu_record rlx4_menu = F4(520, rlx4_g), io4_menu = F4(530, io4_g), upl4_menu = F4(540, upl4_g),
            dnl4_menu = F4(550, dnl4_g);
// Shares three programs with rlx0_programs but at other positions: GRRLXDOC.EXE is 1 here and 3
// there. A tool index therefore means something only together with its application.
const program_entry rlx4_programs[] = {{"GRRLXEDT.EXE", nullptr}, {"GRRLXDOC.EXE", "*.RLX"},
                                       {"GRRLXTXT.EXE", nullptr}, {"QVRLXBLD.EXE", "*.CON"}};
const program_entry upl4_programs[] = {{"QVUPLRLX.EXE", nullptr}};
const program_entry dnl4_programs[] = {{"QVDNLRLX.EXE", nullptr}};
const application_record type4_apps[] = {
    {&rlx4_menu, 1, MASKS(rlx4_masks, rlx4_doc_masks), 4, rlx4_programs},
    {&io4_menu, 1, MASKS(io_masks, io_doc_masks), 2, io_programs},
    {&upl4_menu, 0, NO_MASKS, 1, upl4_programs},
    {&dnl4_menu, 0, NO_MASKS, 1, dnl4_programs}};
// RLX is application 0 here but 1 in type 0, so an application index stored in a project can be
// read only together with that project's control type.
menu_item type4_items[] = {
    {" RLX             (P) ", 'P', 502, ENABLED, activate_application, 0},
    {" I/O Assignments (I) ", 'I', 503, ENABLED, activate_application, 1},
    {" Upload          (U) ", 'U', 504, ENABLED, activate_application, 2},
    {" Download        (D) ", 'D', 505, ENABLED, activate_application, 3}};
menu_group type4_g[] = {{0, 0, COUNT(type4_items), type4_items}};
menu_record type4_menu = {" F3-Application ", 263, 500, ENABLED, 1, type4_g};
const char* const type4_dirs[] = {"RLX", "IO", ".", "."};
const family_descriptor type4 = {2, type4_dirs, 4, &type4_menu, type4_apps};

}  // namespace

// The position is the control type held in a project's configuration, and project.cpp passes the
// same numbers to check_family. Inserting or reordering rows would make existing numbers select
// another family. Rows 1 and 2 share one descriptor, so a change to type1 reaches both.
const control_family families[FAMILY_COUNT] = {
    {"VELLO", "Vello", "LX-40", &type0},
    {"QUOB", "Quob", "ZEM-740", &type1},
    {"KELVOR", "Kelvor", "ZEM-740-X", &type1},
    {"ZEM760", "ZEM760", "ZEM-760", &type3},
    {"QV70", "Qv70", "QV70", &type4},
};

// Types below 0 or from FAMILY_COUNT up give null; 4 is the last valid one. Callers test the
// result before reading the descriptor, which matters because the type comes from a stored project
// record.
const control_family* family_of(int control_type) {
  return control_type >= 0 && control_type < FAMILY_COUNT ? &families[control_type] : nullptr;
}

// Starts at index 1 to drop the leading blank and copies at most 17 characters, so name needs room
// for 18 bytes. " ZEM-760 file mngt. (F) " gives "ZEM-760 file mngt", losing its period to the
// limit. Blanks before a "(" are kept, and an empty text gives an empty name.
void item_name(const char* text, char* name) {
  size_t n = 0;
  size_t len = std::strlen(text);
  for (size_t i = 1; i < len && i <= 17 && text[i] != '('; ++i) name[n++] = text[i];
  name[n] = '\0';
}

// Checks first and changes nothing when it returns 1. After that it makes the application current
// in three places: the stored configuration, the F4 menu with the status line, and the current
// directory that later mask checks search.
int16_t activate_application(uint32_t index) {
  const control_family* f = family_of(grv.config.control_type);
  // The unsigned comparison also rejects a negative index that a caller has cast: -1 arrives as
  // 4294967295.
  if (!f || index >= uint32_t(f->descriptor->app_count)) return 1;
  const family_descriptor* d = f->descriptor;
  grv.config.application = int16_t(index);
  // Slot 3 is the F4 menu; the new record replaces that of the application open before.
  define_menu(3, d->apps[index].utility_menu);
  char name[19];
  // Reads the F3 item by application index, so the F3 menu must keep its items in one group and in
  // the order of apps.
  item_name(d->application_menu->groups[0].items[index].text, name);
  set_application_status(name, 1);
  display_status_line();
  // The path is walked from \ZEM\USER because the project and application names are relative.
  // Starting anywhere else, such as the directory of the previous application, would resolve them
  // wrongly.
  dos::chdir("\\ZEM\\USER");
  dos::chdir(project_array);
  dos::chdir(d->dirs[index]);
  return 0;
}
