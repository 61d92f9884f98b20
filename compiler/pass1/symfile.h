// The control's system symbol files \ZEM\SYSTEM\<dir>\<kind><rev>.IBM.
#pragma once
#include <string>
#include "front.h"

// Control directory of a control type ("QUOB", "KELVOR", "ZEM760", "HERON"; "" otherwise).
const char* control_directory(int control_type);
// DOS path of one file; <kind><rev> is cut to 8 characters as DOS did.
std::string symbol_file_path(int control_type, const char* kind, const std::string& revision);

// Reads PDEF, SSYM, LSYM, ICBI, CNST of fe().sw.control_type and fe().sw.system_revision.
void read_all_symbol_files();
// Reads one file into its buffer (fatal 3, 4, 5 on failure).
void read_symbol_file(int which, const std::string& dos_path, int record_length);

// Record search; key offset 0, or 1 for SSYM. True and *index when found.
bool search_symbol_file(const char* name, int* index, int name_length, int record_length,
                        const symbol_file& file, int key_offset);
int find_pdef_id(const char* name);  // record index, or -1
int find_ssym_id(const char* name);
int find_lsym_id(const char* name);
int find_icbi_id(const char* name);
int find_cnst_id(const char* name);
// Fill a data-table entry from a record.
void load_pdef_data(int record, int entry);
void load_ssym_data(int record, int entry);
void load_lsym_data(int record, int entry);   // also queues {entry, record} in the built-in queue
void load_icbi_data(int record, int entry);
void load_cnst_data(int record, int entry);

// A record's bytes (the record length of the file).
const uint8_t* symbol_record(int which, int record);
// LSYM parameter k of a record: type and passing letters; 'X' beyond the four
// a record holds (no check).
char lsym_param_type(int record, int k);
char lsym_param_passing(int record, int k);
int lsym_min_args(int record);
int lsym_max_args(int record);
char lsym_call_class(int record);
char lsym_routine_class(int record);

// Built-in queue {data-table index, LSYM record}, 100 entries.
void init_bi_q();
void save_bi_id_n_data(int entry, int record);  // fatal 2 beyond 100
int find_bi_record(int entry);                   // LSYM record, or -1
