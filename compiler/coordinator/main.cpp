/*
 * Hands control to coordinator_main, whose menu loop ends through std::exit.
 */
#include "grvorcrd.h"

int main() { return coordinator_main(); }
