// The control-family table: menus by control type, the tools and file entries of
// each application, activation of an application and the file-type lists.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "families.h"
#include "shell.h"
#include "temp_pc.h"
#include "zem/kit.h"

namespace fs = std::filesystem;

namespace {

// Flattens a menu into its item texts, group by group in table order. Group boundaries are lost,
// so a comparison with the result checks the wording and order of items but not how they are
// grouped.
std::vector<std::string> texts(const menu_record* m) {
  std::vector<std::string> t;
  for (int g = 0; g < m->group_count; ++g)
    for (int i = 0; i < m->groups[g].count; ++i) t.push_back(m->groups[g].items[i].text);
  return t;
}

TEST(families, names_and_new_project_offers) {
  // The type number is the key for find_family. The code name doubles as the folder name under
  // ZEM/SYSTEM, so changing it also moves where the revision file is looked for.
  struct row {
    int type;
    const char *code, *status, *display;
  } rows[] = {{0, "VELLO", "Vello", "LX-40"},
              {1, "QUOB", "Quob", "ZEM-740"},
              {2, "KELVOR", "Kelvor", "ZEM-740-X"},
              {3, "ZEM760", "ZEM760", "ZEM-760"},
              {4, "QV70", "Qv70", "QV70"}};
  for (const row& r : rows) {
    const control_family* f = find_family(r.type);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->code_name, r.code);
    EXPECT_STREQ(f->status_name, r.status);
    EXPECT_STREQ(f->display_name, r.display);
  }
  // Types run from 0 to 4, so -1 and 5 are the nearest numbers outside the table on either side.
  for (int bad : {-1, 5, 100}) EXPECT_EQ(find_family(bad), nullptr);
  // Type 0 has six applications, so index 5 is the last valid one and 6, in the next list, the
  // first past the end. The pairs {5, 0} and {-1, 0} have a valid index under a bad type, which
  // must give null as well.
  EXPECT_EQ(find_application(0, 5) != nullptr, true);
  for (auto [type, index] : std::vector<std::pair<int, int>>{{0, 6}, {1, 4}, {3, -1}, {5, 0}, {-1, 0}})
    EXPECT_EQ(find_application(type, index), nullptr) << type << " " << index;

  temp_pc pc;
  // Being offered takes a regular FIRMWARE.REV in the family's own folder. Type 4 has one here and
  // is still refused, type 1 has only a folder of that name, and types 0 and 2 have nothing, so 3
  // alone remains.
  pc.write("ZEM/SYSTEM/ZEM760/FIRMWARE.REV", "rev\n");
  pc.write("ZEM/SYSTEM/QV70/FIRMWARE.REV", "rev\n");
  fs::create_directories(pc.c("ZEM/SYSTEM/QUOB/FIRMWARE.REV"));  // a folder is no file
  for (int t = -1; t <= 5; ++t) EXPECT_EQ(family_offered(t), t == 3) << t;
}

TEST(families, sample_revision_files_install_each_family) {
  temp_pc pc;
  // Stops before type 4, which is not offered even with a revision file present.
  for (int type = 0; type < 4; ++type) {
    std::string code = find_family(type)->code_name;
    fs::create_directories(pc.c("ZEM/SYSTEM/" + code));
    fs::copy_file(std::string(DATA_PC) + "/ZEM/SYSTEM/" + code + "/FIRMWARE.REV",
                  pc.c("ZEM/SYSTEM/" + code + "/FIRMWARE.REV"));
    EXPECT_TRUE(family_offered(type)) << code;
    std::string text;
    // Reads through the DOS path the same file that was just copied on the host side, so the path
    // mapping is exercised along with the parsing of the revision.
    ASSERT_EQ(dos::read_text_file(("\\ZEM\\SYSTEM\\" + code + "\\FIRMWARE.REV").c_str(), text), 0);
    EXPECT_EQ(firmware_revision(text), "02.00") << code;
  }
}

