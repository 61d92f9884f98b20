// GRV: the entry program of the workstation, started by the outer loader.
#include "shell.h"

int main(int argc, char** argv) { shell_main(argc, argv); }
