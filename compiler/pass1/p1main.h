// The GRVORCM1 driver: command line, switches and the main steps of pass 1.
#pragma once
#include <string>
#include <vector>

#include "front.h"

// Screen texts: the usage line (it opens the box of fatal errors 9, 10 and
// 11), the banner (the file base follows it), the box over the file selector
// and the box while the listing is written.
extern const char usage_line[];
extern const char banner_text[];
extern const char select_text[];
extern const char list_box_text[];

// The command line as the main steps read it: the flag switches and the file
// base, one word each, in the order given. Flags are matched as whole words,
// so a base that merely contains "-l" turns nothing on.
struct switch_string {
  std::vector<std::string> words;
  bool has_base = false;
};
const switch_string& get_switch_string();

// Binds the front end's host for the driver: inner (the screen host, or a
// test's) with the usage line put before the text of a usage fatal box, and
// the banner and listing boxes removed when a fatal error ends the run.
void bind_driver_host(const front_host& inner);

// Parses the arguments (argv[0] is the program): value switches are stored in
// fe().sw and range-checked (fatal 19), flags and the base go into the switch
// string (fatal 9, 10, 11 with the usage line).
void enter_source_file(int argc, char** argv);
// Page 80 x 58, all flags off; the value switches are left as they are.
void init_switches();
// Adds a flag or the file base to the switch string.
void set_switch_string(const char* word);
// Sets the flags of fe().sw from the words of the switch string.
void parse_switch_string();
// Puts the file base into fe().sw.file_base; without one on the command line
// the user picks a *.VOR file (fatal 8 on cancel or when there is none).
void get_file_base();

// The main steps on the bound host, after the screen has started; the exit code.
int run_pass1(int argc, char** argv);
// GRVORCM1: the screen, the screen host and the main steps.
int pass1_main(int argc, char** argv);
