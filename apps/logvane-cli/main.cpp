// logvane-cli: the program's subcommands for scripts and shells.
#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return logvane::cli::RunCli(args, std::cout, std::cerr);
}
