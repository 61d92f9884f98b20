/*
 * Drives the external 68000 tools over files in a temporary directory. Source text goes through
 * the assembler and objcopy and comes back as raw bytes; a code area goes through objdump and is
 * checked on the text of the listing; code and data go through the guest, and the data area comes
 * back. The directory and a running file number are shared by these paths, so their file names do
 * not collide. A failing assembler, objcopy or objdump throws, whereas the guest's exit status is
 * handed to the caller.
 */
#include "m68k_tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

extern char** environ;
namespace fs = std::filesystem;

namespace {

fs::path work_dir() {
  static fs::path dir = [] {
    char tmpl[] = "/tmp/p2genXXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    return fs::path(tmpl);
  }();
  return dir;
}

// Runs a tool from an argument list, its output into out (when given).
int spawn(const std::vector<std::string>& args, const fs::path& out = {}) {
  // Only descriptor 1 is redirected, so a tool's messages on descriptor 2 still appear in the
  // test's own output.
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!out.empty()) posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code and yields -1, which run() also takes as a failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void run(const std::vector<std::string>& args, const fs::path& out = {}) {
  if (spawn(args, out) != 0) throw std::runtime_error(args[0] + " failed");
}

std::vector<uint8_t> read_all(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

std::string read_text(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

int counter = 0;

struct insn {
  uint32_t addr;
  std::string mnemonic, operands;
};

// The raw binary is placed at address 0, so the addresses in the listing equal offsets in the code
// area. start must be an instruction boundary, or the decoding begins out of step.
std::vector<insn> disassemble(const fs::path& bin, uint32_t start) {
  fs::path out = work_dir() / ("dis" + std::to_string(counter++) + ".txt");
  run({"m68k-linux-gnu-objdump", "-D", "-b", "binary", "-m", "m68k:68000",
       "--start-address=" + std::to_string(start), bin.string()}, out);
  std::vector<insn> v;
  std::istringstream in(read_text(out));
  std::string line;
  // Groups are address, mnemonic and operands: "4:", the word 2651 and "moveal %a1@,%a3" give 4,
  // moveal and %a1@,%a3. Headings and lines without a mnemonic column do not match and are
  // dropped.
  static const std::regex re(R"(^\s*([0-9a-f]+):\t[0-9a-f ]+\t(\S+)\s*(.*)$)");
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, re)) v.push_back({uint32_t(std::stoul(m[1], nullptr, 16)), m[2], m[3]});
  fs::remove(out);
  return v;
}

}  // namespace

std::string hex(const std::vector<uint8_t>& b) {
  std::string s;
  char t[4];
  for (size_t i = 0; i < b.size(); ++i) {
    std::snprintf(t, sizeof t, "%02x", b[i]);
    s += t;
    // Groups the digits by 16-bit word: bytes 26 51 4e print as "2651 4e".
    if (i % 2) s += ' ';
  }
  return s;
}

std::vector<uint8_t> gas(const std::string& source) {
  int n = counter++;
  fs::path s = work_dir() / ("a" + std::to_string(n) + ".s");
  fs::path o = work_dir() / ("a" + std::to_string(n) + ".o");
  fs::path b = work_dir() / ("a" + std::to_string(n) + ".bin");
  std::ofstream(s) << source << "\n";
  // The object is never linked, so absolute addresses in the source have to be label differences
  // such as main-start, which the assembler resolves itself.
  run({"m68k-linux-gnu-as", "-m68000", "-o", o.string(), s.string()});
  run({"m68k-linux-gnu-objcopy", "-O", "binary", "-j", ".text", o.string(), b.string()});
  std::vector<uint8_t> bytes = read_all(b);
  fs::remove(s);
  fs::remove(o);
  fs::remove(b);
  return bytes;
}

