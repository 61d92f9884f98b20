// Module main of GRVORCM1: the command line, the switches and the order of the
// main steps of pass 1.
#include "p1main.h"

#include <cstring>
#include <string>
#include <zem/kit.h>

#include "actions.h"
#include "errors.h"
#include "hi.h"
#include "icode.h"
#include "lexer.h"
#include "screen_host.h"
#include "symfile.h"
#include "symtab.h"

const char usage_line[] = "\nUsage: qbvorcm1 -w -n -l -v -d -i filebase";
const char banner_text[] = " KPX Compiler Pass 1 \n    Revision 2.00    \n     File: ";
const char select_text[] = " Select file to compile... ";
const char list_box_text[] = "\n Creating list file... \n ";

namespace {

struct driver_state {
  front_host inner;        // the host the driver wraps
  bool usage = false;      // the next fatal box opens with the usage line
  int banner = -1;         // information boxes, -1 when not shown
  int list_box = -1;
  switch_string words;
  std::string banner_shown;  // the box keeps a pointer to its text
};
driver_state drv;

// Value switches: the allowed values 0-7 as a bit mask, and the field.
struct value_switch {
  char letter;
  uint8_t allowed;
  int16_t front_switches::*word;    // -a, -c, -t are 16-bit numbers
  uint32_t front_switches::*mask;   // -b, -f, -r are 32-bit masks
};
constexpr value_switch value_switches[] = {
    {'a', 0x0E, &front_switches::axes, nullptr},
    {'b', 0xFE, nullptr, &front_switches::configured},
    {'c', 0x2E, &front_switches::control_type, nullptr},
    {'f', 0xFE, nullptr, &front_switches::default_object},
    {'r', 0xFF, nullptr, &front_switches::r_value},
    {'t', 0x0E, &front_switches::t_value, nullptr},
};

constexpr char flag_letters[] = "dgilnvw";

// The decimal number after the two switch characters, as atoi reads it: a
// text without digits gives 0. Large values saturate (they are out of range
// anyway) rather than wrap into the range as a 16-bit int would.
long switch_number(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  long v = 0;
  for (; *text >= '0' && *text <= '9'; ++text)
    if (v < 100000) v = v * 10 + (*text - '0');
  return negative ? -v : v;
}

void usage_fatal(int code, const char* argument) {
  drv.usage = true;
  fatal_error(code, argument);
}

void driver_error_box(void*, const char* text) {
  std::string shown = drv.usage ? std::string(usage_line) + text : std::string(text);
  drv.usage = false;
  if (drv.inner.show_error_box) drv.inner.show_error_box(drv.inner.ctx, shown.c_str());
}

void remove_box(int& handle) {
  if (handle != -1 && drv.inner.remove_info_box) drv.inner.remove_info_box(drv.inner.ctx, handle);
  handle = -1;
}

void driver_fatal_cleanup(void*) {
  remove_box(drv.list_box);
  remove_box(drv.banner);
  if (drv.inner.fatal_cleanup) drv.inner.fatal_cleanup(drv.inner.ctx);
}

int show_box(const char* text) {
  front_host& h = fe().host;
  return h.show_info_box ? h.show_info_box(h.ctx, text) : -1;
}

// The revision of the control's system files, from the current project's
// configuration. An unreadable record has shown its box; the revision stays
// empty and the symbol files cannot be found (fatal 4).
void read_project_revision() {
  project_configuration r{};
  get_config(project_array, &r);
  fe().sw.system_revision.assign(r.system_revision, strnlen(r.system_revision, sizeof r.system_revision));
  fe().sw.revision_number = r.revision_number;
}

}  // namespace

const switch_string& get_switch_string() { return drv.words; }

void bind_driver_host(const front_host& inner) {
  drv = driver_state{};
  drv.inner = inner;
  front_host h = inner;
  h.show_error_box = driver_error_box;
  h.fatal_cleanup = driver_fatal_cleanup;
  fe().host = h;
}

void set_switch_string(const char* word) { drv.words.words.emplace_back(word); }

