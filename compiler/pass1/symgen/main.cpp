// Build-time tool: writes the sample system symbol files and the CTLVERB pair
// of every control family from the readable tables.
//   symgen <tables folder> <output folder> <revision text>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "symgen.h"

namespace {

bool read_text(const std::string& path, std::string& out) {
  // Binary mode keeps any CR in the text; trim removes it from table lines later. A false result
  // means the file could not be opened.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

bool write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  // Closing before the test makes a failed flush count as a failed write.
  out.close();
  return bool(out);
}

// "@<n>" lines start the explanation of number n.
std::vector<std::string> parse_explanations(const std::string& text) {
  std::vector<std::string> texts;
  std::istringstream in(text);
  std::string line;
  int current = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '#') continue;
    if (!line.empty() && line[0] == '@') {
      current = std::stoi(line.substr(1));
      // Numbers may skip: "@3" after "@1" grows the list to three and leaves number 2 empty. Lines
      // ahead of the first "@" line are dropped.
      if (int(texts.size()) < current) texts.resize(size_t(current));
      continue;
    }
    if (current > 0) texts[size_t(current) - 1] += line + "\n";
  }
  return texts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: symgen <tables> <output> <revision>\n";
    return 2;
  }
  std::string tables = argv[1], output = argv[2], revision = argv[3];
  std::string common, verbs;
  if (!read_text(tables + "/common.tab", common) || !read_text(tables + "/ctlverb.txt", verbs)) {
    std::cerr << "symgen: cannot read the tables in " << tables << "\n";
    return 1;
  }
  std::string msg, idx;
  symgen::make_ctlverb(parse_explanations(verbs), msg, idx);
  // These names must match those of control_directory, which the compiler uses to build its paths.
  for (const char* dir : {"QUOB", "KELVOR", "ZEM760", "HERON"}) {
    std::string extra;
    // The result is ignored on purpose of the flow: without a family table, extra stays empty and
    // the family gets the common records alone.
    read_text(tables + "/" + dir + ".tab", extra);
    symgen::table t;
    std::string error;
    // The added newline keeps the last common line apart from the first family line. Line numbers
    // in errors count through the joined text.
    if (!symgen::parse_table(common + "\n" + extra, t, error)) {
      std::cerr << "symgen: " << dir << ": " << error << "\n";
      return 1;
    }
    // The stream does not create folders, so each family folder must exist beforehand.
    std::string folder = output + "/" + dir + "/";
    for (int k = 0; k < 5; ++k) {
      std::vector<uint8_t> bytes = symgen::make_symbol_file(symgen::kinds[k], t.records[k]);
      if (!write_bytes(folder + symgen::file_name(symgen::kinds[k], revision), std::string(bytes.begin(), bytes.end()))) {
        std::cerr << "symgen: cannot write " << folder << "\n";
        return 1;
      }
    }
    if (!write_bytes(folder + "CTLVERB.msg", msg) || !write_bytes(folder + "CTLVERB.idx", idx)) return 1;
  }
  return 0;
}
