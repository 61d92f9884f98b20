// Alt-H on the launcher's lists finds each topic in the shipped GRVORTXT.HLP.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "grvortxt.h"
#include "help_file.h"

namespace {

// Scans the shipped help text for its topic markers, then looks up the number of each list and
// each of its items among them.
TEST(shipped_help, every_help_number_of_the_editor_launcher_has_a_topic) {
  std::ifstream in(HELP_PATH, std::ios::binary);
  ASSERT_TRUE(in);
  std::vector<uint8_t> text((std::istreambuf_iterator<char>(in)), {});
  // Every line must end in CR LF; a bare LF is reported with its offset.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "LF without CR at " << i;
  }
  std::vector<help_pointer_record> topics = scan_help_markers(text);
  auto has = [&](int n) {
    for (const help_pointer_record& t : topics)
      if (t.number == n) return true;
    return false;
  };
  int checked = 0;
  for (const list_record* l : {&source_and_include_list, &kpx_source_and_include_list}) {
    EXPECT_TRUE(has(l->help)) << "list topic " << l->help;
    for (int i = 0; i < l->count; ++i) {
      int n = l->items[i].help;
      // Zero means that the item has no topic of its own.
      EXPECT_TRUE(n == 0 || has(n)) << "topic " << n << " of " << l->items[i].text;
      checked += n != 0;
    }
  }
  // The count keeps the test from passing on empty lists or items without numbers.
  EXPECT_EQ(checked, 5);
}

}  // namespace
