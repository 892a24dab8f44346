// The window downloads: "Read &Flytec 50xx/60xx" from the menu starts the
// access, the Flytec routine asks for the track through the Qt track list
// dialog from its worker, and the chosen track reaches the list. Against
// the virtual instrument on a pseudo-terminal, under the offscreen
// platform (the application is made by QtUiTest.cpp's environment).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QProgressBar>
#include <QTreeWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "shell/Commands.h"
#include "shell/ProgramCommands.h"
#include "shell/Shell.h"
#include "sim/flytec/FlytecSim.h"
#include "sim/harness/FastClock.h"
#include "tests/ui-qt/NextModal.h"
#include "tests/ui-qt/WindowOnPort.h"
#include "ui/qt/Dialogs.h"
#include "ui/qt/QtUi.h"

using namespace logvane;

namespace {

std::string ReadShared(const std::string& name) {
  std::ifstream file(std::string(LOGVANE_SHARED_DATA) + "/igc/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

constexpr char kLatest[] = "goigc_0237_brauniger-iq-basic.igc";
constexpr char kOlder[] = "vali3_brauniger-compeo_fail-sample_TAMPERED.igc";
// About 500 fixes: seconds at the instrument's line speed.
constexpr char kPaced[] = "goigc_0237_brauniger-iq-basic.igc";

}  // namespace

TEST(QtWindowDownload, TrackChosenInTheDialogReachesTheList) {
  sim::flytec::InstrumentConfig config;
  config.model = "COMPEO+";
  config.version = "1.00";
  for (const char* name : {kLatest, kOlder}) {
    std::optional<sim::flytec::StoredTrack> track = sim::flytec::StoredTrackFromIgc(ReadShared(name));
    ASSERT_TRUE(track) << name;
    config.tracks.push_back(*track);
  }
  std::unique_ptr<sim::VirtualInstrument> device =
      sim::VirtualInstrument::Start(sim::flytec::MakeFlytecInstrument(config));
  ASSERT_TRUE(device);

  {
    qt_test::WindowOnPort window(device->path());
    ASSERT_EQ(window.initialised, 0);
    ui::qt::QtUi& ui = window.ui;
    shell::Shell& shell = window.shell;

    std::string title;
    int rows = 0;
    qt_test::OnNextModal([&title, &rows](QWidget& dialog) {
      title = dialog.windowTitle().toStdString();
      auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("1320"));
      auto* ok = dialog.findChild<QPushButton*>(ui::qt::kOkButtonName);
      if (list == nullptr || ok == nullptr) {
        dialog.close();
        return;
      }
      rows = list->topLevelItemCount();
      list->clearSelection();
      if (rows > 1) list->topLevelItem(1)->setSelected(true);
      ok->click();
    });

    ui.window().action(shell::cmd::kReadFlytec)->trigger();
    EXPECT_TRUE(shell.state().busy);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (shell.state().busy && std::chrono::steady_clock::now() < end) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_FALSE(shell.state().busy);
    EXPECT_EQ(title, "Track List (" + device->path() + ", Compeo+)");
    EXPECT_EQ(rows, 2);
    const core::TrackLog& log = shell.state().trackLog;
    EXPECT_EQ(log.rawIgc.text, ReadShared(kOlder)) << "the track of the chosen row";
    EXPECT_FALSE(log.points.empty());
    EXPECT_EQ(ui.window().model().rowCount(), static_cast<int>(log.points.size()));
    ui.detach();
  }
}

// At the instrument's own line speed the download takes seconds: the bar
// over the status line shows how much of the listed track has come, with
// the remaining time as its text, and goes when the download is over.
TEST(QtWindowDownload, ProgressBarMovesDuringAPacedDownload) {
  sim::flytec::InstrumentConfig config;
  config.model = "COMPEO+";
  config.version = "1.00";
  std::optional<sim::flytec::StoredTrack> track = sim::flytec::StoredTrackFromIgc(ReadShared(kPaced));
  ASSERT_TRUE(track);
  config.tracks.push_back(*track);
  sim::InstrumentOptions options;
  options.baud = sim::flytec::kFlytecLineBaud;
  std::unique_ptr<sim::VirtualInstrument> device =
      sim::VirtualInstrument::Start(sim::flytec::MakeFlytecInstrument(config), options);
  ASSERT_TRUE(device);

  {
    qt_test::WindowOnPort window(device->path());
    ASSERT_EQ(window.initialised, 0);
    ui::qt::QtUi& ui = window.ui;
    shell::Shell& shell = window.shell;
    qt_test::OnNextModal([](QWidget& dialog) {
      auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("1320"));
      auto* ok = dialog.findChild<QPushButton*>(ui::qt::kOkButtonName);
      if (list == nullptr || ok == nullptr || list->topLevelItemCount() == 0) {
        dialog.close();
        return;
      }
      list->clearSelection();
      list->topLevelItem(0)->setSelected(true);
      ok->click();
    });

    QProgressBar& bar = ui.window().progressBar();
    EXPECT_TRUE(bar.isHidden());
    ui.window().action(shell::cmd::kReadFlytec)->trigger();
    std::vector<int> values;  // each value the bar showed, in order
    // Every value set is seen, however late the loop below runs; the reset
    // at the end (below the minimum) is not a value shown.
    QObject::connect(&bar, &QProgressBar::valueChanged, [&values, &bar](int value) {
      if (value < bar.minimum()) return;
      if (values.empty() || values.back() != value) values.push_back(value);
    });
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (shell.state().busy && std::chrono::steady_clock::now() < end) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      if (!bar.isHidden()) text = bar.text().toStdString();
    }
    EXPECT_FALSE(shell.state().busy);
    EXPECT_EQ(shell.state().trackLog.rawIgc.text, ReadShared(kPaced));
    ASSERT_GE(values.size(), 2u) << "the bar did not move";
    EXPECT_LT(values.front(), values.back());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_LE(values.back(), bar.maximum() > 0 ? bar.maximum() : values.back());
    EXPECT_NE(text.find("m "), std::string::npos) << text;
    EXPECT_TRUE(bar.isHidden()) << "the bar stays after the download";
    ui.detach();
  }
}

