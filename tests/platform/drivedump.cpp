// Test child on the emulated PC: writes its DOS current drive, then each of the
// drives A: to D:'s current directory ("" when the drive is missing), one a
// line, into $ZEMPC/DIRS.OUT.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zem/dos.h"

int main() {
  const char* pc = std::getenv("ZEMPC");
  if (!pc) return 100;
  std::string text = std::to_string(dos::getdrive()) + "\n";
  for (int d = 1; d <= 4; ++d) text += dos::getcwd(d) + "\n";
  FILE* f = std::fopen((std::string(pc) + "/DIRS.OUT").c_str(), "wb");
  if (!f) return 101;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return 0;
}
