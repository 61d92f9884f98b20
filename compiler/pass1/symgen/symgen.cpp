/*
 * Turns readable table text into the binary symbol files that the compiler searches. parse_table
 * splits each line into fields and make_record lays them out at fixed widths; make_symbol_file
 * then sorts the finished records by key byte and puts the byte count in front. Widths, padding
 * and sort order must agree with the byte positions and the search in symfile.cpp. make_ctlverb is
 * separate and builds a text file with its offset index.
 */
#include "symgen.h"

#include <algorithm>
#include <sstream>

namespace symgen {

const char* const kinds[5] = {"PDEF", "SSYM", "LSYM", "ICBI", "CNST"};

int record_length(const std::string& kind) {
  if (kind == "PDEF") return 16;
  if (kind == "SSYM") return 25;
  if (kind == "LSYM") return 30;
  if (kind == "ICBI") return 19;
  if (kind == "CNST") return 26;
  return 0;
}

namespace {
// Column widths in record order; they add up to record_length. The last column is filler that
// stays blank when a table line gives just the documented fields.
std::vector<int> widths(const std::string& kind) {
  if (kind == "PDEF") return {12, 1, 1, 1, 1};
  if (kind == "SSYM") return {12, 1, 1, 1, 1, 1, 2, 3, 2, 1};
  if (kind == "LSYM") return {12, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  if (kind == "ICBI") return {12, 3, 1, 1, 1, 1};
  if (kind == "CNST") return {12, 1, 11, 2};
  return {};
}

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}
}  // namespace

std::string make_record(const std::string& kind, const std::vector<std::string>& fields) {
  std::vector<int> w = widths(kind);
  std::vector<std::string> f = fields;
  // Splits each pair into its letters, so "IV" fills two one-character columns and the letters
  // land at byte 21 onwards.
  if (kind == "LSYM" && f.size() > 8) {
    // Parameters are written as pairs "IV".
    std::vector<std::string> g(f.begin(), f.begin() + 8);
    for (size_t i = 8; i < f.size(); ++i)
      for (char c : f[i]) g.push_back(std::string(1, c));
    f = g;
  }
  std::string rec;
  for (size_t i = 0; i < w.size(); ++i) {
    std::string v = i < f.size() ? f[i] : "";
    // Numeric columns are filled with zeros on the left: "7" in three places becomes "007". An
    // empty hex field becomes zeros too, which matters because htol_str treats a blank as a fatal
    // error.
    bool numeric = (kind == "SSYM" && (i == 6 || i == 7 || i == 8)) || ((kind == "LSYM" || kind == "ICBI") && i == 1);
    if (numeric && v.size() < size_t(w[i])) v = std::string(size_t(w[i]) - v.size(), '0') + v;
    v.resize(size_t(w[i]), ' ');
    rec += v;
  }
  rec.resize(size_t(record_length(kind)), ' ');
  return rec;
}

std::vector<uint8_t> make_raw_file(uint32_t count, const std::string& bytes) {
  // Low byte first: a count of 300 is written as 44, 1, 0, 0.
  std::vector<uint8_t> out{uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

std::vector<uint8_t> make_symbol_file(const std::string& kind, std::vector<std::string> records) {
  size_t key = kind == "SSYM" ? 1 : 0;
  // Compares the key as an unsigned byte, as search_symbol_file does. The stable sort keeps table
  // order within a group, so of two records with one name the earlier is found.
  std::stable_sort(records.begin(), records.end(), [key](const std::string& a, const std::string& b) {
    return uint8_t(a.size() > key ? a[key] : 0) < uint8_t(b.size() > key ? b[key] : 0);
  });
  std::string bytes;
  for (const std::string& r : records) bytes += r;
  return make_raw_file(uint32_t(bytes.size()), bytes);
}

std::string file_name(const std::string& kind, const std::string& revision) {
  std::string base = kind + revision;
  if (base.size() > 8) base.resize(8);
  return base + ".IBM";
}

void make_ctlverb(const std::vector<std::string>& texts, std::string& msg, std::string& idx) {
  msg.clear();
  idx.clear();
  for (const std::string& t : texts) {
    // The offset is taken before the text is added and counts CR as well: after "AB" and a line
    // end, the next one starts at 4.
    idx += std::to_string(msg.size()) + "\r\n";
    for (char c : t) {
      if (c == '\n')
        msg += "\r\n";
      else
        msg += c;
    }
  }
}

bool parse_table(const std::string& text, table& out, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int section = -1, number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    if (t[0] == '[') {
      section = -1;
      for (int k = 0; k < 5; ++k)
        if (t == std::string("[") + kinds[k] + "]") section = k;
      if (section < 0) {
        error = "line " + std::to_string(number) + ": unknown section " + t;
        return false;
      }
      continue;
    }
    if (section < 0) {
      error = "line " + std::to_string(number) + ": record outside a section";
      return false;
    }
    std::vector<std::string> fields;
    std::string field;
    std::istringstream fs(t);
    while (std::getline(fs, field, '|')) fields.push_back(trim(field));
    // A longer name would be cut to the 12-byte column and could no longer be found under its full
    // spelling.
    if (fields.empty() || fields[0].empty() || fields[0].size() > 12) {
      error = "line " + std::to_string(number) + ": bad name";
      return false;
    }
    out.records[section].push_back(make_record(kinds[section], fields));
  }
  return true;
}

}  // namespace symgen
