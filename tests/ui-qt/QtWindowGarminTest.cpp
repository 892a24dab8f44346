// The window's Garmin serial commands against the virtual receiver on a
// pseudo-terminal, under the offscreen platform: the "Garmin (RS232)"
// quick-download button brings the receiver's track log into the list,
// and "Read &Garmin" of the waypoint menu its waypoints; with "Pwr off
// after wpts wr && log read " checked the receiver is turned off after the
// track log, not after the waypoints.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "shell/Commands.h"
#include "shell/ProgramCommands.h"
#include "shell/Shell.h"
#include "sim/garmin/GarminReceiver.h"
#include "sim/garmin/GarminSim.h"
#include "sim/garmin/ReceiverFiles.h"
#include "sim/harness/FastClock.h"
#include "tests/ui-qt/WindowOnPort.h"
#include "ui/qt/QtUi.h"

using namespace logvane;

namespace {

void WaitWhileBusy(shell::Shell& shell) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (shell.state().busy && std::chrono::steady_clock::now() < end) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

}  // namespace

TEST(QtWindowGarmin, ButtonAndMenusTalkToTheReceiver) {
  sim::garmin::ReceiverConfig config;
  sim::garmin::ReceiverStore store = sim::garmin::BuiltInStore(45);
  config.waypoints = store.waypoints;
  config.tracks = store.tracks;
  auto receiver = std::make_shared<sim::garmin::GarminReceiver>(config);
  auto device = sim::VirtualInstrument::Start(sim::garmin::MakeGarminInstrument(receiver));
  ASSERT_TRUE(device);

  {
    qt_test::WindowOnPort window(device->path());
    ASSERT_EQ(window.initialised, 0);
    ui::qt::QtUi& ui = window.ui;
    shell::Shell& shell = window.shell;

    ui.window().action(shell::cmd::kGarminPowerOff)->trigger();
    EXPECT_TRUE(shell.state().deviceOptions.garminPowerOff);
    QPushButton* button = ui.window().button(shell::cmd::kReadGarmin);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), "Garmin (RS232)");
    button->click();
    EXPECT_TRUE(shell.state().busy);
    WaitWhileBusy(shell);
    const core::TrackLog& log = shell.state().trackLog;
    ASSERT_EQ(log.points.size(), 45u);
    EXPECT_EQ(log.source.instrumentName, "Garmin");
    EXPECT_EQ(log.source.sourceKind, 1);
    EXPECT_EQ(ui.window().model().rowCount(), 45);

    ui.window().action(shell::cmd::kWptReadGarmin)->trigger();
    WaitWhileBusy(shell);
    ASSERT_EQ(shell.state().waypoints.count(), 6);
    EXPECT_EQ(shell.state().waypoints.items[3].id, "ROC");
    EXPECT_EQ(ui.window().model().rowCount(), 6);
    ui.detach();
    // The power-off command is the last the receiver got of the track log access.
    int offs = 0;
    for (int i = 0; i < 100 && (offs = receiver->powerOffs()) == 0; ++i) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(offs, 1);
    int commands8 = 0;
    int lastCommand = -1;
    for (const auto& p : receiver->packets()) {
      if (p.id != 10 || p.data.size() < 2) continue;
      lastCommand = p.data[0];
      commands8 += lastCommand == 8;
    }
    EXPECT_EQ(commands8, 1);
    EXPECT_EQ(lastCommand, 7) << "no power-off after the waypoints";
  }
}
