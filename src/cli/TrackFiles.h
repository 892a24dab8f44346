#pragma once
// What the commands on track files share: reading a file's fixes with the
// library's messages turned into the command's report, and the time texts
// of their output.

#include <ostream>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "core/GpsTime.h"
#include "core/TrackLog.h"
#include "formats/igc/IgcReader.h"
#include "ui/Ui.h"

namespace logvane::cli {

// Keeps the messages the library shows; the command prints them itself.
class CollectedMessages : public ui::MessageBoxes {
 public:
  ui::Answer showMessage(const ui::Message& message) override;
  const std::vector<ui::Message>& messages() const { return messages_; }

 private:
  std::vector<ui::Message> messages_;
};

// Prints all but the last message on err and reports the last one.
int ReportMessages(const CollectedMessages& messages, const CliOptions& options, std::ostream& out,
                   std::ostream& err, int exitCode);

// Reads an IGC file's fixes and A record. kExitOk, or the exit code after
// the report: kExitUsage when the file cannot be read, refusedExit when it
// holds no track.
int ReadTrackFile(const std::string& path, const CliOptions& options, std::ostream& out, std::ostream& err,
                  formats::igc::IgcParseResult& parsed, int refusedExit);

// "2016-11-08T22:43:17Z"
std::string IsoTime(core::GpsTime time);

}  // namespace logvane::cli
