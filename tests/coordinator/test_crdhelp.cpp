// Alt-H on any menu, item, list or box of the coordinator finds its topic in the
// shipped GRVORCRD.HLP, and Alt-H outside the menus finds topic 1.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "grvorcrd.h"
#include "help_file.h"

namespace {

TEST(shipped_help, every_help_number_of_the_coordinator_has_a_topic) {
  std::ifstream in(HELP_PATH, std::ios::binary);
  ASSERT_TRUE(in);
  std::vector<uint8_t> text((std::istreambuf_iterator<char>(in)), {});
  // DOS text: CR LF line ends, lines the help window can show.
  size_t line = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "LF without CR at " << i;
    EXPECT_LE(i - line, 81u) << "line ending at " << i;
    line = i + 1;
  }
  std::vector<help_pointer_record> topics = scan_help_markers(text);
  auto has = [&](int n) {
    for (const help_pointer_record& t : topics)
      if (t.number == n) return true;
    return false;
  };
  std::vector<std::pair<std::string, int>> numbers = {{"outside any menu", 1}};
  for (const menu_record* m : {&file_menu, &form_menu, &options_menu, &errors_menu}) {
    numbers.push_back({m->title, m->help});
    for (int g = 0; g < m->group_count; ++g)
      for (int i = 0; i < m->groups[g].count; ++i)
        numbers.push_back({m->groups[g].items[i].text, m->groups[g].items[i].help});
  }
  for (const list_record* l : {&print_type_list, &edit_type_list, &delete_type_list}) {
    numbers.push_back({"list", l->help});
    for (int i = 0; i < l->count; ++i) numbers.push_back({l->items[i].text, l->items[i].help});
  }
  for (const info_record* b : {&box50, &box51, &box52, &box53, &box54, &select_to_compile, &about_box})
    numbers.push_back({b->text, b->help});
  ASSERT_GT(numbers.size(), 40u);
  for (const auto& [what, n] : numbers) EXPECT_TRUE(n == 0 || has(n)) << "topic " << n << " of " << what;
}

}  // namespace
