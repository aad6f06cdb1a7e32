/*
 * Hands the process arguments to Korvane_Global::Main, whose result becomes the exit code.
 */
#include "Korvane_Global.h"

int main(int argc, char **argv) { return Korvane_Global::Main(argc, argv); }
