// BIOS and memory figures of the emulated PC. All are emulated, settable through
// the PC configuration, never read from the host.
#pragma once
#include <cstdint>

namespace bios {

int get_video_mode();              // INT 10h function 0Fh
void set_video_mode(int mode);     // INT 10h function 0 (recorded only)
uint16_t equipment_word();         // INT 11h; bits 6-7 diskette count - 1, bit 0 any diskette
uint32_t ticks();                  // INT 1Ah: 18.2 ticks a second since midnight
void set_test_clock(uint32_t (*clock)());  // replaces the tick source (tests)
uint32_t largest_free_block();     // bytes, INT 21h AH=48h with FFFFh paragraphs
uint32_t free_memory();            // bytes

}  // namespace bios

// The PC configuration: the file PC.CFG in the PC folder (ZEMPC), KEY=VALUE lines,
// keys without regard to case, blank lines and lines starting with ';' or '#'
// ignored. Nothing needs configuring; the keys and their defaults:
//   PATH=C:\DOS;H:\USR\LOCAL\BIN;H:\USR\BIN;H:\BIN   DOS program search list
//   EXE=, COM=          search lists for .EXE and .COM programs, before PATH
//   COMSPEC=H:\BIN\SH   command processor, run as <it> -c <command line>
//   TERM=               the DOS TERM variable (unset by default); when set, the
//                       kit's terminal type in place of the host's
//   TERMINFO=xterm      terminfo entry that stands for the DOS terminal names
//   VIDEO_MODE=3        BIOS video mode at power-on (7 for a monochrome PC); unset,
//                       the start command takes the terminal's (3 colour, 7 without)
//   DOS_VERSION=5.00    major.minor
//   LARGEST_FREE_BLOCK=573440, FREE_MEMORY=589824   bytes
//   DISK_FREE=, DISK_FREE_<drive>=      free bytes (default: the host folder's)
//   CLUSTER_SIZE=, CLUSTER_SIZE_<drive>= bytes a cluster (default: the host's block)
//   FLOPPIES=           diskette drive count (default: the A and B folders present)
//   CLOCK_RATE=1, CLOCK_OFFSET=0   the timer runs that many times as fast, moved by
//                       that many ticks (tests)
//   DRIVE_<letter>=     host folder of a further drive (D: to Z:, or A:/B: elsewhere)
//   ZEMSL1=             host tty behind the serial device ZEMSL1
//   ZEMSL1_MODE=9600,N,8,1   its line settings
//   FAIL_WRITE=, FAIL_CLOSE=, FAIL_RENAME=   full DOS paths separated by ';': every
//                       write, close or rename touching such a file fails (tests)
namespace pc {
// The value of a key; dflt when the key is absent. The text stays valid.
const char* config(const char* key, const char* dflt = "");
// Sets a key in this process only, over the file (tests); nullptr removes it.
void set_config(const char* key, const char* value);
}  // namespace pc
