// The text-editor launcher GRVORTXT.
#pragma once
#include "hi.h"

// The file-type lists (control type 1, every other type) and the selector's prompt.
extern list_record source_and_include_list, kpx_source_and_include_list;
extern info_record select_file_to_edit;

// The program: one edit, or a cancel; the exit code.
int grvortxt_main();