TEST(families, application_menus_by_type) {
  // Type 2 has no row because it shares the descriptor of type 1, which is checked by pointer
  // after the loop.
  struct row {
    int type, help;
    std::vector<std::string> items;
    std::vector<int> helps;
    std::vector<const char*> dirs;
  } rows[] = {
      {0, 200,
       {" QPR             (A) ", " RLX             (P) ", " I/O Assignments (I) ", " Part Program    (R) ",
        " Upload          (U) ", " Download        (D) "},
       {201, 202, 203, 206, 204, 205},
       {"QPR", "RLX", "IO", "PP", ".", "."}},
      {1, 400, {" QPR      (A) ", " KPX      (M) ", " Upload   (U) ", " Download (D) "}, {401, 402, 403, 404},
       {"QPR", "VORNE", ".", "."}},
      {3, 600, {" QPR      (A) ", " KPX      (M) ", " Upload   (U) ", " Download (D) "}, {601, 602, 603, 604},
       {"QPR", "VORNE", ".", "."}},
      {4, 500,
       {" RLX             (P) ", " I/O Assignments (I) ", " Upload          (U) ", " Download        (D) "},
       {502, 503, 504, 505},
       {"RLX", "IO", ".", "."}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    const family_descriptor* d = find_family(r.type)->descriptor;
    const menu_record* m = d->application_menu;
    EXPECT_STREQ(m->title, " F3-Application ");
    EXPECT_EQ(m->key, key::F3);
    EXPECT_EQ(m->help, r.help);
    EXPECT_EQ(texts(m), r.items);
    // Has to stop the test on a mismatch, since the loop below uses app_count to index the
    // expected vectors too.
    ASSERT_EQ(d->app_count, int(r.items.size()));
    for (int i = 0; i < d->app_count; ++i) {
      const menu_item& it = m->groups[0].items[i];
      EXPECT_EQ(it.help, r.helps[size_t(i)]);
      EXPECT_EQ(it.key, r.items[size_t(i)][r.items[size_t(i)].size() - 3]);  // the letter in brackets
      EXPECT_EQ(it.action, activate_application);
      // The argument is the item's position, and activate_application takes it as the application
      // index. The order of menu items, applications and folders must therefore stay the same when
      // an entry is added or moved.
      EXPECT_EQ(it.arg, uint32_t(i));
      EXPECT_STREQ(d->dirs[i], r.dirs[size_t(i)]);
    }
  }
  // A ZEM-740-X is a ZEM-740 to the shell; new-project folders are the first entries.
  EXPECT_EQ(find_family(2)->descriptor, find_family(1)->descriptor);
  // Type 0 has six entries but four project folders: QPR, RLX, IO and PP. The "." entries for
  // Upload and Download have to stay behind them, or the count would take in the wrong ones.
  EXPECT_EQ(find_family(0)->descriptor->dir_count, 4);
  EXPECT_EQ(find_family(3)->descriptor->dir_count, 2);
  EXPECT_EQ(find_family(4)->descriptor->dir_count, 2);
}

// Every application of every type: its F4 menu matches its program list, help
// numbers stay in the family's own range, and file entries follow has-files.
TEST(families, every_application_is_consistent) {
  // Indexed by control type. Types 1 and 2 share 400, and type 4 lies below type 3, so the ranges
  // do not rise with the type.
  const int range[] = {200, 400, 400, 600, 500};
  for (int type = 0; type < FAMILY_COUNT; ++type) {
    const family_descriptor* d = find_family(type)->descriptor;
    for (int a = 0; a < d->app_count; ++a) {
      SCOPED_TRACE(std::to_string(type) + "/" + std::to_string(a));
      const application_record& app = d->apps[a];
      const menu_record* m = app.utility_menu;
      EXPECT_STREQ(m->title, " F4-Utility ");
      EXPECT_EQ(m->key, key::F4);
      EXPECT_EQ(m->group_count, 1);
      // Integer division drops the last two digits: 423 / 100 * 100 gives 400.
      EXPECT_EQ(m->help / 100 * 100, range[type]);
      ASSERT_EQ(m->groups[0].count, app.tool_count);
      for (int i = 0; i < app.tool_count; ++i) {
        const menu_item& it = m->groups[0].items[i];
        EXPECT_EQ(it.action, launch_menu_program);
        EXPECT_EQ(it.arg, uint32_t(i));
        EXPECT_EQ(it.help / 100 * 100, range[type]) << it.text;
        std::string p = app.tools[i].program;
        EXPECT_EQ(p.substr(p.size() - 4), ".EXE");
      }
      // The folder "." marks an application that works in the project folder itself. Such an
      // application must have no handlers, and its masks are not looked at below.
      bool files = std::strcmp(d->dirs[a], ".") != 0;
      EXPECT_EQ(app.has_files != 0, files);
      for (int op = 0; op < FILE_OP_COUNT; ++op) {
        EXPECT_EQ(app.handlers[op] != nullptr, files);
        if (!files) continue;
        // Each mask list ends with an empty string, not a null pointer. Without that entry the
        // count below would run past the end of the list.
        const char* const* masks = app.masks[op];
        int n = 0;
        while (masks[n][0]) ++n;
        EXPECT_GT(n, 0);
      }
    }
  }
}

// One expected line of an F4 menu together with its program entry. A null mask means the table
// must hold a null pointer there, not an empty string.
struct tool {
  const char *text;
  int help;
  const char *program, *mask;
};

// Compares one application's whole tool list, in order. A failed ASSERT leaves only this helper,
// so the calls after it in the test still run; the trace tells which type and application failed.
void expect_tools(int type, int app, int help, const std::vector<tool>& tools) {
  SCOPED_TRACE(std::to_string(type) + "/" + std::to_string(app));
  const application_record* a = find_application(type, app);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->utility_menu->help, help);
  ASSERT_EQ(a->tool_count, int(tools.size()));
  for (size_t i = 0; i < tools.size(); ++i) {
    const menu_item& it = a->utility_menu->groups[0].items[i];
    EXPECT_STREQ(it.text, tools[i].text);
    EXPECT_EQ(it.help, tools[i].help);
    // Item texts end in the key letter, a bracket and a space, so the letter is third from the
    // end. " QPR      (A) " has 14 characters, and index 11 is the A.
    EXPECT_EQ(it.key, tools[i].text[std::strlen(tools[i].text) - 3]);
    EXPECT_STREQ(a->tools[i].program, tools[i].program);
    if (tools[i].mask)
      EXPECT_STREQ(a->tools[i].mask, tools[i].mask);
    else
      EXPECT_EQ(a->tools[i].mask, nullptr);
  }
}

