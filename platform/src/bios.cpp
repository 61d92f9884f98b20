// BIOS and memory figures of the emulated PC.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "internal.h"
#include "zem/bios.h"

namespace bios {

namespace {

uint32_t (*test_clock)() = nullptr;

// The mode set last outlives the program, as the video adapter's did.
std::string mode_file() { return dos::pc_root() + "/VIDEO.STA"; }

long figure(const char* key, long dflt) {
  const char* s = pc::config(key, "");
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  return (*s && end != s) ? v : dflt;
}

}  // namespace

int get_video_mode() {
  // Only a plain file: a FIFO put in its place must not hold the program up.
  int fd = ::open(mode_file().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    char text[8] = {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::read(fd, text, sizeof text - 1) > 0;
    ::close(fd);
    char* end = nullptr;
    long mode = ok ? std::strtol(text, &end, 10) : -1;
    if (ok && end != text && mode >= 0 && mode <= 255) return int(mode);
  }
  return int(figure("VIDEO_MODE", 3));
}

void set_video_mode(int mode) {
  std::string tmp = mode_file() + ".new";
  if (FILE* f = std::fopen(tmp.c_str(), "w")) {
    std::fprintf(f, "%d\n", mode & 0xFF);
    if (std::fclose(f) == 0)
      std::rename(tmp.c_str(), mode_file().c_str());
    else
      std::remove(tmp.c_str());
  }
}

uint16_t equipment_word() {
  long n = figure("FLOPPIES", -1);
  if (n < 0) n = (dos::detail::drive_root(1).empty() ? 0 : 1) + (dos::detail::drive_root(2).empty() ? 0 : 1);
  if (n > 4) n = 4;
  uint16_t w = get_video_mode() == 7 ? 0x30 : 0x20;  // initial video: mono or 80x25 colour
  if (n > 0) w |= uint16_t(1 | ((n - 1) << 6));
  return w;
}

uint32_t ticks() {
  if (test_clock) return test_clock();
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // CLOCK_RATE makes the emulated clock run that many times as fast and
  // CLOCK_OFFSET moves it (as DOS's TIME did), for every program of the PC alike.
  long rate = figure("CLOCK_RATE", 1);
  if (rate < 1) rate = 1;
  unsigned __int128 ns = ((unsigned __int128)ts.tv_sec * 1000000000u + unsigned(ts.tv_nsec)) * unsigned(rate);
  // The timer runs at 1193182 Hz / 65536; the count wraps at midnight.
  constexpr long day = 0x1800B0;
  unsigned __int128 t = ns * 1193182u / (65536u * (unsigned __int128)1000000000u);
  long offset = figure("CLOCK_OFFSET", 0) % day;
  return uint32_t((t % day + unsigned(offset + day)) % day);
}

void set_test_clock(uint32_t (*clock)()) { test_clock = clock; }

uint32_t largest_free_block() { return uint32_t(figure("LARGEST_FREE_BLOCK", 573440)); }
uint32_t free_memory() { return uint32_t(figure("FREE_MEMORY", 589824)); }

}  // namespace bios
