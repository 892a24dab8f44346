#pragma once
// The instrument subcommand of logvane-cli:
//   download --gps CODE [--port PATH | --com N] (--igc DIR | --kml FILE)
//            [--overwrite] [--nosplit]
// downloads the instrument's track log and saves it exactly as the
// unattended batch run of logvane does (/GPS=CODE /IGC_LOG=DIR/ /EXIT
// /WIN=0): the same job, run by the same code. Without --port or --com the
// port of the settings is used. Messages go to standard error; with --json
// the result names the file written, the instrument and the fix count.
// Exit 0 when the file was written, 1 when the download or the save failed,
// 2 for a usage error.

#include "cli/Command.h"

namespace logvane::cli {

int RunDownload(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
                std::ostream& err);

}  // namespace logvane::cli