TEST(families, kpx_tools_of_the_740_and_the_760) {
  expect_tools(1, 1, 420,
               {{" KPX Syntax Edit    (M) ", 421, "GRVOREDT.EXE", nullptr},
                {" Text Edit          (T) ", 423, "GRVORTXT.EXE", nullptr},
                {" Compile            (C) ", 422, "GRVORCRD.EXE", "*.VOR"},
                {" File Managment     (F) ", 405, "GRVORMGT.EXE", nullptr}});
  // Unlike type 1, type 3 has a fifth tool that depends on *.QOB, and its file management entry
  // has another text for the same program. That entry's help number, 605, lies outside the 62x
  // block of its neighbours.
  expect_tools(3, 1, 620,
               {{" KPX Syntax Edit    (M) ", 621, "GRVOREDT.EXE", nullptr},
                {" Text Edit          (T) ", 623, "GRVORTXT.EXE", nullptr},
                {" Compile            (C) ", 622, "GRVORCRD.EXE", "*.VOR"},
                {" Data Management    (D) ", 624, "GRVORSDM.EXE", "*.QOB"},
                {" ZEM-760 file mngt. (F) ", 605, "GRVORMGT.EXE", nullptr}});
  expect_tools(3, 0, 610,
               {{" Edit     (E) ", 611, "GRQPREDT.EXE", nullptr}, {" Document (D) ", 612, "GRQPRDOC.EXE", "*.QPR"}});
  expect_tools(1, 2, 430,
               {{" Get QPR params (A) ", 431, "GRUPLQPR.EXE", nullptr},
                {" Get KPX progs  (M) ", 432, "GRUPLVOR.EXE", nullptr}});
  expect_tools(3, 3, 640,
               {{" Send QPR params (A) ", 641, "GRDNLQPR.EXE", nullptr},
                {" Send KPX progs  (M) ", 642, "GRDNLVOR.EXE", nullptr}});
  expect_tools(0, 1, 220,
               {{" Ladder editor     (L) ", 221, "GRRLXEDT.EXE", nullptr},
                {" Message editor    (G) ", 227, "GRRLXMED.EXE", nullptr},
                {" Compile           (C) ", 222, "VLRLXCOM.EXE", "*.RLX"},
                {" Document          (D) ", 223, "GRRLXDOC.EXE", "*.RLX"},
                {" Edit build config (E) ", 224, "GRRLXTXT.EXE", nullptr},
                {" Build             (B) ", 225, "VLRLXBLD.EXE", "*.CON"},
                {" Monitor           (M) ", 226, "GRRLXMON.EXE", "*.NCD"}});
  expect_tools(4, 3, 550, {{" Send RLX and I/O (P) ", 552, "QVDNLRLX.EXE", nullptr}});
}

