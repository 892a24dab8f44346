#include "cli/TrackFiles.h"

#include <cstdio>

#include "formats/files/WholeFile.h"
#include "formats/igc/IgcReader.h"

namespace logvane::cli {

ui::Answer CollectedMessages::showMessage(const ui::Message& message) {
  messages_.push_back(message);
  return ui::DefaultAnswer(message);
}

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

int ReadTrackFile(const std::string& path, const CliOptions& options, std::ostream& out, std::ostream& err,
                  formats::igc::IgcParseResult& parsed, int refusedExit) {
  static constexpr formats::FileReadTexts kTexts{"Error opening file", "Error opening track log file",
                                                 "Read track log", "File buffer memory allocation",
                                                 "Track log file read error"};
  CollectedMessages messages;
  std::string text;
  if (formats::ReadWholeFile(messages, path, kTexts, text) != 0) {
    return ReportMessages(messages, options, out, err, kExitUsage);
  }
  if (formats::igc::ParseIgcText(text, parsed) <= 0) {
    return ReportError(options, out, err, "Reading IGC log file", parsed.errorText, refusedExit);
  }
  return kExitOk;
}

std::string IsoTime(core::GpsTime time) {
  core::CalendarTime c;
  core::GpsTimeToCalendar(time, c);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", int{c.year}, int{c.month}, int{c.day},
                int{c.hour}, int{c.minute}, int{c.second});
  return text;
}

}  // namespace logvane::cli
