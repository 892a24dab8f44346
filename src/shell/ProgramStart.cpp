#include "shell/ProgramStart.h"

#include <sys/stat.h>

#include <cstdio>
#include <iostream>

#include "cmdline/CommandLine.h"
#include "platform/NotifyTarget.h"
#include "shell/BatchRun.h"
#include "shell/KmlCommands.h"
#include "shell/ProgramCommands.h"
#include "shell/Shell.h"

namespace logvane::shell {

namespace {

constexpr const char kUsage[] =
    "Usage: logvane                      open the main window\n"
    "       logvane FILE                 open a track log file in the main window\n"
    "       logvane /KEYWORD[=value]...  run one batch job\n"
    "       logvane --help | --version\n"
    "\n"
    "Jobs: /KML_LOG=file /OZI_LOG=file /RD_LOG=file /IGC_LOG=folder/ /MPS_LOG=file\n"
    "      /RD_WPT=file /RD_GEO_WPT=file /WR_WPT=file /WR_WPT2=file /WR_CTR=file\n"
    "      /IGC2KML=file /DAT2KML=file /LOGFILE=file /COMP_LOG=KML|IGC /USERNAME=name\n"
    "Options: /GPS=instrument /COM=n /USB /PILOT=name /ID=glider /EXIT /OVERWRITE\n"
    "      /WIN=0|1|2 /NOTIFY=name /SESSION=n /SENDLOG=seconds /POSX=x /POSY=y\n"
    "      /COMP_DIR=folder /COMP_FS=file /COMP_SPECIAL /COMPID=n /CIVLID=n\n"
    "      /FILTER=YYYYMMDDhhmmss /NOSPLIT /NOCHECK /PWROFF\n"
    "Instruments: GARMIN MLR TOPNAV LOGIT IQCOMPEO GRAVITER MAGELLAN XCTRAINER XCT_MXP\n"
    "      FLYMASTER DSX MLRC IQBASIC MTK\n"
    "\n"
    "A value with blanks is quoted: /KML_LOG=\"my flight.kml\". /WIN=0 runs without a\n"
    "window. Exit code: 0 when the job was done, 1 when it failed, 2 for a command\n"
    "line that is not understood.\n";

bool ExistingFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

std::optional<int> PrintInformation(std::span<const std::string> arguments, std::ostream& out) {
  if (arguments.empty()) return std::nullopt;
  if (arguments.front() == "--help") {
    out << kUsage;
    return 0;
  }
  if (arguments.front() == "--version") {
    char version[32];
    std::snprintf(version, sizeof version, "Logvane %d.%02d\n", kProgramVersion / 100,
                  kProgramVersion % 100);
    out << version;
    return 0;
  }
  return std::nullopt;
}

int ProgramStart(std::span<const std::string> arguments, FrontEnd& frontEnd) {
  cmdline::ParseSeams seams;
  seams.resolveNotifyPath = platform::ResolveNotifyPath;
  seams.notifyListenerExists = platform::NotifyListenerExists;
  seams.existingFile = ExistingFile;

  const std::string commandLine = cmdline::JoinArguments(arguments);
  const bool hiddenParse = cmdline::AsksForHiddenWindow(commandLine) || !frontEnd.hasWindow();
  ui::MessageBoxes& parseUi = hiddenParse ? frontEnd.headlessUi() : frontEnd.ui();
  seams.convertIgcToKml = [&parseUi](const cmdline::BatchJob& job) { return ConvertIgcToKml(parseUi, job); };
  cmdline::ParseResult parsed = cmdline::ParseCommandLine(commandLine, parseUi, seams);
  if (parsed.status < 0) return parsed.exitCode;  // the parse has told the user why
  if (parsed.job) {
    const bool headless = parsed.job->windowMode == cmdline::kWindowHidden || !frontEnd.hasWindow();
    return RunBatchJob(*parsed.job, parsed.sendLogInterval.value_or(0), frontEnd, headless);
  }
  return RunInteractive(frontEnd);
}

int RunBatchJob(const cmdline::BatchJob& job, std::uint32_t sendLogInterval, FrontEnd& frontEnd,
                bool headless) {
  if (headless) return RunBatch(frontEnd.headlessUi(), job, sendLogInterval);
  BatchWindow window;
  window.run = [&frontEnd](Shell& shell) { frontEnd.runWindow(shell); };
  window.show = [&frontEnd] { frontEnd.showWindow(); };
  return RunBatch(frontEnd.ui(), job, sendLogInterval, window);
}

int RunInteractive(FrontEnd& frontEnd) {
  if (!frontEnd.hasWindow()) {
    std::cerr << kNoDisplayText;
    return 1;
  }
  Shell shell(frontEnd.ui());
  if (shell.initialise() != 0) return shell.exitCode();
  ProgramCommands commands(shell);
  frontEnd.runWindow(shell);
  return shell.exitCode();
}

}  // namespace logvane::shell
