// GRVORCM1: the first pass of the KPX compiler.
#include "p1main.h"

int main(int argc, char** argv) { return pass1_main(argc, argv); }
