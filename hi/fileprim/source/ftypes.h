// Project file types: extension, application directory and the companion files
// that follow a file when it is renamed, deleted, copied or recovered.
#pragma once
#include <cstdint>

enum class companion_op : uint8_t { rename_it, delete_it };

struct companion {
  const char* ext;     // without the dot, lower case
  companion_op op;
};

struct file_type_entry {
  int16_t code;
  const char* ext;               // without the dot
  const char* dir;               // application directory searched by Copy from project, or nullptr
  const companion* on_rename;    // renamed from the old root or deleted
  uint8_t rename_count;
  const char* const* on_delete;  // removed too
  uint8_t delete_count;
  const char* const* on_copy;    // copied along, in this order
  uint8_t copy_count;
};

constexpr int FILE_TYPE_COUNT = 24;

// The entry of a type code, or nullptr for an unknown code.
const file_type_entry* find_file_type(int code);

struct recover_step {
  companion_op op;
  const char* ext;               // the companion of the root
  const char* to;                // for a rename: its new extension
};

struct recover_entry {
  int16_t backup_code;
  const char* working_ext;
  const recover_step* follow_up; // done after the backup became the working file
  uint8_t follow_count;
};

// The recover rule of a backup type 13-17, or nullptr.
const recover_entry* find_recover_type(int code);
