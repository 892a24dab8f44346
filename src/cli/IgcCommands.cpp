#include "cli/IgcCommands.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "cli/Json.h"
#include "core/GpsTime.h"
#include "formats/files/WholeFile.h"
#include "formats/igc/IgcReader.h"
#include "formats/igc/IgcSecurity.h"
#include "ui/Ui.h"

namespace logvane::cli {

namespace {

namespace igc = formats::igc;

// Keeps the messages the library shows; the command prints them itself.
class CollectedMessages : public ui::MessageBoxes {
 public:
  ui::Answer showMessage(const ui::Message& message) override {
    messages_.push_back(message);
    return ui::DefaultAnswer(message);
  }
  const std::vector<ui::Message>& messages() const { return messages_; }

 private:
  std::vector<ui::Message> messages_;
};

int ReportMessages(const CollectedMessages& messages, const CliOptions& options, std::ostream& out,
                   std::ostream& err, int exitCode) {
  if (messages.messages().empty()) {
    return ReportError(options, out, err, "", "Unknown error", exitCode);
  }
  const ui::Message& last = messages.messages().back();
  for (std::size_t i = 0; i + 1 < messages.messages().size(); ++i) {
    err << messages.messages()[i].caption << ": " << messages.messages()[i].text << '\n';
  }
  return ReportError(options, out, err, last.caption, last.text, exitCode);
}

std::string IsoTime(core::GpsTime time) {
  core::CalendarTime c;
  core::GpsTimeToCalendar(time, c);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", int{c.year}, int{c.month},
                int{c.day}, int{c.hour}, int{c.minute}, int{c.second});
  return text;
}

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
  CollectedMessages messages;
  static constexpr formats::FileReadTexts kTexts{"Error opening file", "Error opening track log file",
                                             "Read track log", "File buffer memory allocation",
                                             "Track log file read error"};
  std::string text;
  if (formats::ReadWholeFile(messages, args[0], kTexts, text) != 0) {
    return ReportMessages(messages, options, out, err, kExitUsage);
  }
  igc::IgcParseResult parsed;
  const std::int32_t count = igc::ParseIgcText(text, parsed);
  if (count <= 0) {
    return ReportError(options, out, err, "Reading IGC log file", parsed.errorText, kExitFailed);
  }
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
    out << json.text() << '\n';
  } else {
    out << "fixes: " << count << '\n'
        << "first: " << PlainTime(first) << '\n'
        << "last: " << PlainTime(last) << '\n'
        << "duration: " << Duration(duration) << '\n';
  }
  return kExitOk;
}

}  // namespace logvane::cli
