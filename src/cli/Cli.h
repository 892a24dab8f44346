#pragma once
// logvane-cli: global options, then a subcommand from the command table.
//   logvane-cli [--json] COMMAND ARGS...
//   logvane-cli --help | --version
// The options --json, --help (-h) and --version are recognised anywhere
// as whole arguments, up to a "--" that ends them; every other argument
// is handed to the command as it is (so "-45 30" is a latitude).

#include <ostream>
#include <string>
#include <vector>

namespace logvane::cli {

// args are argv[1..]. Returns the exit code.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// "0.1.0"
const char* VersionText();

}  // namespace logvane::cli
