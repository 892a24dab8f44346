#include "cli/DownloadCommands.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <cctype>
#include <charconv>
#include <optional>

#include "cli/Json.h"
#include "cmdline/BatchJob.h"
#include "shell/BatchRun.h"
#include "ui/headless/HeadlessUi.h"

namespace logvane::cli {

namespace {

using namespace cmdline;

constexpr char kCommand[] = "download";

std::optional<std::int32_t> GpsCodeNamed(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  for (const GpsCodeInfo& info : kGpsCodes) {
    if (info.name == name) return info.code;
  }
  return std::nullopt;
}

std::string GpsCodeNames() {
  std::string names;
  for (const GpsCodeInfo& info : kGpsCodes) {
    if (info.trackLogProtocol) names += (names.empty() ? "" : " ") + std::string(info.name);
  }
  return names;
}

// The batch job the options describe, or the complaint about them.
struct ParsedJob {
  BatchJob job;
  std::string error;  // empty: the job is complete
};

ParsedJob ParseDownload(const std::vector<std::string>& args) {
  ParsedJob parsed;
  BatchJob& job = parsed.job;
  job.exitWhenDone = true;
  job.windowMode = kWindowHidden;
  bool gpsGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--overwrite" || option == "--nosplit") {
      (option == "--overwrite" ? job.overwrite : job.noSplit) = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      parsed.error = option.rfind("--", 0) == 0 ? option + " needs a value" : "unexpected argument '" + option + "'";
      return parsed;
    }
    const std::string& value = args[++i];
    if (option == "--gps") {
      const std::optional<std::int32_t> code = GpsCodeNamed(value);
      if (!code || !FindGpsCode(*code)->trackLogProtocol) {
        parsed.error = "unknown instrument '" + value + "' (one of " + GpsCodeNames() + ")";
        return parsed;
      }
      job.gpsCode = *code;
      gpsGiven = true;
    } else if (option == "--port") {
      job.portName = value;
      job.portNumber = 0;
    } else if (option == "--com") {
      int number = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
      if (ec != std::errc() || end != value.data() + value.size() || number < 1 || number > 255) {
        parsed.error = "--com needs a port number from 1 to 255";
        return parsed;
      }
      job.portNumber = number;
      job.portName.clear();
    } else if (option == "--igc" || option == "--kml" || option == "--gpx") {
      if (job.jobType != kJobNone) {
        parsed.error = "one of --igc, --kml and --gpx";
        return parsed;
      }
      job.jobType = option == "--igc" ? kJobIgcLog : option == "--kml" ? kJobKmlLog : kJobGpxLog;
      job.filePath = value;
      // The folder of the IGC files: the job names the file in it.
      if (option == "--igc" && !job.filePath.empty() && job.filePath.back() != '/') job.filePath += '/';
    } else {
      parsed.error = "unknown option '" + option + "'";
      return parsed;
    }
  }
  if (!gpsGiven) {
    parsed.error = "--gps CODE is needed";
  } else if (job.jobType == kJobNone || job.filePath.empty()) {
    parsed.error = "--igc DIR, --kml FILE or --gpx FILE is needed";
  }
  return parsed;
}

// The last message the run showed, as it was printed.
std::string LastMessage(const ui::headless::HeadlessUi& ui) {
  const std::vector<ui::Message> messages = ui.messages();
  if (messages.empty()) return "the download failed";
  return messages.back().caption + ": " + messages.back().text;
}

}  // namespace

int RunDownload(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
                std::ostream& err) {
  const ParsedJob parsed = ParseDownload(args);
  if (!parsed.error.empty()) {
    err << "logvane-cli download: " << parsed.error << '\n';
    return ReportUsage(options, out, err, kCommand);
  }
  ui::headless::HeadlessUi ui(err);
  // Someone watching the terminal sees the download's progress every few
  // seconds; a script reading a pipe or file gets only the messages.
  if (&err == &std::cerr && ::isatty(STDERR_FILENO) == 1) ui.echoStatus("logvane-cli: ", std::chrono::seconds(3));
  shell::BatchOutcome outcome;
  const int code = shell::RunBatch(ui, parsed.job, 0, {}, shell::SettingsLocation::Standard(), &outcome);
  if (code != 0 || outcome.savedPath.empty()) {
    // The run has shown its messages on err already.
    if (options.json) {
      JsonObject json;
      json.add("error", LastMessage(ui));
      out << json.text() << '\n';
    }
    return kExitFailed;
  }
  if (options.json) {
    JsonObject json;
    json.add("file", outcome.savedPath);
    json.add("gps", std::string_view(FindGpsCode(parsed.job.gpsCode)->name));
    json.add("instrument", outcome.instrument);
    json.add("fixes", static_cast<double>(outcome.positions));
    out << json.text() << '\n';
  } else {
    out << outcome.savedPath << '\n';
  }
  return kExitOk;
}

}  // namespace logvane::cli
