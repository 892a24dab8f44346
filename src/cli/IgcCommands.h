#pragma once
// The IGC subcommands of logvane-cli:
//   verify FILE.igc   checks the file's G security record: prints
//                     "Security check PASSED", "Security check FAILED" or
//                     "No security record"; exit 0 only when it passed,
//                     1 when it did not, 2 when the file cannot be read
//   info FILE.igc     number of fixes, first and last fix time (UTC) and the
//                     duration between them; exit 1 when the reader refuses
//                     the file, 2 when it cannot be read

#include "cli/Command.h"

namespace logvane::cli {

int RunIgcVerify(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
                 std::ostream& err);
int RunIgcInfo(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
               std::ostream& err);

}  // namespace logvane::cli
