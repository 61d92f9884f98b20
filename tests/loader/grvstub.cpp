// Stands in for the shell under the loader. Each run takes the next line of
// $ZEMPC/STUB.SCR and records its arguments and DOS directory in $ZEMPC/STUB.RUN:
//   REQ <dos dir> <request>   change directory, leave the request ("\t" is a TAB), exit 0
//   BIG / NONUL               leave a request of 300 bytes / one without its NUL, exit 0
//   EXIT <n>                  exit with n, leaving nothing
//   SIGNAL                    die of SIGTERM
//   WAIT                      wait (up to 20 s) for a signal, then exit 0
// With no line left it exits 99.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "loadbuf.h"
#include "zem/dos.h"

namespace {

std::string unescape(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 't') {
      r += '\t';
      ++i;
    } else {
      r += s[i];
    }
  }
  return r;
}

void write_raw(uint32_t address, const std::string& request) {
  auto bytes = loadbuf::encode(reinterpret_cast<const uint8_t*>(request.data()), request.size(), dos::getcwd());
  std::ofstream(loadbuf::buffer_path(address), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  std::string pc = dos::pc_root();
  uint32_t address = 0;
  bool have_address = false;
  std::string args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    args += " " + a;
    if (a.size() > 2 && a[0] == '-' && (a[1] == 'A' || a[1] == 'a')) {
      address = uint32_t(std::strtoul(a.c_str() + 2, nullptr, 16));
      have_address = true;
    }
  }
  std::vector<std::string> runs;
  {
    std::ifstream in(pc + "/STUB.RUN");
    for (std::string l; std::getline(in, l);) runs.push_back(l);
  }
  std::ofstream(pc + "/STUB.RUN", std::ios::app) << dos::getcwd() << args << "\n";
  std::vector<std::string> script;
  {
    std::ifstream in(pc + "/STUB.SCR");
    for (std::string l; std::getline(in, l);) script.push_back(l);
  }
  if (runs.size() >= script.size()) return 99;
  std::string line = script[runs.size()];
  std::string word = line.substr(0, line.find(' '));
  if (word == "EXIT") return std::atoi(line.c_str() + 5);
  if (word == "SIGNAL") {
    ::signal(SIGTERM, SIG_DFL);
    ::raise(SIGTERM);
    return 1;
  }
  if (word == "WAIT") {
    for (int i = 0; i < 2000; ++i) ::usleep(10000);
    return 0;
  }
  if (!have_address) return 98;
  if (word == "BIG") {
    write_raw(address, "\\ZEM\\SYSTEM\tARGDUMP.EXE\t" + std::string(280, 'a') + std::string(1, '\0'));
    return 0;
  }
  if (word == "NONUL") {
    write_raw(address, "\\ZEM\\SYSTEM\tARGDUMP.EXE");
    return 0;
  }
  if (word == "REQ") {
    size_t a = line.find(' ') + 1, b = line.find(' ', a);
    if (dos::chdir(line.substr(a, b - a).c_str()) != 0) return 97;
    std::string req = unescape(line.substr(b + 1));
    req += '\0';
    bool ok = dos::far_buffer_write(uint16_t(address >> 16), uint16_t(address), reinterpret_cast<const uint8_t*>(req.data()),
                                    req.size());
    return ok ? 0 : 96;
  }
  return 95;
}
