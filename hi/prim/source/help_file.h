// The help file's text logic, apart from the screen: marker scan, the
// pointer path and the reading of one page of a topic.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hi.h"

constexpr int HELP_PAGE_LINES = 14;
constexpr int HELP_MAX_PAGES = 99;

// The help path with its extension replaced by ".PTR"; drive and folder kept.
std::string help_pointer_path(const std::string& help_path);
// One record per marker in file order; markers whose number does not fit 16
// bits are left out. Offsets count the bytes as stored (CR included).
std::vector<help_pointer_record> scan_help_markers(const std::vector<uint8_t>& file);

struct help_page_text {
  std::vector<std::string> lines;  // at most 14, each at most 80 characters
  bool has_next = false;
  size_t next_start = 0;           // offset of the next page when has_next
};
// The page that starts at the raw offset start.
help_page_text read_help_page(const std::vector<uint8_t>& file, size_t start);
// The first record with that number, or null.
const help_pointer_record* find_help_topic(int number);
