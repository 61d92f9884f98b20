// Child programs of the emulated PC.
#pragma once
#include <string>
#include <vector>

namespace dos {

// Runs a program (a DOS path such as "\ZEM\SYSTEM\GRVORCM1" or "C:\DOS\PRINT.EXE";
// without an extension NAME.EXE then NAME.COM is tried) with the argument list as
// given (argv[0] first), waits, and returns its exit code; -1 when it did not start,
// 128 + the signal number when a signal ended it. No shell is involved. A name
// without an extension that has neither form is taken as it is, since host
// programs (H:\USR\BIN\VI) have none. The screen passes to the child and back (see kit.h).
int spawn(const std::string& program, const std::vector<std::string>& argv);
// The same with standard output and error sent to the null device.
int spawn_quiet(const std::string& program, const std::vector<std::string>& argv);
// Runs a command line through the command processor (COMSPEC); only for the
// features whose job is to run a command line. Exit code, -1 when it did not start.
int run_command_line(const std::string& line);
// Program search as the library does it: NAME.EXE then NAME.COM (never the bare
// name) along EXE, COM, then PATH; never the current folder first. The DOS path
// found, or "".
std::string getpfe(const std::string& name);
// The DOS environment the system sees (PATH, EXE, COM, COMSPEC, TERM); "" when unset.
std::string getenv(const std::string& name);

// Screen hand-over: the kit registers these; spawn calls them around a child.
void set_child_hooks(void (*before)(), void (*after)());

}  // namespace dos
