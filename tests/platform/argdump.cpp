// Test child: writes its arguments (NUL-separated), then its working folder and
// ZEMPC on lines of their own, into $ZEMPC/ARGS.OUT; exits with the code that
// the variable ARGDUMP_EXIT names (default 0).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* pc = std::getenv("ZEMPC");
  if (!pc) return 100;
  std::string out = std::string(pc) + "/ARGS.OUT";
  FILE* f = std::fopen(out.c_str(), "wb");
  if (!f) return 101;
  for (int i = 0; i < argc; ++i) std::fwrite(argv[i], 1, std::string(argv[i]).size() + 1, f);
  char cwd[4096];
  std::fprintf(f, "\n%s\n%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?", pc);
  std::fclose(f);
  const char* code = std::getenv("ARGDUMP_EXIT");
  return code ? std::atoi(code) : 0;
}
