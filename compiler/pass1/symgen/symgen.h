// Writer of the control's system symbol files and CTLVERB pairs from readable
// tables (the sample files shipped with the system, and test fixtures).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace symgen {

// Record lengths by kind.
int record_length(const std::string& kind);  // "PDEF" 16, "SSYM" 25, "LSYM" 30, "ICBI" 19, "CNST" 26; 0 otherwise

// One record from its fields, each padded or cut to its width:
//  PDEF: name type class access
//  SSYM: name with object requirement type access size(2 hex) offset(3 hex) number(2 dec)
//  LSYM: name number(3) function type call-class routine-class min max(hex) [type passing]...
//  ICBI: name number(3) function type count(hex)
//  CNST: name type value
// Empty fields are blanks.
std::string make_record(const std::string& kind, const std::vector<std::string>& fields);

// A whole file: the 32-bit little-endian byte count, then the records grouped by
// their key character (the second one for SSYM) in ascending order.
std::vector<uint8_t> make_symbol_file(const std::string& kind, std::vector<std::string> records);
// Raw file bytes with a given count word (for malformed fixtures).
std::vector<uint8_t> make_raw_file(uint32_t count, const std::string& bytes);

// File name of one kind and revision: <kind><rev> cut to 8, ".IBM".
std::string file_name(const std::string& kind, const std::string& revision);

// CTLVERB pair: explanation i of texts[i-1]; msg with CR LF line ends, idx with
// the decimal offset of each explanation on line i.
void make_ctlverb(const std::vector<std::string>& texts, std::string& msg, std::string& idx);

// A readable table: "[KIND]" section lines, then one record a line with fields
// separated by "|" (blanks around a field are dropped); "#" starts a comment line.
// Returns the records by kind in the order PDEF, SSYM, LSYM, ICBI, CNST.
struct table {
  std::vector<std::string> records[5];
};
bool parse_table(const std::string& text, table& out, std::string& error);
extern const char* const kinds[5];

}  // namespace symgen
