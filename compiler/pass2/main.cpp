// GRVORCM2: the second pass of the KPX compiler.
#include "pass2.h"

int main(int argc, char** argv) { return pass2_main(argc, argv); }