void enter_source_file(int argc, char** argv) {
  drv.words = switch_string{};
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (a[0] == '-') {
      const value_switch* v = nullptr;
      for (const value_switch& s : value_switches)
        if (a[1] == s.letter) v = &s;
      if (v) {
        long n = switch_number(a + 2);
        if (n < 0 || n > 7 || !(v->allowed & (1u << n))) {
          fatal_error(fatal::AXIS_CONFIG, "");
          return;
        }
        if (v->word)
          fe().sw.*(v->word) = int16_t(n);
        else
          fe().sw.*(v->mask) = uint32_t(n);
        continue;
      }
      if (a[1] != '\0' && std::strchr(flag_letters, a[1])) {
        if (a[2] != '\0') {
          usage_fatal(fatal::INVALID_SWITCH, a);
          return;
        }
        set_switch_string(a);
        continue;
      }
      usage_fatal(fatal::UNRECOGNIZED_SWITCH, a);
      return;
    }
    if (drv.words.has_base) {
      usage_fatal(fatal::SECOND_BASE, a);
      return;
    }
    drv.words.has_base = true;
    set_switch_string(a);
  }
}

void init_switches() {
  front_switches& sw = fe().sw;
  sw.debug = sw.warnings = sw.include_listing = sw.listing = sw.verbose = false;
  sw.page_width = 80;
  sw.page_length = 58;
}

void parse_switch_string() {
  front_switches& sw = fe().sw;
  for (const std::string& w : drv.words.words) {
    if (w.size() != 2 || w[0] != '-') continue;  // the file base
    switch (w[1]) {
      case 'd': sw.debug = true; break;
      case 'g': sw.warnings = true; break;
      case 'i': sw.include_listing = true; break;
      case 'l': sw.listing = true; break;
      case 'n': sw.page_length = 64; break;
      case 'v': sw.verbose = true; break;
      case 'w': sw.page_width = 120; break;
      default: break;
    }
  }
}

void get_file_base() {
  if (drv.words.has_base) {
    for (const std::string& w : drv.words.words)
      if (w[0] != '-') fe().sw.file_base = w;
    return;
  }
  int box = show_box(select_text);
  char name[82] = {};
  int r = select_file("*.VOR", 1, name);
  remove_box(box);
  if (r != 0) {
    fatal_error(fatal::OPERATOR, "");
    return;
  }
  std::string base = name;
  fe().sw.file_base = base.substr(0, base.find('.'));
}

int run_pass1(int argc, char** argv) {
  compile_state& S = cs();
  try {
    enter_source_file(argc, argv);
    init_switches();
    parse_switch_string();
    get_file_base();
    const std::string base = fe().sw.file_base;
    // An i-code file of an earlier run must not outlive this compilation,
    // whatever ends it.
    remove_icode_file(base.c_str());

    drv.banner_shown = banner_text + base;
    drv.banner = show_box(drv.banner_shown.c_str());

    // Without a known control type there is no symbol directory to read.
    if (control_directory(fe().sw.control_type)[0] == '\0') fatal_error(fatal::AXIS_CONFIG, "");
    read_project_revision();
    read_all_symbol_files();

    init_error_handler();
    init_bi_q();
    init_rout_q(S);
    reset_include_depth();
    init_internal_tbls();
    init_for_stack(S);
    if (fe().sw.debug) init_step_buffer();
    init_i_code(S.ic);

    if (!open_source_file(base.c_str())) fatal_error(fatal::SOURCE_OPEN, base.c_str());
    parse_program(S);
    check_error_limit();

    show_totals_box();
    if (fe().sw.listing) {
      drv.list_box = show_box(list_box_text);
      write_listing();
      remove_box(drv.list_box);
    }
    if (get_error_count() == 0) write_icode_file(S.ic, base.c_str());

    close_source_files();
    close_error_file();
    remove_box(drv.banner);
    return get_error_count() > 0 ? 1 : 0;
  } catch (const front_fatal&) {
    close_source_files();
    close_error_file();
    return 1;
  }
}

int pass1_main(int argc, char** argv) {
  static screen_host_state screen;
  initialize_screen(0);
  bind_driver_host(make_screen_host(&screen));
  int code = run_pass1(argc, argv);
  if (kit::active()) kit::endwin();
  return code;
}
