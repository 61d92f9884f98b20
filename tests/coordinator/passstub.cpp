// Stands in for a DOS program started by the coordinator or the editor launcher
// (a compiler pass, the user's editor). It is known by argument 0 without
// directory and extension, in upper case (GRVORCM1, GRVORCM2, EDSTUB):
//   writes its arguments, NUL-separated, then its working folder on a line of its
//   own, into $ZEMPC/<NAME>.ARGS;
//   exits with the number in $ZEMPC/<NAME>.EXIT (default 0);
//   GRVORCM1 ending 1 writes ERRORS.ERR, ending 0 with -l writes <base>.LIS;
//   GRVORCM2 ending 0 writes <base>.QOB; any other name appends a line to the
//   file it was given, as an editor would.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const char* pc = std::getenv("ZEMPC");
  if (!pc || argc < 1) return 100;
  std::string name = argv[0];
  size_t sep = name.find_last_of("/\\:");
  if (sep != std::string::npos) name = name.substr(sep + 1);
  name = name.substr(0, name.find('.'));
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));

  std::string base = std::string(pc) + "/" + name;
  {
    std::ofstream out(base + ".ARGS", std::ios::binary);
    for (int i = 0; i < argc; ++i) out << argv[i] << '\0';
    char cwd[4096];
    out << '\n' << (getcwd(cwd, sizeof cwd) ? cwd : "?") << '\n';
  }
  int code = 0;
  {
    std::ifstream in(base + ".EXIT");
    if (in) in >> code;
  }
  // Files are made in upper case, as DOS makes them.
  std::string last = argc > 1 ? argv[argc - 1] : "";
  for (char& c : last) c = char(std::toupper(static_cast<unsigned char>(c)));
  bool listing = false;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "-l") listing = true;
  if (name == "GRVORCM1") {
    if (code != 0) std::ofstream("ERRORS.ERR") << last << ".vor\n   3  error 134: syntax error\n";
    else if (listing) std::ofstream(last + ".LIS") << "listing of " << last << "\n";
  } else if (name == "GRVORCM2") {
    if (code == 0) std::ofstream(last + ".QOB", std::ios::binary) << "object";
  } else if (argc > 1) {
    std::ofstream(argv[1], std::ios::app) << "edited\n";
  }
  return code;
}
