#pragma once
// The subcommands of logvane-cli: each is a plain function over its
// arguments, writing its result to out and its complaints to err, and
// returning the process exit code (0 success, 1 the work failed, 2 bad
// input or usage).

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace logvane::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct CliOptions {
  bool json = false;  // one JSON object per call on stdout
};

using CommandFunction = int (*)(const std::vector<std::string>& args, const CliOptions& options,
                                std::ostream& out, std::ostream& err);

struct CommandEntry {
  std::string_view name;
  CommandFunction run = nullptr;
  std::string_view arguments;  // shown in the usage line
  std::string_view summary;  // one line for --help
};

// Every subcommand, in the order --help lists them (CommandTable.cpp).
std::span<const CommandEntry> Commands();

// The entry of that name, or nullptr.
const CommandEntry* FindCommand(std::string_view name);

// "usage: logvane-cli NAME ARGUMENTS"
std::string UsageLine(const CommandEntry& command);

// Reports a failure the way every command does: "caption: message" on err
// and, with --json, {"error":"message"} on out. Returns exitCode.
int ReportError(const CliOptions& options, std::ostream& out, std::ostream& err,
                std::string_view caption, std::string_view message, int exitCode = kExitUsage);

// A wrong number of arguments: the command's usage line on err (and as the
// JSON error with --json). Returns kExitUsage.
int ReportUsage(const CliOptions& options, std::ostream& out, std::ostream& err,
                std::string_view commandName);

}  // namespace logvane::cli
