/*
 * Passes control to grvortxt_main and returns its result as exit code.
 */
#include "grvortxt.h"

int main() { return grvortxt_main(); }
