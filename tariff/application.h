#pragma once

#include "tariff/program.h"

namespace tariff {

// The main() of a tariff program: the window with the program's statements
// and data, the run on activation, the end when the window closes (exit
// code 0). A session that fails to open while the window is being created
// ends the program with exit code 1 before the window is shown. With
// "--unattended" errors go to standard error and end the program with a
// non-zero exit code instead of showing a message box. A window that the
// user closes after a failure ends the program with exit code 1. With
// "--plan" no window is made: what the run would do goes to standard output
// (as JSON with "--json"), nothing is changed, and the exit code is 0 when
// every database is already updated, 2 when work is pending, 1 on an error
// or a refusal. Each database is backed up just before its pass changes it,
// unless "--no-backup" (or the setting backup=no) says otherwise.
int runApplication(int argc, char* argv[], const Program& program);

} // namespace tariff
