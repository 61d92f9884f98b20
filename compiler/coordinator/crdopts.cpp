/*
 * Turns the eight 16-bit option words into file bytes and back, and into argument lists for the
 * two compiler passes. option_word ties a code to its word, and decode_defaults relies on it to
 * reject a code found in another pair's place. parse_axis_config supplies the six strings that
 * pass1_arguments joins to its switches, so both must keep the same order.
 */
#include "crdopts.h"

#include <cctype>

#include "zem/endian.h"

int option_word(int code) {
  switch (code) {
    case 0: case 1: return 0;
    case 2: case 3: return 1;
    case 4: case 5: return 2;
    case 8: case 9: return 4;
    case 10: case 11: return 5;
    case 12: case 13: return 6;
    case 14: case 15: return 7;
    default: return -1;
  }
}

const char* defaults_path(int control_type) {
  switch (control_type) {
    case 1: return "\\ZEM\\SYSTEM\\QUOB\\VORNE.DEF";
    case 2: return "\\ZEM\\SYSTEM\\KELVOR\\VORNE.DEF";
    default: return "\\ZEM\\SYSTEM\\ZEM760\\VORNE.DEF";
  }
}

coordinator_defaults decode_defaults(const std::vector<uint8_t>& bytes) {
  coordinator_defaults d = initial_defaults;
  // With 5 bytes, words 0 and 1 are read and the fifth byte is ignored, since word 2 needs 6;
  // words 2 to 7 keep their initial values. Bytes past 16 are not read.
  for (int w = 0; w < 8 && size_t(w) * 2 + 2 <= bytes.size(); ++w) {
    uint16_t v = zem::get_le16(&bytes[size_t(w) * 2]);
    // Word 3 is not an option: it goes back as it came.
    if (w == 3 || option_word(v) == w) d.word[w] = v;
  }
  return d;
}

std::vector<uint8_t> encode_defaults(const coordinator_defaults& d) {
  std::vector<uint8_t> b;
  for (uint16_t w : d.word) zem::add_le16(b, w);
  return b;
}

std::array<std::string, 6> parse_axis_config(std::string_view text) {
  std::array<std::string, 6> values;
  size_t pos = 0;
  for (int i = 0; i < 6 && pos < text.size(); ++i) {
    size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    // Only the first 79 characters of a line are looked at; the rest of a long
    // line is passed over, so it never shifts the lines after it.
    line = line.substr(0, 79);
    size_t n = 0;
    while (n < line.size() && std::isdigit(static_cast<unsigned char>(line[n]))) ++n;
    values[size_t(i)] = std::string(line.substr(0, n));
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return values;
}

std::vector<std::string> pass1_arguments(const coordinator_defaults& d, int control_type,
                                         const std::array<std::string, 6>* axes, const std::string& base) {
  std::vector<std::string> args = {"GRVORCM1"};
  // Message, width and length switches are sent only along with -l. The initial words with control
  // type 1 give GRVORCM1, -d, -c1 and the base.
  if (d.word[2] == 4) {
    args.push_back("-l");
    if (d.word[4] == 8) args.push_back("-v");
    if (d.word[0] == 1) args.push_back("-w");
    if (d.word[1] == 3) args.push_back("-n");
  }
  if (d.word[5] == 10) args.push_back("-d");
  if (d.word[6] == 12) args.push_back("-i");
  if (d.word[7] == 14) args.push_back("-g");
  if (control_type == 1) {
    args.push_back("-c1");
  } else if (control_type == 2) {
    args.push_back("-c2");
  } else if (control_type == 3 && axes) {
    static constexpr const char* switches[6] = {"-t", "-b", "-a", "-f", "-r", "-c"};
    // An empty value still sends its bare switch: "7" and "" become -t7 and -b.
    for (int i = 0; i < 6; ++i) args.push_back(std::string(switches[i]) + (*axes)[size_t(i)]);
  }
  args.push_back(base);
  return args;
}

std::vector<std::string> pass2_arguments(const coordinator_defaults& d, const std::string& base) {
  std::vector<std::string> args = {"GRVORCM2"};
  if (d.word[2] == 4) args.push_back("-l");
  args.push_back(base);
  return args;
}
