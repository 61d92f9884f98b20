// Runs pass 2 over <base>.icd in the current DOS folder; its exit code, and
// the text of its error box after a fatal error.
#pragma once
#include <string>

int run_pass2(const char* base, std::string& error);