std::vector<std::string> lint_code(const std::vector<uint8_t>& code, int steps) {
  std::vector<std::string> faults;
  auto fault = [&](uint32_t a, const std::string& what) {
    char t[16];
    std::snprintf(t, sizeof t, "%x: ", a);
    faults.push_back(t + what);
  };
  fs::path bin = work_dir() / ("code" + std::to_string(counter++) + ".bin");
  std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(code.data()), std::streamsize(code.size()));

  std::set<uint32_t> boundaries, step_records;
  std::vector<std::pair<uint32_t, uint32_t>> targets;   // (from, to)
  static const std::regex branch(R"(^b(ra|sr|hi|ls|cc|cs|ne|eq|vc|vs|pl|mi|ge|lt|gt|le)[sw]?$)");
  static const std::regex disp(R"(%(a[0-7]|fp|sp)@\((-?\d+)\))");
  static const std::regex absolute(R"(^#(-?\d+),%a0$)");
  // Bytes 0-3 are words 0 and 1, not instructions. From there the code is decoded in stretches,
  // because data words between instructions would otherwise be read as opcodes.
  uint32_t start = 4;
  while (start < code.size()) {
    std::vector<insn> v = disassemble(bin, start);
    uint32_t restart = 0;
    for (size_t i = 0; i < v.size() && !restart; ++i) {
      const insn& x = v[i];
      boundaries.insert(x.addr);
      if (x.mnemonic == ".short" || x.mnemonic.find("bad") != std::string::npos) fault(x.addr, "invalid opcode");
      std::smatch m;
      if (std::regex_match(x.mnemonic, branch)) {
        targets.push_back({x.addr, uint32_t(std::stoul(x.operands, nullptr, 16))});
      } else if (x.mnemonic != "lea" && x.mnemonic != "pea" && x.mnemonic.back() != 'b' &&
                 std::regex_search(x.operands, m, disp) && std::stol(m[2]) % 2 != 0) {
        fault(x.addr, "odd displacement: " + x.mnemonic + " " + x.operands);
      }
      // The executive continues at the address in A0, so a constant loaded there counts as a jump
      // target just like a branch operand.
      if (x.mnemonic == "moveal" && std::regex_match(x.operands, m, absolute)) {
        uint32_t t = uint32_t(std::stol(m[1]));
        if (t % 2) fault(x.addr, "odd target");
        targets.push_back({x.addr, t});
      }
      // A routine word follows these TRAPs: 2 bytes of TRAP and 2 of data, so decoding resumes at
      // addr + 4.
      if (x.mnemonic == "trap" && (x.operands == "#7" || x.operands == "#11")) restart = x.addr + 4;
      // A step returns with D0 = 4 and A0 behind its 4-byte record. With the rts at 32, the record
      // lies at 34 and A0 must be 38, where decoding resumes.
      if (x.mnemonic == "rts" && i >= 2 && v[i - 1].mnemonic == "moveq" && v[i - 1].operands == "#4,%d0" &&
          v[i - 2].mnemonic == "moveal" && v[i - 2].operands == "#" + std::to_string(x.addr + 6) + ",%a0") {
        restart = x.addr + 6;
        step_records.insert(x.addr + 2);
      }
    }
    if (!restart) break;
    start = restart;
  }
  // Targets are checked only now because a forward jump's target is not yet in boundaries when the
  // jump is met. The end of the code is also accepted.
  for (auto [from, to] : targets)
    if (!boundaries.count(to) && to != code.size()) fault(from, "target " + std::to_string(to) + " inside an instruction");
  auto word = [&](uint32_t a) { return uint32_t(code[a] << 8 | code[a + 1]); };
  int walked = 0;
  // A link points just behind its record, and the record's first word is the next link: 38 leads
  // to the record at 34. Zero ends the chain. The bound on walked stops a chain that loops, and
  // the count check below then reports it.
  for (uint32_t link = word(0); link != 0 && walked <= steps; link = word(link - 4)) {
    if (link < 8 || link > code.size() || !step_records.count(link - 4)) {
      fault(0, "step chain broken at " + std::to_string(link));
      break;
    }
    ++walked;
  }
  if (walked != steps) fault(0, "step chain has " + std::to_string(walked) + " records, not " + std::to_string(steps));
  fs::remove(bin);
  return faults;
}

// The data area travels through files, and data is replaced by the guest's output file whatever
// the status. A run stopped by timeout returns 124, a status the guest itself does not use.
int run_guest(const std::vector<uint8_t>& code, std::vector<uint8_t>& data, int control_type) {
#ifdef RUN68K
  int n = counter++;
  fs::path c = work_dir() / ("g" + std::to_string(n) + ".code");
  fs::path d = work_dir() / ("g" + std::to_string(n) + ".data");
  fs::path o = work_dir() / ("g" + std::to_string(n) + ".out");
  std::ofstream(c, std::ios::binary).write(reinterpret_cast<const char*>(code.data()), std::streamsize(code.size()));
  std::ofstream(d, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  int status = spawn({"timeout", "20", QEMU_M68K, "-cpu", "m68020", RUN68K, c.string(), d.string(), o.string(),
                      std::to_string(control_type)});
  data = read_all(o);
  fs::remove(c);
  fs::remove(d);
  fs::remove(o);
  return status;
#else
  (void)code;
  (void)data;
  (void)control_type;
  return -1;
#endif
}
