// Program start: the command line, the splash, then the wizard until it closes.
#pragma once

namespace qvx {

// Runs the program; returns its exit code.
int runApplication(int argc, char** argv);

}  // namespace qvx
