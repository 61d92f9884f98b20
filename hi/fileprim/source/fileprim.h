// File and project primitives of the HI library: the CONFIG.USR record, the
// path and directory utilities the selectors, the file menu and the shell use,
// and the pieces of the file selector that need no screen.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hi.h"
#include "zem/dos.h"

// ---- CONFIG.USR -------------------------------------------------------------------
// "\ZEM\USER\<project>\CONFIG.USR"
std::string config_path(const char* project);
// The 264 bytes of the record, field by field.
std::vector<uint8_t> encode_config(const project_configuration& r);
// false (record unchanged) unless exactly 264 bytes are given; every text field
// comes back NUL-terminated within its width.
bool decode_config(const std::vector<uint8_t>& bytes, project_configuration& r);

// ---- directory search -----------------------------------------------------------------
// The library's find record is the platform's: attribute, time, date, size, name.
using find_record = dos::find_data;
int dfind(find_record* fd, const char* pattern, int attrib);  // 0 or -1
int dnext(find_record* fd);                                   // 0 or -1

// Reads (set 0: result the attribute byte) or sets (set 1: result 0) a file's
// attributes; -1 on failure.
int chgfa(const char* path, int set, int attrib);
// Reads or sets a file's DOS date and time; the file is named by its path, since
// the platform keeps no DOS handles. 0 or -1.
int chgft(const char* path, int set, uint16_t* date, uint16_t* time);
// Current directory of a drive (0 the current one, 1 A:, 3 C:) without drive and
// leading backslash ("ZEM\USER\P1"; "" at the root). 0 or -1.
int getcd(int drive, char* path);
// Program search: NAME.EXE then NAME.COM along EXE, COM and PATH (never the
// current folder first). 0 with the DOS path in path, -1 when not found.
int getpfe(char* path, const char* name);

// Path split and join. drive is "C:" or ""; directory keeps its leading
// backslash and loses its trailing one, except the root which stays "\";
// extension has no dot. Any out may be null; each is at most path's length + 1.
void strsfn(const char* path, char* drive, char* directory, char* name, char* extension);
// Joins them, adding ":" after a bare drive letter, "\" after a directory and "."
// before an extension where needed.
void strmfn(char* out, const char* drive, const char* directory, const char* name, const char* extension);
// The name with its extension replaced (extension given without its dot; "" drops it).
void strmfe(char* out, const char* name, const char* extension);
// stpcpy is the C library's (copies, returns the end of the copy).
using ::stpcpy;
// Pointers to the NUL-separated names of packed (an empty name ends them); their
// number, or -1 when the array of size pointers is too small.
int strbpl(char** out, int size, const char* packed);
// Sorts the texts in ascending byte order.
void strsrt(char** texts, int count);

// ---- file selection without the screen ---------------------------------------------
// The 66 names of a page, 6 a row.
constexpr int NAMES_PER_ROW = 6, ROWS_PER_PAGE = 11, NAMES_PER_PAGE = NAMES_PER_ROW * ROWS_PER_PAGE;
// Where name k of a page stands in the list window.
inline int name_row(int k) { return (k % NAMES_PER_PAGE) / NAMES_PER_ROW + 1; }
inline int name_col(int k) { return (k % NAMES_PER_ROW) * 13 + 2; }
// The current name after a navigation key (unchanged for any other key).
int move_in_list(int current, int key, int count);
// The sorted name list of a pattern: attribute 0 regular files, 16 directories
// only (attribute exactly 0x10). Without the extension flag file names lose their
// extension. Only 8.3 names come from the platform.
std::vector<std::string> make_directory_list(const char* pattern, int attrib, int with_extension);
// Keeps the projects of \ZEM\USER whose CONFIG.USR has the control type;
// an unreadable one is reported by get_config and left out.
void check_project_type(std::vector<std::string>& names, int control_type);

// The file selector's records.
extern info_record select_new_file, select_existing_file, enter_file_noext, enter_file_ext, bad_filename,
    no_files_exist, file_exists, file_not_exist, project_exists, project_not_exist, wrong_project_type,
    no_projects_exist, bad_project_name;
