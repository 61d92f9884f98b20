/*
 * Takes a source program through both compiler passes in a temporary PC and opens up the object
 * they produce. SetUp lays out the folders, status and configuration, build writes the source and
 * runs pass1 before pass2, and parse_object splits the resulting file into code, data and globals.
 * The readers at the end use the globals to find a value in the object's data, the same vector
 * that run hands to the guest.
 */
#include "road_fixture.h"

#include <stdlib.h>
#include <strings.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace road {

namespace {

void write_bytes(const fs::path& p, const std::vector<uint8_t>& b) {
  std::ofstream(p, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The object file stores the high byte first, so 00 00 01 02 reads as 258. The caller must have
// checked that the bytes are there.
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
uint16_t be16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }

// The existing spelling of a name in the folder (DOS matches without case).
fs::path find_nocase(const fs::path& dir, const std::string& name) {
  for (const auto& e : fs::directory_iterator(dir))
    if (strcasecmp(e.path().filename().c_str(), name.c_str()) == 0) return e.path();
  // Without a match the name is returned as given, and reading that path then yields an empty
  // string.
  return dir / name;
}

// A pass waits for a key after its boxes; pass 1's clean run shows none.
constexpr const char* any_key = "Press any key to continue...";
// This limits each wait, not the whole pass: the wait for the box and the wait for the exit both
// get the full time.
constexpr int pass_ms = 20000;

}  // namespace

std::vector<std::string> control_switches(int type) {
  if (type == 3) return {"-t1", "-b7", "-a2", "-f3", "-r0", "-c3"};
  return {"-c" + std::to_string(type)};
}

void compiler::SetUp() {
  char tmpl[] = "/tmp/kpxroad.XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  pc = tmpl;
  fs::path c = pc / "C";
  vorne = c / "ZEM" / "USER" / "P1" / "VORNE";
  fs::create_directories(vorne);
  for (const char* dir : {"QUOB", "ZEM760"}) {
    fs::create_directories(c / "ZEM" / "SYSTEM" / dir);
    for (const auto& f : fs::directory_iterator(fs::path(SYMBOL_FILES_DIR) / dir))
      fs::copy_file(f.path(), c / "ZEM" / "SYSTEM" / dir / f.path().filename());
  }
  std::vector<uint8_t> status(274, 0);
  // The project name here and in CONFIG.USR has to agree with the P1 folder made above.
  std::memcpy(status.data(), "P1", 2);
  status[129] = 3;   // colour video mode
  write_bytes(c / "ZEM" / "STATUS.GRV", status);
  std::vector<uint8_t> config(264, 0);
  config[0] = 1;
  std::memcpy(config.data() + 6, "P1", 2);
  // Cut at eight characters of "PDEF" + revision, this names the sample files.
  std::memcpy(config.data() + 253, SYSTEM_REVISION, std::strlen(SYSTEM_REVISION));
  // The low byte comes first here, the reverse of the order in the object file.
  config[260] = 0x02;   // revision number 0x0102
  config[261] = 0x01;
  write_bytes(c / "ZEM" / "USER" / "P1" / "CONFIG.USR", config);
}

void compiler::TearDown() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of TearDown.
  fs::remove_all(pc, ec);
}

