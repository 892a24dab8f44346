#include "cli/IgcCommands.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "analysis/FlightStatistics.h"
#include "cli/Json.h"
#include "cli/OptimiseCommands.h"
#include "cli/TrackFiles.h"
#include "core/GpsTime.h"
#include "formats/files/WholeFile.h"
#include "formats/igc/IgcReader.h"
#include "formats/igc/IgcSecurity.h"
#include "ui/Ui.h"

namespace logvane::cli {

namespace {

namespace igc = formats::igc;

std::string PlainTime(core::GpsTime time) {
  std::string text = IsoTime(time);
  text[10] = ' ';
  text.back() = ' ';
  return text + "UTC";
}

std::string Duration(std::int64_t seconds) {
  const char* sign = seconds < 0 ? "-" : "";
  const std::int64_t s = std::llabs(static_cast<long long>(seconds));
  char text[48];
  std::snprintf(text, sizeof text, "%s%lld:%02d:%02d", sign, static_cast<long long>(s / 3600),
                static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
  return text;
}

}  // namespace

int RunIgcVerify(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
                 std::ostream& err) {
  if (args.size() != 1) return ReportUsage(options, out, err, "verify");
  CollectedMessages messages;
  const igc::IgcVerifyOutcome outcome =
      igc::VerifyIgcFile(messages, args[0], igc::DefaultIgcKeyMaterial());
  if (outcome == igc::IgcVerifyOutcome::Unreadable) {
    return ReportMessages(messages, options, out, err, kExitUsage);
  }
  const std::string& text = messages.messages().back().text;
  if (options.json) {
    const char* result = outcome == igc::IgcVerifyOutcome::Passed ? "passed"
                         : outcome == igc::IgcVerifyOutcome::Failed ? "failed"
                                                                     : "no security record";
    JsonObject json;
    json.add("file", args[0]);
    json.add("result", std::string_view(result));
    json.add("message", text);
    out << json.text() << '\n';
  } else {
    out << text << '\n';
  }
  return outcome == igc::IgcVerifyOutcome::Passed ? kExitOk : kExitFailed;
}

int RunIgcInfo(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
               std::ostream& err) {
  if (args.size() != 1) return ReportUsage(options, out, err, "info");
  igc::IgcParseResult parsed;
  if (const int code = ReadTrackFile(args[0], options, out, err, parsed, kExitFailed); code != kExitOk) {
    return code;
  }
  const auto count = static_cast<std::int32_t>(parsed.points.size());
  analysis::FlightStatistics statistics;
  statistics.points = parsed.points;
  analysis::ComputeFlightStatistics(statistics);
  const core::GpsTime first = parsed.points.front().time;
  const core::GpsTime last = parsed.points.back().time;
  const std::int64_t duration = std::int64_t{last} - std::int64_t{first};
  if (options.json) {
    JsonObject json;
    json.add("file", args[0]);
    json.add("manufacturer", parsed.manufacturer);
    json.add("fr_serial", parsed.frSerial);
    json.add("fixes", static_cast<double>(count));
    json.add("first", IsoTime(first));
    json.add("last", IsoTime(last));
    json.add("duration_s", static_cast<double>(duration));
    json.addRaw("statistics", StatisticsJson(statistics));
    out << json.text() << '\n';
  } else {
    out << "fixes: " << count << '\n'
        << "first: " << PlainTime(first) << '\n'
        << "last: " << PlainTime(last) << '\n'
        << "duration: " << Duration(duration) << '\n'
        << StatisticsLines(statistics);
  }
  return kExitOk;
}

}  // namespace logvane::cli
