// Starting and waiting for a host program on the emulated PC: shared by the DOS
// layer's spawn and the outer loader, so both hand children the same PC, the
// same program search and clean signal state.
#pragma once
#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace dos::detail {

// A regular file the host may execute.
bool runnable(const std::string& host);
// Host file of a DOS program name. Without an extension NAME.EXE, then NAME.COM;
// last the bare name, which is how host programs (the user's editor) are named.
// "" when none is found.
std::string program_file(const std::string& program);
// The host environment with ZEMPC naming this PC, so the child works on the same one,
// and ZEMDIRS with every drive's current directory.
std::vector<std::string> child_environment();
// posix_spawn of host with argv in child_environment(), with no signal blocked
// and every disposition at its default; actions may be null. 0 or the error.
int start_child(pid_t& pid, const std::string& host, std::vector<std::string> argv,
                const posix_spawn_file_actions_t* actions);
// Waits for the child through interruptions; false when it could not be waited for.
bool wait_child(pid_t pid, int& status);

}  // namespace dos::detail
