/*
 * Turns the argument list into one command call and gives the commands shared ways to report
 * trouble. RunCli sorts global options from the rest, answers help and version itself, then looks
 * the first remaining argument up in the Commands() table and hands the others to that entry's
 * function, whose return value becomes the exit code. ReportError and ReportUsage can be called
 * from the commands, so their text and JSON errors have one form. No state is kept between calls.
 */
#include "cli/Cli.h"

#include "cli/Command.h"
#include "cli/Json.h"

#ifndef LOGVANE_VERSION
// Used when the build defines no version of its own.
#define LOGVANE_VERSION "0.0.0"
#endif

namespace logvane::cli {

namespace {

constexpr const char* kProgram = "logvane-cli";

void PrintHelp(std::ostream& out) {
  out << "usage: " << kProgram << " [--json] COMMAND ARGS...\n"
      << "       " << kProgram << " --help | --version\n\n"
      << "Commands:\n";
  for (const CommandEntry& command : Commands()) {
    out << "  " << command.name << ' ' << command.arguments << "\n      " << command.summary
        << '\n';
  }
  out << "\nOptions:\n"
      << "  --json     print one JSON object on standard output\n"
      << "  --help     show this text (after a command: that command's usage)\n"
      << "  --version  show the version\n\n"
      << "A position is one argument: quote it when it holds blanks, e.g. \"N 45 30 15.5\".\n"
      << "Exit codes: 0 success, 1 the computation failed, 2 bad input or usage.\n";
}

void PrintGeneralUsage(std::ostream& err) {
  err << "usage: " << kProgram << " [--json] COMMAND ARGS... (" << kProgram
      << " --help lists the commands)\n";
}

}  // namespace

const char* VersionText() { return LOGVANE_VERSION; }

// The match is exact and respects case. The pointer refers into the static command table, so
// callers may keep it and must not free it.
const CommandEntry* FindCommand(std::string_view name) {
  for (const CommandEntry& command : Commands()) {
    if (command.name == name) {
      return &command;
    }
  }
  return nullptr;
}

std::string UsageLine(const CommandEntry& command) {
  std::string line = "usage: ";
  line += kProgram;
  line += ' ';
  line += command.name;
  if (!command.arguments.empty()) {
    line += ' ';
    line += command.arguments;
  }
  return line;
}

int ReportError(const CliOptions& options, std::ostream& out, std::ostream& err,
                std::string_view caption, std::string_view message, int exitCode) {
  // ReportUsage passes an empty caption so that its line starts with "usage:" and not with a stray
  // colon.
  if (caption.empty()) {
    err << message << '\n';
  } else {
    err << caption << ": " << message << '\n';
  }
  if (options.json) {
    JsonObject json;
    // The JSON error leaves the caption out; it goes to err alone.
    json.add("error", message);
    out << json.text() << '\n';
  }
  return exitCode;
}

int ReportUsage(const CliOptions& options, std::ostream& out, std::ostream& err,
                std::string_view commandName) {
  // A name missing from the table still yields a usable line, "usage: logvane-cli --help".
  const CommandEntry* command = FindCommand(commandName);
  const std::string line =
      command != nullptr ? UsageLine(*command) : std::string("usage: ") + kProgram + " --help";
  return ReportError(options, out, err, "", line, kExitUsage);
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CliOptions options;
  bool help = false;
  bool version = false;
  bool optionsEnded = false;
  std::vector<std::string> rest;
  for (const std::string& arg : args) {
    if (!optionsEnded) {
      // The first "--" is swallowed; a later one is passed on as an ordinary argument.
      if (arg == "--") {
        optionsEnded = true;
        continue;
      }
      if (arg == "--json") {
        options.json = true;
        continue;
      }
      if (arg == "--help" || arg == "-h") {
        help = true;
        continue;
      }
      if (arg == "--version") {
        version = true;
        continue;
      }
    }
    rest.push_back(arg);
  }

  // Version is answered when no command is given and help was not asked for: "--version --help"
  // prints the help, and "--version utm ..." runs utm.
  if (version && rest.empty() && !help) {
    if (options.json) {
      JsonObject json;
      json.add("version", std::string_view(VersionText()));
      out << json.text() << '\n';
    } else {
      out << kProgram << ' ' << VersionText() << '\n';
    }
    return kExitOk;
  }
  // Requested help goes to out with exit 0, while a call without a command is a usage error on err
  // with exit 2. Past this block rest.front() exists.
  if (rest.empty()) {
    if (help) {
      PrintHelp(out);
      return kExitOk;
    }
    PrintGeneralUsage(err);
    return kExitUsage;
  }

  const CommandEntry* command = FindCommand(rest.front());
  if (command == nullptr) {
    const std::string message = "unknown command '" + rest.front() + "'";
    err << kProgram << ": " << message << '\n';
    PrintGeneralUsage(err);
    if (options.json) {
      JsonObject json;
      json.add("error", message);
      out << json.text() << '\n';
    }
    return kExitUsage;
  }
  // Help comes before the run, so "convert --help" needs no file names and touches no file.
  if (help) {
    out << UsageLine(*command) << "\n  " << command->summary << '\n';
    return kExitOk;
  }
  // Commands count their arguments without their own name, so args[0] is the first real argument.
  rest.erase(rest.begin());
  return command->run(rest, options, out, err);
}

}  // namespace logvane::cli
