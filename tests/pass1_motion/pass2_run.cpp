// Pass 2 in process over a written i-code file (kept apart from the pass-1
// headers, whose names it shares).
#include "pass2_run.h"

#include "pass2.h"

namespace {

std::string* shown_error = nullptr;

const pass2_screen quiet{
    [] {}, [](const char*) { return 1; }, [](int) {}, [](const char*) {},
    [](const char* t) {
      if (shown_error) *shown_error = t;
    },
    [] {},
};

}  // namespace

int run_pass2(const char* base, std::string& error) {
  error.clear();
  shown_error = &error;
  reset_pass2_state();
  p2_screen = quiet;
  std::string a0 = "GRVORCM2", a1 = base;
  char* argv[] = {a0.data(), a1.data(), nullptr};
  int rc = pass2_main(2, argv);
  shown_error = nullptr;
  return rc;
}
