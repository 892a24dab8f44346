// logvane-sim: serves a virtual instrument on a pseudo-terminal. The first
// line of standard output is the terminal's path; it serves until killed.

#include "apps/logvane-sim/Instruments.h"
#include "sim/harness/SimProgram.h"

int main(int argc, char** argv) {
  return logvane::sim::RunSimProgram(argc, argv, logvane::simapp::Instruments());
}
