#pragma once
// The program as the command tests drive it: an initialised shell on the
// headless Ui with a scripted responder, a settings file in a temporary
// folder, the track log and waypoint commands, a pseudo-terminal as the
// instrument's port, and helpers to run an access to its end.

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestFolder.h"
#include "core/Geodesy.h"
#include "shell/Shell.h"
#include "shell/WaypointCommands.h"
#include "sim/harness/PseudoTerminal.h"
#include "ui/headless/HeadlessUi.h"

namespace logvane::testing {

// A point at the given time (seconds after 2009-07-04 12:00:00 UTC).
inline core::TrackPoint TestPoint(std::uint32_t secondsAfterNoon, double latitude = 46.5,
                                  double longitude = 8.0, std::int32_t decimetres = 10000) {
  core::CalendarTime noon;
  noon.year = 2009;
  noon.month = 7;
  noon.day = 4;
  noon.hour = 12;
  core::TrackPoint point;
  point.time = core::CalendarToGpsTime(noon) + secondsAfterNoon;
  point.latitude = core::RadiansToSemicircle(latitude * core::kDegreesToRadians);
  point.longitude = core::RadiansToSemicircle(longitude * core::kDegreesToRadians);
  point.gpsAltitude = decimetres;
  return point;
}

inline core::Waypoint TestWaypoint(std::string id, std::string comment = "") {
  core::Waypoint waypoint;
  waypoint.id = std::move(id);
  waypoint.comment = std::move(comment);
  return waypoint;
}

class CommandFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pty.open(), 0) << pty.error();
    WriteAll(location.userFile, "PortName=" + pty.path() + "\n" + extraSettings());
    ASSERT_EQ(shell.initialise(location), 0);
  }

  // Further lines of the settings file the shell starts with.
  virtual std::string extraSettings() const { return {}; }

  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const ui::Message& m : ui.messages()) out.push_back(m.caption + ": " + m.text);
    return out;
  }

  // Answers message boxes from a list of (caption text) -> answer; others
  // take their default.
  void answerWith(std::function<std::optional<ui::Answer>(const ui::Message&)> responder) {
    ui.setResponder(std::move(responder));
  }

  // The file dialog answers with this path and filter index.
  void chooseFile(std::string path, int filter) {
    ui.setFileResponder([path, filter](const ui::FileDialogRequest&) {
      return std::optional<ui::FileDialogResult>(
          ui::FileDialogResult{ui::FileDialogStatus::Chosen, path, filter});
    });
  }

  // Puts a routine into the dispatch table cell.
  void setRoutine(access::AccessType type, access::ProtocolType protocol, access::Routine routine) {
    shell.access().dispatchTable().set(type, protocol, std::move(routine));
  }

  // Runs the main thread's tasks until the busy flag is clear and nothing
  // is left to run (at most the safety limit).
  void finishAccess() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      shell.mainThread().waitAndDrain(std::chrono::milliseconds(10));
      if (!shell.state().busy && !shell.access().running() && shell.mainThread().pending() == 0) break;
    }
    shell.access().waitForWorkers(std::chrono::seconds(5));
    shell.mainThread().drain();
  }

  void showAndSelectAll(shell::ViewMode view) {
    shell.lists().showView(view, true);
    ui.selectAllRows();
  }

  TestFolder folder;
  shell::SettingsLocation location{folder.file("config/logvane/settings.ini"), {}};
  std::ostringstream err;
  ui::headless::HeadlessUi ui{err};
  sim::PseudoTerminal pty;
  shell::Shell shell{ui};
};

}  // namespace logvane::testing
