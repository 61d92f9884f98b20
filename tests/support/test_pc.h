// What the tests of whole programs share: a temporary PC folder of their own,
// host files in and out, and the little-endian pokes fixture records are made of.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zt {

// A fresh folder /tmp/<tag>.XXXXXX for one test's PC; "" when none could be made.
std::string make_temp_pc(const char* tag);
// Removes a test's PC folder and all in it, quietly.
void remove_tree(const std::string& host);

// Writes a host file whole, making its folders.
void write_file(const std::string& host, const std::string& bytes);
// A host file's bytes; "" when it cannot be read.
std::string read_file(const std::string& host);

void put16(std::vector<uint8_t>& b, size_t at, int v);
void put_text(std::vector<uint8_t>& b, size_t at, const std::string& s);
int get16(const std::string& b, size_t at);

}  // namespace zt
