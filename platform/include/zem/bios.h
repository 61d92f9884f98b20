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

namespace pc {
// The PC configuration (ZEMPC/PC.CFG, KEY=VALUE lines); dflt when the key is absent.
const char* config(const char* key, const char* dflt = "");
}  // namespace pc