std::string compiler::read(const std::string& name) const {
  std::ifstream f(find_nocase(vorne, name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

static tui::options options_for(const fs::path& pc, const fs::path& dir) {
  tui::options o;
  o.zempc = pc.string();
  // The pass starts inside VORNE, so the base name is given to it without a folder.
  o.cwd = dir.string();
  return o;
}

int compiler::pass1(const std::vector<std::string>& switches, const std::string& base, std::string* screen) {
  std::vector<std::string> args{"GRVORCM1"};
  args.insert(args.end(), switches.begin(), switches.end());
  args.push_back(base);
  tui::session s(GRVORCM1_PATH, args, options_for(pc, vorne));
  // A clean run ends by itself; errors or a fatal error wait for a key.
  if (!s.wait_until([&] { return !s.running() || s.text().find(any_key) != std::string::npos; }, pass_ms))
    return -1;
  // The text is taken before the key is sent, while the box is still on the screen.
  if (screen) *screen = s.text();
  // A clean run has already ended and must not be sent a key.
  if (s.running()) s.send(" ");
  return s.wait_exit(pass_ms);
}

int compiler::pass2(bool listing, const std::string& base, std::string* screen) {
  std::vector<std::string> args{"GRVORCM2"};
  if (listing) args.push_back("-l");
  args.push_back(base);
  tui::session s(GRVORCM2_PATH, args, options_for(pc, vorne));
  // Unlike pass 1, this pass must show its prompt even when all went well. Without it the result
  // is -1, and the screen is still handed back for the failure message.
  if (!s.wait_for(any_key, pass_ms)) {
    if (screen) *screen = s.text();
    return -1;
  }
  if (screen) *screen = s.text();
  s.send(" ");
  return s.wait_exit(pass_ms);
}

object compiler::build(int type, const std::string& base, const std::string& source,
                       const std::vector<std::string>& more, bool listing) {
  // A failed pass adds a test failure and returns the object as far as it was filled. That does
  // not stop the calling test, which goes on with empty code and data.
  object o;
  std::ofstream(vorne / (base + ".VOR"), std::ios::binary | std::ios::trunc) << source;
  // Switches are compared by their first two characters. With -a1 in more and type 3, the
  // configured -a2 is left out and the other five values are added behind it.
  std::vector<std::string> switches = more;
  if (listing) switches.insert(switches.begin(), "-l");
  // An axis value among the extra switches replaces the configured one.
  for (const std::string& s : control_switches(type))
    if (std::none_of(more.begin(), more.end(), [&](const std::string& m) { return m.compare(0, 2, s, 0, 2) == 0; }))
      switches.push_back(s);
  std::string screen;
  int rc = pass1(switches, base, &screen);
  if (rc != 0) {
    ADD_FAILURE() << "pass 1 of " << base << " ended " << rc << "\n" << screen << read("ERRORS.ERR");
    return o;
  }
  rc = pass2(listing, base, &o.summary);
  if (rc != 0) {
    ADD_FAILURE() << "pass 2 of " << base << " ended " << rc << "\n" << o.summary;
    return o;
  }
  std::string qob = read(base + ".QOB");
  o.file.assign(qob.begin(), qob.end());
  if (!parse_object(o.file, o)) ADD_FAILURE() << base << ".QOB malformed, " << qob.size() << " bytes";
  size_t at = o.summary.find("Program Steps:");
  // The label is 14 characters long and atoi skips the blanks after it. Without the label steps
  // stays 0.
  if (at != std::string::npos) o.steps = std::atoi(o.summary.c_str() + at + 14);
  EXPECT_EQ(o.control_type, type);
  if (const char* dump = std::getenv("ROAD_DUMP")) {   // for a look at the code: a folder
    std::ofstream(fs::path(dump) / (base + std::to_string(type) + ".code"), std::ios::binary)
        .write(reinterpret_cast<const char*>(o.code.data()), std::streamsize(o.code.size()));
  }
  return o;
}

void compiler::lint(const object& o) {
  for (const std::string& f : lint_code(o.code, o.steps)) ADD_FAILURE() << f << "\n" << hex(o.code);
}

// The first two bytes give the control type, and type 3 has the longer header with its fields
// further on. Code, data and symbol table follow the header in that order. The code field is an
// end offset counted from the start of the file, while the other two are lengths.
bool parse_object(const std::vector<uint8_t>& file, object& o) {
  if (file.size() < 50) return false;
  o.control_type = be16(file, 0);
  bool long_form = o.control_type == 3;
  size_t header = long_form ? 72 : 50;
  if (file.size() < header) return false;
  size_t code_end = be32(file, long_form ? 48 : 30);
  size_t data_size = be32(file, long_form ? 52 : 34);
  size_t sym_size = be32(file, long_form ? 56 : 38);
  o.debug = long_form ? be32(file, 64) != 0 : file[42] != 0;
  // A short-form file with a code end of 60, 8 data bytes and 48 symbol bytes must hold at least
  // 116 bytes; it has 10 bytes of code and two symbol entries. These checks must pass before any
  // range is copied.
  if (code_end < header || code_end + data_size + sym_size > file.size() || sym_size % 24) return false;
  o.code.assign(file.begin() + long(header), file.begin() + long(code_end));
  o.data.assign(file.begin() + long(code_end), file.begin() + long(code_end + data_size));
  for (size_t e = code_end + data_size; e < code_end + data_size + sym_size; e += 24) {
    // strnlen stops at 13, so a name that fills its field needs no closing NUL.
    std::string name(reinterpret_cast<const char*>(&file[e]), strnlen(reinterpret_cast<const char*>(&file[e]), 13));
    char kind = char(file[e + 16]);
    // Entries with another scope or kind are passed over. If a name occurs twice, the later entry
    // replaces the earlier one.
    if (be16(file, e + 22) == 0 && (kind == 'V' || kind == 'A'))
      o.globals[name] = {int16_t(be16(file, e + 20)), kind, char(file[e + 17])};
  }
  return true;
}

bool run(object& o, int& status) {
#ifdef RUN68K
  status = run_guest(o.code, o.data, o.control_type);
  return true;
#else
  (void)o;
  // The false result lets a test tell a guest that is not built from a program that failed.
  status = -1;
  return false;
#endif
}

namespace {

// Where a global (or one of its elements) lies in Data_arr; -1 when unknown.
long where(const object& o, const std::string& name, int element, int size) {
  auto g = o.globals.find(name);
  if (g == o.globals.end()) {
    ADD_FAILURE() << "no global " << name;
    return -1;
  }
  long at = g->second.offset;
  // Four bytes precede an array's elements: element 2 of a long array at offset 10 lies at 10 + 4
  // + 8 = 22. A negative element means a plain variable, which starts at the offset itself.
  if (element >= 0) at += 4 + long(element) * size;
  // The negative case is tested first because the cast would turn it into a huge number. Adding
  // the size makes sure that the value's last byte is inside too.
  if (at < 0 || size_t(at + size) > o.data.size()) {
    ADD_FAILURE() << name << " lies outside Data_arr";
    return -1;
  }
  return at;
}

}  // namespace

int32_t long_of(const object& o, const std::string& name, int element) {
  long at = where(o, name, element, 4);
  // The failure is already recorded in where; the marker only gives the caller something to return
  // and could also occur as a real value.
  return at < 0 ? int32_t(0xDEADBEEF) : int32_t(be32(o.data, size_t(at)));
}

float real_of(const object& o, const std::string& name, int element) {
  // The four bytes are reinterpreted, not converted: 0x3F800000 becomes 1.0.
  return std::bit_cast<float>(long_of(o, name, element));
}

int byte_of(const object& o, const std::string& name, int element) {
  long at = where(o, name, element, 1);
  // A stored byte is 0 to 255, so -1 cannot be mistaken for one.
  return at < 0 ? -1 : o.data[size_t(at)];
}

}  // namespace road