// A quick-download button of an instrument whose routine is not in the
// program asks nothing and clears nothing: the unsaved log stays, and the
// one message is the access layer's. Menu items disabled for want of their
// part of the program say so in their status tip.
TEST(QtWindowDownload, ButtonOfAMissingRoutineKeepsTheLog) {
  {
    qt_test::WindowOnPort window;
    ASSERT_EQ(window.initialised, 0);
    ui::qt::QtUi& ui = window.ui;
    shell::Shell& shell = window.shell;
    core::TrackLog& log = shell.state().trackLog;
    for (int i = 0; i < 5; ++i) {
      core::TrackPoint point;
      point.time = 615556800u + static_cast<core::GpsTime>(i * 10);
      log.points.push_back(point);
    }
    log.saved = false;

    std::vector<std::string> boxes;
    auto* timer = new QTimer(QApplication::instance());  // owned by the application
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [&boxes] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      boxes.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
      box->button(box->buttons().contains(box->button(QMessageBox::Ok)) ? QMessageBox::Ok
                                                                          : QMessageBox::Cancel)
          ->click();
    });
    timer->start();

    // The quick-download buttons and the protocols of their downloads.
    const std::pair<int, access::ProtocolType> buttons[] = {
        {shell::cmd::kReadGarmin, access::ProtocolType::GarminSerial},
        {shell::cmd::kReadGarminUsb, access::ProtocolType::GarminUsb},
        {shell::cmd::kReadIqCompeo, access::ProtocolType::FlytecIq},
        {shell::cmd::kReadFlytec, access::ProtocolType::FlytecIq},
        {shell::cmd::kReadXcTrainerMxp, access::ProtocolType::XcTrainerMxp},
        {shell::cmd::kReadMlr, access::ProtocolType::Mlr},
        {shell::cmd::kReadTopNavPwc, access::ProtocolType::TopNavPwc2002},
        {shell::cmd::kReadLogIt57600, access::ProtocolType::LogIt},
    };
    int missing = 0;
    for (const auto& [id, protocol] : buttons) {
      QPushButton* button = ui.window().button(id);
      ASSERT_NE(button, nullptr) << id;
      // Garmin USB needs the USB transport as well, which is not built.
      const bool usb = protocol == access::ProtocolType::GarminUsb;
      if (!usb && shell.access().dispatchTable().has(access::AccessType::DownloadTrackLog, protocol)) continue;
      ++missing;
      boxes.clear();
      button->click();
      QApplication::processEvents();
      EXPECT_EQ(boxes, std::vector<std::string>{"GPS access: Unsupported access function"})
          << button->text().toStdString();
      EXPECT_EQ(log.points.size(), 5u) << button->text().toStdString();
      EXPECT_FALSE(shell.state().busy);
    }
    EXPECT_GT(missing, 0) << "no quick-download button without its routine is left to try";
    timer->stop();
    timer->deleteLater();

    int disabled = 0;
    for (const int id : shell::AllCommandIds()) {
      QAction* action = ui.window().action(id);
      if (action == nullptr) continue;
      EXPECT_EQ(action->statusTip().toStdString(),
                action->isEnabled() ? std::string() : std::string(shell::kMissingPartTip))
          << id;
      disabled += action->isEnabled() ? 0 : 1;
    }
    EXPECT_GT(disabled, 0);
    ui.detach();
  }
}