TEST(families, item_names_for_the_status_line) {
  char name[20];
  // The leading space and the bracketed letter go, but the padding before the bracket stays, so
  // the name keeps its nine characters.
  item_name(" QPR      (A) ", name);
  EXPECT_STREQ(name, "QPR      ");
  item_name(" I/O Assignments (I) ", name);
  EXPECT_STREQ(name, "I/O Assignments ");
  // Here the name ends before the full stop, which leaves 17 characters plus the terminator in the
  // 20-byte buffer.
  item_name(" ZEM-760 file mngt. (F) ", name);
  EXPECT_STREQ(name, "ZEM-760 file mngt");
  item_name("", name);
  EXPECT_STREQ(name, "");
}

struct activation : ::testing::Test {
  temp_pc pc;
  // The shell keeps its state in globals that outlive a test, so the project, configuration and
  // current folder are set afresh each time. Only the QPR folder is made; the tests rely on VORNE
  // and IO being absent.
  void SetUp() override {
    kit::init_memory();
    beeper_status = 1;
    std::strcpy(project_array, "P1");
    project_status = 1;
    grv.config = project_configuration{};
    grv.config.control_type = 1;
    fs::create_directories(pc.c("ZEM/USER/P1/QPR"));
    dos::chdir("C:\\ZEM\\USER\\P1");
  }
  // Returns a reference into the live F1 menu, so a test sees what the latest activation put
  // there.
  menu_item& f1(int group, int item) { return file_menu.groups[group].items[item]; }
};

TEST_F(activation, follows_the_application_into_its_folder) {
  // VORNE is missing: it is made again.
  EXPECT_EQ(activate_application(1), 0);
  EXPECT_EQ(dos::getcwd(), "C:\\ZEM\\USER\\P1\\VORNE");
  EXPECT_TRUE(fs::is_directory(pc.c("ZEM/USER/P1/VORNE")));
  EXPECT_EQ(grv.config.application, 1);
  EXPECT_STREQ(application_array, "KPX      ");
  EXPECT_EQ(application_status, 1);
  EXPECT_EQ(kit::screen_row(0).substr(34, 9), "KPX      ");
  const application_record* kpx = find_application(1, 1);
  // Activation copies the application's handlers into the F1 menu. Group 1 holds the copy entries,
  // group 2 print and group 3 type.
  EXPECT_EQ(f1(1, 0).action, kpx->handlers[COPY_FILE]);
  EXPECT_EQ(f1(1, 3).action, kpx->handlers[COPY_FROM_PROJ]);
  EXPECT_EQ(f1(2, 0).action, kpx->handlers[PRINT_FILE]);
  EXPECT_EQ(f1(3, 0).action, kpx->handlers[TYPE_FILE]);

  // Upload stays in the project folder, with no file entries.
  EXPECT_EQ(activate_application(2), 0);
  // The shell was in VORNE, so "." has to mean the project folder and not wherever the shell
  // happens to be.
  EXPECT_EQ(dos::getcwd(), "C:\\ZEM\\USER\\P1");
  EXPECT_STREQ(application_array, "Upload   ");
  // All six file entries must be cleared, or F1 would still run the handlers of KPX on the project
  // folder.
  for (auto [g, i] : std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}, {3, 0}})
    EXPECT_EQ(f1(g, i).action, nullptr);

  // The same index 2 now selects I/O Assignments, because the lookup uses the current control
  // type. The IO folder did not exist either and is made on the way.
  grv.config.control_type = 0;
  EXPECT_EQ(activate_application(2), 0);
  EXPECT_EQ(dos::getcwd(), "C:\\ZEM\\USER\\P1\\IO");
  EXPECT_STREQ(application_array, "I/O Assignments ");
}

