// Symbol tables: the data table, the hashed names with their scopes, the name
// pool and the queue of names first used undeclared inside a routine.
#pragma once
#include <cstdint>
#include <vector>
#include "front.h"

// Entry kinds given to get__data_tbl_index.
constexpr int ENTRY_LITERAL = 1, ENTRY_NAME = 2, ENTRY_SYSVAR = 5, ENTRY_OBJECT = 7;
// Look-up contexts set by the rule actions before the names they expect.
constexpr int CTX_STATEMENTS = 1, CTX_DEFINE = 2, CTX_CONST = 3, CTX_PROGRAM_ID = 4, CTX_ROUTINE_NAME = 5,
              CTX_PARAMETERS = 6, CTX_END_ID = 7;

// Presets every entry and zeroes the counters and chains (allocates on first use).
void init_internal_tbls();
int install_symbol(const char* name);
int symbol_hash(const char* name);
int find_local_symbol(const char* name);   // -1 when not found
int find_global_symbol(const char* name);  // -1 when not found
// Look-up and creation by the current context; the index goes to *index.
void get__data_tbl_index(int entry_kind, const char* name, int* index);
void put_undeclared_id_into_q();
void new_routine_scope();                  // fatal 6 beyond 255 routines
void close_routine_scope();
void promote_undeclared_ids();
void save_hash_count();                    // at a routine's name

void set_lookup_context(int context);
int get_lookup_context();
void set_defining(bool on);
bool get_defining();
void set_after_main(bool on);
int get_current_scope();
void set_current_scope(int scope);
int get_last_scope();
int get_data_tbl_count();
int get_hash_tbl_count();
int get_name_pool_used();
int get_undeclared_q_count();
const char* get_name_pool();

// Per-axis instance of a system variable for an object mask (1, 2 or 4; other
// masks take their lowest bit): found or made, filled from the same SSYM record.
int get_axis_instance(int sysvar_index, uint32_t object_mask);

// Whole-entry access (the checker and the i-code writer read entries this way).
data_entry& symbol_entry(int index);
const char* get_id_name(int index);
char get_array_elem_type(int index);       // 'N'->'I', 'E'->'R', 'L'->'B'

// Field accessors.
uint16_t get_id_name_offset(int i);
uint16_t get_id_array_size(int i);      void set_id_array_size(int i, uint16_t v);
uint16_t get_id_storage_offset(int i);  void set_id_storage_offset(int i, uint16_t v);
int32_t get_id_value(int i);            void set_id_value(int i, int32_t v);
double get_id_real_value(int i);        void set_id_real_value(int i, double v);
char get_id_data_type(int i);           void set_id_data_type(int i, char v);
char get_id_kind(int i);                void set_id_kind(int i, char v);
char get_id_class(int i);               void set_id_class(int i, char v);
char get_id_access(int i);              void set_id_access(int i, char v);
char get_id_storage_class(int i);       void set_id_storage_class(int i, char v);
char get_id_with_flag(int i);           void set_id_with_flag(int i, char v);
char get_id_object_flag(int i);         void set_id_object_flag(int i, char v);
char get_id_axis_req(int i);            void set_id_axis_req(int i, char v);
uint8_t get_id_param_count(int i);      void set_id_param_count(int i, uint8_t v);
uint8_t get_id_scope(int i);            void set_id_scope(int i, uint8_t v);
uint8_t get_id_for_id(int i);           void set_id_for_id(int i, uint8_t v);
uint8_t get_id_axis_mask(int i);        void set_id_axis_mask(int i, uint8_t v);
