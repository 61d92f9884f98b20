// GRVORCM2: the second pass of the KPX compiler.
#include "pass2.h"

int main(int argc, char** argv) {
  p2_screen = hi_pass2_screen;
  return pass2_main(argc, argv);
}