TEST_F(activation, refuses_what_lies_outside_the_table) {
  activate_application(0);
  int beeps = kit::beep_count();
  EXPECT_EQ(activate_application(4), 1);
  // Becomes the largest 32-bit value, which must be refused and not wrapped back to a negative
  // index.
  EXPECT_EQ(activate_application(uint32_t(-1)), 1);
  grv.config.control_type = 7;
  EXPECT_EQ(activate_application(0), 1);
  // A bad index or type is refused silently with 1, unlike a folder that cannot be made, which
  // beeps and shows a message.
  EXPECT_EQ(kit::beep_count(), beeps);
  EXPECT_EQ(grv.config.application, 0);
  EXPECT_EQ(dos::getcwd(), "C:\\ZEM\\USER\\P1\\QPR");
}

TEST_F(activation, a_folder_that_cannot_be_made_keeps_the_old_application) {
  activate_application(0);
  // A plain file of that name means the folder can be neither entered nor created.
  pc.write("ZEM/USER/P1/VORNE", "a file in the folder's place");
  int beeps = kit::beep_count();
  // This key answers the message. That it is gone afterwards shows the message did wait for a key.
  kit::push_keys({'x'});
  EXPECT_EQ(activate_application(1), 1);
  EXPECT_EQ(kit::beep_count(), beeps + 1);
  EXPECT_FALSE(kit::key_waiting());
  EXPECT_EQ(dos::getcwd(), "C:\\ZEM\\USER\\P1\\QPR");
  EXPECT_EQ(grv.config.application, 0);
  EXPECT_STREQ(application_array, "QPR      ");
}

TEST_F(activation, list_entries_offer_the_types_that_have_files) {
  fs::create_directories(pc.c("ZEM/USER/P1/VORNE"));
  pc.write("ZEM/USER/P1/VORNE/PROG.VOR", "v");
  pc.write("ZEM/USER/P1/VORNE/PROG.QOB", "q");
  // Sets the F1 handlers and moves into VORNE, where the files are looked for; the Delete entry
  // called below depends on both.
  activate_application(1);
  // Delete: Include has no file and is passed over, Executable deletes the object.
  kit::push_keys({'I', 'E', 13});
  file_menu.groups[1].items[2].action(0);
  EXPECT_FALSE(kit::key_waiting());
  EXPECT_FALSE(fs::exists(pc.c("ZEM/USER/P1/VORNE/PROG.QOB")));
  EXPECT_TRUE(fs::exists(pc.c("ZEM/USER/P1/VORNE/PROG.VOR")));
  // Esc (the Cancel line's key) does nothing.
  kit::push_keys({27});
  file_menu.groups[1].items[2].action(0);
  EXPECT_FALSE(kit::key_waiting());
  EXPECT_TRUE(fs::exists(pc.c("ZEM/USER/P1/VORNE/PROG.VOR")));

  // The preparation on a list of one's own: the n-th selectable line per type.
  menu_item items[] = {{" title ", -1, 0, NOT_SELECTABLE, nullptr, 0}, {"a", 'S', 0, DISABLED, nullptr, 9},
                       {"b", 'I', 0, ENABLED, nullptr, 10},             {"c", 'E', 0, DISABLED, nullptr, 18},
                       {"", -1, 0, NOT_SELECTABLE, nullptr, 0},         {"x", 27, 0, DISABLED, nullptr, 27}};
  list_record list = {4, 28, 0, 6, items};
  // Types pair with selectable lines only: 9 with a, 10 with b and 18 with c. The title and the
  // blank line use up no type, and -1 ends the list before x is reached.
  const int types[] = {9, 10, 18, -1};
  enable_existing_file_types(&list, types);
  // States are written both ways: a starts disabled and is enabled by PROG.VOR, while b starts
  // enabled and is disabled for want of a file.
  EXPECT_EQ(items[1].state, ENABLED);
  EXPECT_EQ(items[2].state, DISABLED);
  EXPECT_EQ(items[3].state, DISABLED);  // PROG.QOB is gone
  EXPECT_EQ(items[5].state, DISABLED);  // the line after the types is not touched
  // Looks at no files: b and c become selectable although nothing of their types exists, while the
  // title keeps its state.
  enable_all_file_types(&list, types);
  EXPECT_EQ(items[2].state, ENABLED);
  EXPECT_EQ(items[3].state, ENABLED);
  EXPECT_EQ(items[0].state, NOT_SELECTABLE);
}

}  // namespace
