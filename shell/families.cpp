/*
 * Holds the tables that describe the control families, and the functions that look things up in
 * them and switch the shell to an application. The control type indexes families, whose descriptor
 * leads to folders, an F3 menu and application records; an application index selects the same row
 * in all three. activate_application moves to the folder, installs the F4 menu and hooks the
 * handlers to the F1 items. A handler ends in run_handler, which uses a fixed file type or lets
 * the user pick one. The pick lists are shared and changed in place, so their type lines are set
 * again before each use.
 */
#include "families.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "shell.h"
#include "status.h"
#include "zem/dos.h"



namespace {

// ---- file-type pick lists ------------------------------------------------------------------------
constexpr const char* rlx_blank = "                           ";
constexpr const char* rlx_cancel = "  Cancel            <ESC>  ";
constexpr const char* kpx_blank = "                       ";
constexpr const char* kpx_cancel = "  Cancel         <ESC> ";

// Headings and blank lines have no key and cannot be picked. LINE puts the file type in the last
// field, which run_handler gets back from select_list as arg.
#define TITLE(t) {t, -1, 0, NOT_SELECTABLE, nullptr, 0}
#define LINE(t, k, h, type) {t, k, h, ENABLED, nullptr, type}

// The types in the last column must stand in the same order as in types_a, here 1, 19, 0, because
// prepare_list switches lines by position. The other lists pair with their own types arrays in the
// same way.
menu_item list_a_items[] = {TITLE(rlx_blank), TITLE(" Select RLX File Type:     "), TITLE(rlx_blank),
                            LINE("  Build List          (L)  ", 'L', 351, 1),
                            LINE("  Message Definitions (G)  ", 'G', 355, 19),
                            LINE("  Source              (S)  ", 'S', 361, 0),
                            TITLE(rlx_blank), LINE(rlx_cancel, 27, 0, 27)};
menu_item list_b_items[] = {TITLE(rlx_blank), TITLE(" Select RLX File Type:     "), TITLE(rlx_blank),
                            LINE("  Build List          (L)  ", 'L', 351, 1),
                            LINE("  Build Map           (M)  ", 'M', 352, 4),
                            LINE("  Download Report     (D)  ", 'D', 354, 6),
                            LINE("  Message Definitions (G)  ", 'G', 355, 19),
                            LINE("  Message Errors      (E)  ", 'E', 356, 20),
                            LINE("  Source Document     (S)  ", 'S', 353, 5),
                            TITLE(rlx_blank), LINE(rlx_cancel, 27, 0, 27)};

#define KPX_TITLE TITLE(" Select KPX File Type: "), TITLE(kpx_blank)
#define KPX_END TITLE(kpx_blank), LINE(kpx_cancel, 27, 0, 27)
#define SOURCE(h) LINE("  Source          (S)  ", 'S', h, 9)
#define INCLUDE(h) LINE("  Include         (I)  ", 'I', h, 10)
#define LIST(h) LINE("  List            (L)  ", 'L', h, 11)
// Error and Executable both use the key E, so a list should hold only one of them: lists e and h
// have Error, d and g have Executable.
#define ERROR(h) LINE("  Error           (E)  ", 'E', h, 12)
#define EXECUTABLE(h) LINE("  Executable      (E)  ", 'E', h, 18)
#define STATIC_DATA LINE("  Static Data     (D)  ", 'D', 116, 22)
#define SDM_ERROR LINE("  SDM Error       (M)  ", 'M', 117, 23)

menu_item list_c_items[] = {KPX_TITLE, SOURCE(100), INCLUDE(101), KPX_END};
menu_item list_d_items[] = {KPX_TITLE, SOURCE(100), INCLUDE(101), EXECUTABLE(107), KPX_END};
menu_item list_e_items[] = {KPX_TITLE, SOURCE(100), INCLUDE(101), LIST(102), ERROR(103), KPX_END};
menu_item list_f_items[] = {KPX_TITLE, SOURCE(108), INCLUDE(109), STATIC_DATA, KPX_END};
menu_item list_g_items[] = {KPX_TITLE, SOURCE(108), INCLUDE(109), EXECUTABLE(115), STATIC_DATA, KPX_END};
menu_item list_h_items[] = {KPX_TITLE, SOURCE(108), INCLUDE(109), LIST(110), ERROR(111), STATIC_DATA, SDM_ERROR,
                            KPX_END};

// Works only on a real array, not on a pointer. KPX_TITLE and KPX_END stand for two lines each, so
// list_h_items counts 2 + 6 + 2 = 10. The result is a uint8_t, so a table may not exceed 255 rows.
#define COUNT(a) uint8_t(sizeof(a) / sizeof(a[0]))
list_record list_a = {4, 28, 360, COUNT(list_a_items), list_a_items};
list_record list_b = {4, 28, 350, COUNT(list_b_items), list_b_items};
list_record list_c = {4, 28, 105, COUNT(list_c_items), list_c_items};
list_record list_d = {4, 28, 106, COUNT(list_d_items), list_d_items};
list_record list_e = {4, 28, 104, COUNT(list_e_items), list_e_items};
list_record list_f = {4, 28, 113, COUNT(list_f_items), list_f_items};
list_record list_g = {4, 28, 114, COUNT(list_g_items), list_g_items};
list_record list_h = {4, 28, 112, COUNT(list_h_items), list_h_items};

// The end mark is -1 and not 0, since 0 is a real file type, here the RLX source.
constexpr int types_a[] = {1, 19, 0, -1};
constexpr int types_b[] = {1, 4, 6, 19, 20, 5, -1};
constexpr int types_c[] = {9, 10, -1};
constexpr int types_d[] = {9, 10, 18, -1};
constexpr int types_e[] = {9, 10, 11, 12, -1};
constexpr int types_f[] = {9, 10, 22, -1};
constexpr int types_g[] = {9, 10, 18, 22, -1};
constexpr int types_h[] = {9, 10, 11, 12, 22, 23, -1};

// ---- F1 handlers ------------------------------------------------------------------------------
// A handler works on one fixed file type, or on the type picked from a list.
struct handler_spec {
  file_op op;
  int fixed_type;        // -1 for a list handler
  list_record* list;
  const int* types;
};

// Six rows per group, in the order of the entries in activate_application: copy, rename, delete,
// copy from project, print, type. The enum QPR_H to KPX3_H repeats the starting rows, so a row put
// in between would shift the handlers after it; add whole groups at the end. For KPX, delete also
// offers Executable, which copy and rename do not.
constexpr handler_spec handler_specs[] = {
    // QPR
    {COPY_FILE, 3, nullptr, nullptr}, {RENAME_FILE, 3, nullptr, nullptr}, {DELETE_FILE, 3, nullptr, nullptr},
    {COPY_FROM_PROJ, 3, nullptr, nullptr}, {PRINT_FILE, 7, nullptr, nullptr}, {TYPE_FILE, 7, nullptr, nullptr},
    // RLX (types 0 and 4)
    {COPY_FILE, -1, &list_a, types_a}, {RENAME_FILE, -1, &list_a, types_a}, {DELETE_FILE, -1, &list_a, types_a},
    {COPY_FROM_PROJ, -1, &list_a, types_a}, {PRINT_FILE, -1, &list_b, types_b}, {TYPE_FILE, -1, &list_b, types_b},
    // I/O
    {COPY_FILE, 2, nullptr, nullptr}, {RENAME_FILE, 2, nullptr, nullptr}, {DELETE_FILE, 2, nullptr, nullptr},
    {COPY_FROM_PROJ, 2, nullptr, nullptr}, {PRINT_FILE, 8, nullptr, nullptr}, {TYPE_FILE, 8, nullptr, nullptr},
    // Part program
    {COPY_FILE, 21, nullptr, nullptr}, {RENAME_FILE, 21, nullptr, nullptr}, {DELETE_FILE, 21, nullptr, nullptr},
    {COPY_FROM_PROJ, 21, nullptr, nullptr}, {PRINT_FILE, 21, nullptr, nullptr}, {TYPE_FILE, 21, nullptr, nullptr},
    // KPX of types 1 and 2
    {COPY_FILE, -1, &list_c, types_c}, {RENAME_FILE, -1, &list_c, types_c}, {DELETE_FILE, -1, &list_d, types_d},
    {COPY_FROM_PROJ, -1, &list_c, types_c}, {PRINT_FILE, -1, &list_e, types_e}, {TYPE_FILE, -1, &list_e, types_e},
    // KPX of type 3
    {COPY_FILE, -1, &list_f, types_f}, {RENAME_FILE, -1, &list_f, types_f}, {DELETE_FILE, -1, &list_g, types_g},
    {COPY_FROM_PROJ, -1, &list_f, types_f}, {PRINT_FILE, -1, &list_h, types_h}, {TYPE_FILE, -1, &list_h, types_h},
};
constexpr int HANDLER_COUNT = sizeof(handler_specs) / sizeof(handler_specs[0]);

void run_file_op(file_op op, int type) {
  switch (op) {
    case COPY_FILE: fcopy(type, "", ""); break;
    case RENAME_FILE: frename(type, ""); break;
    case DELETE_FILE: fdelete(type, ""); break;
    case COPY_FROM_PROJ: fcopyp(type, ""); break;
    case PRINT_FILE: fprint(type, ""); break;
    case TYPE_FILE: fdisplay(type, ""); break;
    default: break;
  }
}

// Returns 0 in each case, also when the user cancels. Print for RLX, for example, shows list_b;
// picking Build Map there gives arg 4, and fprint is called with type 4.
int16_t run_handler(const handler_spec& h) {
  if (h.fixed_type >= 0) {
    run_file_op(h.op, h.fixed_type);
    return 0;
  }
  // The other project may have files of a type that is missing here, so copying from a project
  // offers each type in the list. The other operations offer only types that have files.
  if (h.op == COPY_FROM_PROJ)
    enable_all_file_types(h.list, h.types);
  else
    enable_existing_file_types(h.list, h.types);
  uint8_t choice = 0;
  int value = 0, arg = 0;
  // A negative result means that nothing was chosen, and 27 is the last field of the Cancel line.
  // No file type in the lists is 27, so the two cannot be confused.
  if (select_list(h.list, &choice, &value, &arg) < 0 || arg == 27) return 0;
  run_file_op(h.op, arg);
  return 0;
}

// A menu action receives only a uint32_t, which is ignored here; the row of handler_specs is fixed
// at compile time instead. Each row thus has a function of its own that can stand in a table.
template <int N>
int16_t handler(uint32_t) {
  return run_handler(handler_specs[N]);
}

// Expands to handler<0>, handler<1> and so on, so handlers[n] runs handler_specs[n]: handlers[25]
// is Rename for KPX of types 1 and 2.
template <int... N>
constexpr auto make_handlers(std::integer_sequence<int, N...>) {
  return std::array<item_action, sizeof...(N)>{handler<N>...};
}
constexpr auto handlers = make_handlers(std::make_integer_sequence<int, HANDLER_COUNT>{});

// The six entries of an application from the handler group at `first`.
constexpr const char* qpr_masks_a[] = {"*.QPR", ""};
constexpr const char* qpr_masks_b[] = {"*.DOC", ""};
constexpr const char* rlx0_masks_a[] = {"*.RLX", "*.MSG", "*.CON", ""};
constexpr const char* rlx0_masks_b[] = {"*.DOC", "*.CON", "*.RPT", "*.MSG", "*.MRP", "*.MAP", ""};
constexpr const char* rlx4_masks_a[] = {"*.RLX", "*.CON", ""};
constexpr const char* rlx4_masks_b[] = {"*.DOC", "*.CON", "*.MAP", "*.RPT", ""};
constexpr const char* io_masks_a[] = {"*.RNG", ""};
constexpr const char* io_masks_b[] = {"*.DOC", ""};
constexpr const char* pp_masks[] = {"*.PPG", ""};
constexpr const char* kpx12_masks_a[] = {"*.VOR", "*.VN", ""};
constexpr const char* kpx12_masks_b[] = {"*.VOR", "*.VN", "*.LIS", "*.ERR", ""};
constexpr const char* kpx3_masks_a[] = {"*.VOR", "*.VN", "*.SD", ""};
constexpr const char* kpx3_masks_b[] = {"*.VOR", "*.VN", "*.LIS", "*.ERR", "*.SD", "*.DFE", ""};

// Fills two fields of an application_record, six masks and six handlers, both in the order of the
// F1 operations. The first four operations take the masks ma, Print and Type take mb. With IO_H
// this picks handlers[12] to handlers[17].
#define FILES(first, ma, mb)                                                                           \
  {ma, ma, ma, ma, mb, mb}, {handlers[first], handlers[first + 1], handlers[first + 2], handlers[first + 3], \
                             handlers[first + 4], handlers[first + 5]}
#define NO_FILES {}, {}
// Each value is six times the group's place in handler_specs; the last group takes rows 30 to 35,
// the end of that table.
enum { QPR_H = 0, RLX_H = 6, IO_H = 12, PP_H = 18, KPX12_H = 24, KPX3_H = 30 };

// ---- F4 menus ------------------------------------------------------------------------------------
#define TOOL(t, k, h, i) {t, k, h, ENABLED, launch_menu_program, i}
#define UTILITY(name, help, items) \
  menu_group name##_group[] = {{0, 0, COUNT(items), items}}; \
  menu_record name = {" F4-Utility ", key::F4, help, ENABLED, 1, name##_group}

// The QPR texts are the same for each family that has them; the arrays are separate because their
// third fields differ, 211, 411 and 611 for Edit. One qpr_programs table serves them all.
menu_item qpr0_tools[] = {TOOL(" Edit     (E) ", 'E', 211, 0), TOOL(" Document (D) ", 'D', 212, 1)};
menu_item qpr1_tools[] = {TOOL(" Edit     (E) ", 'E', 411, 0), TOOL(" Document (D) ", 'D', 412, 1)};
menu_item qpr3_tools[] = {TOOL(" Edit     (E) ", 'E', 611, 0), TOOL(" Document (D) ", 'D', 612, 1)};
// The last numbers, 0 to 6, run in step with the seven rows of rlx0_programs: Compile has 2, and
// row 2 is VLRLXCOM.EXE. Keep both tables in the same order when a tool is added.
menu_item rlx0_tools[] = {TOOL(" Ladder editor     (L) ", 'L', 221, 0), TOOL(" Message editor    (G) ", 'G', 227, 1),
                          TOOL(" Compile           (C) ", 'C', 222, 2), TOOL(" Document          (D) ", 'D', 223, 3),
                          TOOL(" Edit build config (E) ", 'E', 224, 4), TOOL(" Build             (B) ", 'B', 225, 5),
                          TOOL(" Monitor           (M) ", 'M', 226, 6)};
menu_item io0_tools[] = {TOOL(" Edit     (E) ", 'E', 231, 0), TOOL(" Document (D) ", 'D', 232, 1)};
menu_item io4_tools[] = {TOOL(" Edit     (E) ", 'E', 531, 0), TOOL(" Document (D) ", 'D', 532, 1)};
menu_item pp0_tools[] = {TOOL(" Edit Part Program (E) ", 'E', 261, 0)};
menu_item upl0_tools[] = {TOOL(" Get QPR params     (A) ", 'A', 241, 0), TOOL(" Get RLX and I/O    (P) ", 'P', 242, 1),
                          TOOL(" Get Part Program   (R) ", 'R', 243, 2)};
menu_item dnl0_tools[] = {TOOL(" Send QPR params   (A) ", 'A', 251, 0), TOOL(" Send RLX and I/O  (P) ", 'P', 252, 1),
                          TOOL(" Send Part Program (R) ", 'R', 253, 2)};
menu_item kpx1_tools[] = {TOOL(" KPX Syntax Edit    (M) ", 'M', 421, 0), TOOL(" Text Edit          (T) ", 'T', 423, 1),
                          TOOL(" Compile            (C) ", 'C', 422, 2), TOOL(" File Managment     (F) ", 'F', 405, 3)};
// Data Management sits at 3 and pushes file management to 4, while kpx1_tools has that at 3, so
// kpx3_programs has to be a table of its own.
menu_item kpx3_tools[] = {TOOL(" KPX Syntax Edit    (M) ", 'M', 621, 0), TOOL(" Text Edit          (T) ", 'T', 623, 1),
                          TOOL(" Compile            (C) ", 'C', 622, 2), TOOL(" Data Management    (D) ", 'D', 624, 3),
                          TOOL(" ZEM-760 file mngt. (F) ", 'F', 605, 4)};
menu_item upl1_tools[] = {TOOL(" Get QPR params (A) ", 'A', 431, 0), TOOL(" Get KPX progs  (M) ", 'M', 432, 1)};
menu_item upl3_tools[] = {TOOL(" Get QPR params (A) ", 'A', 631, 0), TOOL(" Get KPX progs  (M) ", 'M', 632, 1)};
menu_item dnl1_tools[] = {TOOL(" Send QPR params (A) ", 'A', 441, 0), TOOL(" Send KPX progs  (M) ", 'M', 442, 1)};
menu_item dnl3_tools[] = {TOOL(" Send QPR params (A) ", 'A', 641, 0), TOOL(" Send KPX progs  (M) ", 'M', 642, 1)};
menu_item rlx4_tools[] = {TOOL(" Ladder editor     (L) ", 'L', 521, 0), TOOL(" Document          (D) ", 'D', 523, 1),
                          TOOL(" Edit build config (E) ", 'E', 524, 2), TOOL(" Build             (B) ", 'B', 525, 3)};
menu_item upl4_tools[] = {TOOL(" Get RLX and I/O    (P) ", 'P', 542, 0)};
menu_item dnl4_tools[] = {TOOL(" Send RLX and I/O (P) ", 'P', 552, 0)};

UTILITY(qpr0_menu, 210, qpr0_tools);
UTILITY(qpr1_menu, 410, qpr1_tools);
UTILITY(qpr3_menu, 610, qpr3_tools);
UTILITY(rlx0_menu, 220, rlx0_tools);
UTILITY(io0_menu, 230, io0_tools);
UTILITY(io4_menu, 530, io4_tools);
UTILITY(pp0_menu, 260, pp0_tools);
UTILITY(upl0_menu, 240, upl0_tools);
UTILITY(dnl0_menu, 250, dnl0_tools);
UTILITY(kpx1_menu, 420, kpx1_tools);
UTILITY(kpx3_menu, 620, kpx3_tools);
UTILITY(upl1_menu, 430, upl1_tools);
UTILITY(upl3_menu, 630, upl3_tools);
UTILITY(dnl1_menu, 440, dnl1_tools);
UTILITY(dnl3_menu, 640, dnl3_tools);
UTILITY(rlx4_menu, 520, rlx4_tools);
UTILITY(upl4_menu, 540, upl4_tools);
UTILITY(dnl4_menu, 550, dnl4_tools);

constexpr program_entry qpr_programs[] = {{"GRQPREDT.EXE", nullptr}, {"GRQPRDOC.EXE", "*.QPR"}};
constexpr program_entry rlx0_programs[] = {{"GRRLXEDT.EXE", nullptr}, {"GRRLXMED.EXE", nullptr},
                                           {"VLRLXCOM.EXE", "*.RLX"}, {"GRRLXDOC.EXE", "*.RLX"},
                                           {"GRRLXTXT.EXE", nullptr}, {"VLRLXBLD.EXE", "*.CON"},
                                           {"GRRLXMON.EXE", "*.NCD"}};
constexpr program_entry io_programs[] = {{"GRIOEDT.EXE", nullptr}, {"GRIODOC.EXE", "*.RNG"}};
constexpr program_entry pp0_programs[] = {{"VLPPGTXT.EXE", nullptr}};
constexpr program_entry upl0_programs[] = {{"VLUPLQPR.EXE", nullptr}, {"VLUPLRLX.EXE", nullptr},
                                           {"VLUPLPPG.EXE", nullptr}};
constexpr program_entry dnl0_programs[] = {{"VLDNLQPR.EXE", nullptr}, {"VLDNLRLX.EXE", nullptr},
                                           {"VLDNLPPG.EXE", nullptr}};
constexpr program_entry kpx1_programs[] = {{"GRVOREDT.EXE", nullptr}, {"GRVORTXT.EXE", nullptr},
                                           {"GRVORCRD.EXE", "*.VOR"}, {"GRVORMGT.EXE", nullptr}};
constexpr program_entry kpx3_programs[] = {{"GRVOREDT.EXE", nullptr}, {"GRVORTXT.EXE", nullptr},
                                           {"GRVORCRD.EXE", "*.VOR"}, {"GRVORSDM.EXE", "*.QOB"},
                                           {"GRVORMGT.EXE", nullptr}};
constexpr program_entry upl_programs[] = {{"GRUPLQPR.EXE", nullptr}, {"GRUPLVOR.EXE", nullptr}};
constexpr program_entry dnl_programs[] = {{"GRDNLQPR.EXE", nullptr}, {"GRDNLVOR.EXE", nullptr}};
constexpr program_entry rlx4_programs[] = {{"GRRLXEDT.EXE", nullptr}, {"GRRLXDOC.EXE", "*.RLX"},
                                           {"GRRLXTXT.EXE", nullptr}, {"QVRLXBLD.EXE", "*.CON"}};
constexpr program_entry upl4_programs[] = {{"QVUPLRLX.EXE", nullptr}};
constexpr program_entry dnl4_programs[] = {{"QVDNLRLX.EXE", nullptr}};

#define TOOLS(p) COUNT(p), p

// A row's place is the application index and must agree with apps0_items and dirs0: index 3 is
// Part Program in the menu, the folder PP and the tools of pp0_menu.
const application_record apps0[] = {
    {&qpr0_menu, 1, FILES(QPR_H, qpr_masks_a, qpr_masks_b), TOOLS(qpr_programs)},
    {&rlx0_menu, 1, FILES(RLX_H, rlx0_masks_a, rlx0_masks_b), TOOLS(rlx0_programs)},
    {&io0_menu, 1, FILES(IO_H, io_masks_a, io_masks_b), TOOLS(io_programs)},
    {&pp0_menu, 1, FILES(PP_H, pp_masks, pp_masks), TOOLS(pp0_programs)},
    {&upl0_menu, 0, NO_FILES, TOOLS(upl0_programs)},
    {&dnl0_menu, 0, NO_FILES, TOOLS(dnl0_programs)},
};
const application_record apps12[] = {
    {&qpr1_menu, 1, FILES(QPR_H, qpr_masks_a, qpr_masks_b), TOOLS(qpr_programs)},
    {&kpx1_menu, 1, FILES(KPX12_H, kpx12_masks_a, kpx12_masks_b), TOOLS(kpx1_programs)},
    {&upl1_menu, 0, NO_FILES, TOOLS(upl_programs)},
    {&dnl1_menu, 0, NO_FILES, TOOLS(dnl_programs)},
};
const application_record apps3[] = {
    {&qpr3_menu, 1, FILES(QPR_H, qpr_masks_a, qpr_masks_b), TOOLS(qpr_programs)},
    {&kpx3_menu, 1, FILES(KPX3_H, kpx3_masks_a, kpx3_masks_b), TOOLS(kpx3_programs)},
    {&upl3_menu, 0, NO_FILES, TOOLS(upl_programs)},
    {&dnl3_menu, 0, NO_FILES, TOOLS(dnl_programs)},
};
// There is no QPR row here, so index 0 means RLX, while in the other tables it means QPR. An
// application index makes sense only together with its control type.
const application_record apps4[] = {
    {&rlx4_menu, 1, FILES(RLX_H, rlx4_masks_a, rlx4_masks_b), TOOLS(rlx4_programs)},
    {&io4_menu, 1, FILES(IO_H, io_masks_a, io_masks_b), TOOLS(io_programs)},
    {&upl4_menu, 0, NO_FILES, TOOLS(upl4_programs)},
    {&dnl4_menu, 0, NO_FILES, TOOLS(dnl4_programs)},
};

// ---- F3 menus ------------------------------------------------------------------------------------
#define APP(t, k, h, i) {t, k, h, ENABLED, activate_application, i}
// The last number arrives in activate_application as index. The text is used there again:
// item_name takes the application's name for the status line from it, so a new wording shows in
// both places.
menu_item apps0_items[] = {APP(" QPR             (A) ", 'A', 201, 0), APP(" RLX             (P) ", 'P', 202, 1),
                           APP(" I/O Assignments (I) ", 'I', 203, 2), APP(" Part Program    (R) ", 'R', 206, 3),
                           APP(" Upload          (U) ", 'U', 204, 4), APP(" Download        (D) ", 'D', 205, 5)};
menu_item apps12_items[] = {APP(" QPR      (A) ", 'A', 401, 0), APP(" KPX      (M) ", 'M', 402, 1),
                            APP(" Upload   (U) ", 'U', 403, 2), APP(" Download (D) ", 'D', 404, 3)};
menu_item apps3_items[] = {APP(" QPR      (A) ", 'A', 601, 0), APP(" KPX      (M) ", 'M', 602, 1),
                           APP(" Upload   (U) ", 'U', 603, 2), APP(" Download (D) ", 'D', 604, 3)};
menu_item apps4_items[] = {APP(" RLX             (P) ", 'P', 502, 0), APP(" I/O Assignments (I) ", 'I', 503, 1),
                           APP(" Upload          (U) ", 'U', 504, 2), APP(" Download        (D) ", 'D', 505, 3)};
menu_group apps0_group[] = {{0, 0, COUNT(apps0_items), apps0_items}};
menu_group apps12_group[] = {{0, 0, COUNT(apps12_items), apps12_items}};
menu_group apps3_group[] = {{0, 0, COUNT(apps3_items), apps3_items}};
menu_group apps4_group[] = {{0, 0, COUNT(apps4_items), apps4_items}};
menu_record apps0_menu = {" F3-Application ", key::F3, 200, ENABLED, 1, apps0_group};
menu_record apps12_menu = {" F3-Application ", key::F3, 400, ENABLED, 1, apps12_group};
menu_record apps3_menu = {" F3-Application ", key::F3, 600, ENABLED, 1, apps3_group};
menu_record apps4_menu = {" F3-Application ", key::F3, 500, ENABLED, 1, apps4_group};

// The "." entries are for Upload and Download, which have no folder of their own: they run in the
// project's folder and nothing is created for them.
constexpr const char* dirs0[] = {"QPR", "RLX", "IO", "PP", ".", "."};
constexpr const char* dirs123[] = {"QPR", "VORNE", ".", "."};
constexpr const char* dirs4[] = {"RLX", "IO", ".", "."};

// The 6 is app_count, the only limit find_application checks an index against, so apps0, dirs0 and
// apps0_items must each have that many entries. The 4 matches the named folders at the front of
// dirs0.
const family_descriptor family0 = {4, dirs0, 6, &apps0_menu, apps0};
const family_descriptor family12 = {2, dirs123, 4, &apps12_menu, apps12};
const family_descriptor family3 = {2, dirs123, 4, &apps3_menu, apps3};
const family_descriptor family4 = {2, dirs4, 4, &apps4_menu, apps4};

}  // namespace

// Indexed by the control type, so moving a row changes what grv.config.control_type means. Quob
// and Kelvor share one descriptor. The last row is marked as not offered, yet find_family still
// returns it for type 4.
const control_family families[FAMILY_COUNT] = {
    {"VELLO", "Vello", "LX-40", true, &family0},
    {"QUOB", "Quob", "ZEM-740", true, &family12},
    {"KELVOR", "Kelvor", "ZEM-740-X", true, &family12},
    {"ZEM760", "ZEM760", "ZEM-760", true, &family3},
    {"QV70", "Qv70", "QV70", false, &family4},
};

namespace {

void set_list_line(list_record* list, int choice, bool on) {
  if (on)
    enable_list_item(list, choice);
  else
    disable_list_item(list, choice);
}

// Switches line n according to types[n] and stops at the -1. Here n counts the type lines, not the
// array slots: in list_a, n = 0 is Build List although three title lines come before it.
void prepare_list(list_record* list, const int* types, bool all) {
  // The lines after the types (the Cancel line) are left as they are.
  for (int n = 0; types[n] >= 0; ++n) {
    // The pattern and its closing zero must fit into these 16 bytes.
    char pattern[16];
    get_file_string(types[n], pattern);
    set_list_line(list, n, all || files_exist(pattern, 0));
  }
}

// Cuts blanks at the end only. A string of nothing but blanks becomes empty, which
// activate_application treats as having no project.
std::string trimmed(const char* s) {
  std::string t = s;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

}  // namespace

const control_family* find_family(int type) {
  if (type < 0 || type >= FAMILY_COUNT) return nullptr;
  return &families[type];
}

// Checks both numbers, so a result other than nullptr also proves that find_family succeeds for
// this type and that index lies within the family's tables. activate_application relies on this
// and does not test again.
const application_record* find_application(int type, int index) {
  const control_family* f = find_family(type);
  if (!f || index < 0 || index >= f->descriptor->app_count) return nullptr;
  return &f->descriptor->apps[index];
}

// The table's flag is tested first, so a family that is not offered there stays out even if its
// FIRMWARE.REV exists. The others need that file on the disk.
bool family_offered(int type) {
  const control_family* f = find_family(type);
  if (!f || !f->offered) return false;
  std::string rev = std::string("\\ZEM\\SYSTEM\\") + f->code_name + "\\FIRMWARE.REV";
  return dos::is_regular_file(rev.c_str());
}

void enable_existing_file_types(list_record* list, const int* types) { prepare_list(list, types, false); }
void enable_all_file_types(list_record* list, const int* types) { prepare_list(list, types, true); }

// Skips the leading blank, takes at most 17 characters and cuts at the parenthesis: " I/O
// Assignments (I) " becomes "I/O Assignments ", with the last blank kept. The caller's buffer
// needs room for 18 bytes.
void item_name(const char* text, char* name) {
  size_t len = std::strlen(text);
  std::string s = len > 1 ? std::string(text + 1, std::min<size_t>(17, len - 1)) : std::string();
  size_t paren = s.find('(');
  if (paren != std::string::npos) s.resize(paren);
  std::strcpy(name, s.c_str());
}

// Returns 0 on success, and 1 with the configuration and menus unchanged when the index is unknown
// or the folder cannot be reached. With control type 0, index 1 and a project LINE3 the shell ends
// up in \ZEM\USER\LINE3\RLX.
int16_t activate_application(uint32_t index) {
  const application_record* app = find_application(grv.config.control_type, int(index));
  if (!app) return 1;
  const family_descriptor* fam = find_family(grv.config.control_type)->descriptor;
  std::string project = trimmed(project_array);
  std::string dir = fam->dirs[index];
  // The move below takes several steps and can fail after some of them, so the starting folder is
  // kept for the way back. Only the application's folder is created when missing; a missing
  // project folder is an error.
  std::string before = dos::getcwd();
  // The application's folder is made again when it went missing; without it the
  // shell would run the tools in the wrong place, so it stays where it was.
  if (project.empty() || dos::chdir("\\ZEM\\USER") != 0 || dos::chdir(project.c_str()) != 0 ||
      (dir != "." && !dos::is_directory(dir.c_str()) && dos::mkdir(dir.c_str()) != 0) ||
      dos::chdir(dir.c_str()) != 0) {
    dos::chdir(before.c_str());
    display_error(&cant_write_file);
    return 1;
  }
  // Stored only after the move succeeded, so that the configured application and the current
  // folder agree.
  grv.config.application = int16_t(index);
  define_menu(3, app->utility_menu);
  char name[20];
  item_name(fam->application_menu->groups[0].items[index].text, name);
  set_application_status(name, 1);
  display_status_line();
  // The F1 items Copy file, Rename file, Delete file, Copy from proj, Print, Type.
  menu_item* entries[FILE_OP_COUNT] = {&file_menu.groups[1].items[0], &file_menu.groups[1].items[1],
                                       &file_menu.groups[1].items[2], &file_menu.groups[1].items[3],
                                       &file_menu.groups[2].items[0], &file_menu.groups[3].items[0]};
  // Set on each switch, also for applications without files: the null actions replace the handlers
  // of the previous application, which would otherwise stay on the F1 items. The entries must be
  // in the same order as app->handlers.
  for (int op = 0; op < FILE_OP_COUNT; ++op) entries[op]->action = app->has_files ? app->handlers[op] : nullptr;
  return 0;
}
