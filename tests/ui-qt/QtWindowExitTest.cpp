// The end of the program as the window meets it, under the offscreen
// platform (the application is made by QtUiTest.cpp's environment): "E&xit",
// its button and the close box confirm an unsaved log outside a batch run,
// and a batch job with EXIT that is ended in the middle of its download
// fails, with the failed completion told to the waiting program.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "shell/BatchRun.h"
#include "shell/Commands.h"
#include "shell/ProgramCommands.h"
#include "shell/Shell.h"
#include "sim/flytec/FlytecInstrument.h"
#include "sim/flytec/FlytecSim.h"
#include "tests/shell-batch/NotifyListener.h"
#include "tests/support/TestFolder.h"
#include "ui/qt/QtUi.h"

using namespace logvane;
using logvane::testing::NotifyListener;
using logvane::testing::TestFolder;
namespace cmd = logvane::shell::cmd;

namespace {

// Polls the event loop every few milliseconds with check until it answers
// true; stops with its owner.
class Poller {
 public:
  explicit Poller(std::function<bool()> check) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this, check = std::move(check)] {
      if (check()) timer_.stop();
    });
    timer_.start();
  }

 private:
  QTimer timer_;
};

// Answers the next message box with the button; keeps the box's text.
std::unique_ptr<Poller> AnswerNextBox(QMessageBox::StandardButton button, std::string& text) {
  return std::make_unique<Poller>([button, &text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || box->button(button) == nullptr) return false;
    text = box->text().toStdString();
    box->button(button)->click();
    return true;
  });
}

class UnsavedLogAtExit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(shell.initialise({folder.file("settings.ini"), {}}), 0);
    ui.attach(shell);
    ui.window().show();
    // A downloaded log that has not been saved.
    shell.state().trackLog.points.resize(3);
  }
  void TearDown() override { ui.detach(); }

  // The ways the user ends the program.
  std::function<void()> way(int index) {
    switch (index) {
      case 0:
        return [this] { ui.window().action(cmd::kExit)->trigger(); };
      case 1:
        return [this] { ui.window().button(cmd::kExitButton)->click(); };
      default:
        return [this] { ui.window().close(); };
    }
  }

  TestFolder folder;
  ui::qt::QtUi ui;
  shell::Shell shell{ui};
  shell::ProgramCommands commands{shell};
};

}  // namespace

// Cancel keeps the program and its log; OK ends it.
TEST_F(UnsavedLogAtExit, EveryWayAsksFirst) {
  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    std::string asked;
    const auto answer = AnswerNextBox(QMessageBox::Cancel, asked);
    way(index)();
    EXPECT_EQ(asked, "Continue without saving current track log ?");
    EXPECT_FALSE(shell.quitRequested());
    EXPECT_TRUE(ui.window().isVisible());
    EXPECT_EQ(shell.state().trackLog.points.size(), 3u);
  }
  std::string asked;
  const auto answer = AnswerNextBox(QMessageBox::Ok, asked);
  way(2)();
  EXPECT_EQ(asked, "Continue without saving current track log ?");
  EXPECT_TRUE(shell.quitRequested());
  EXPECT_FALSE(ui.window().isVisible());
}

// A saved log, and any log of a batch run, end the program without a
// question (a box would stay unanswered here and the test would not end).
TEST_F(UnsavedLogAtExit, SavedLogOrBatchRunAsksNothing) {
  shell.state().trackLog.saved = true;
  EXPECT_TRUE(shell.requestExit());
  EXPECT_TRUE(shell.quitRequested());

  TestFolder other;
  ui::qt::QtUi batchUi;
  shell::Shell batch(batchUi);
  batch.state().batchJob = cmdline::BatchJob{};
  ASSERT_EQ(batch.initialise({other.file("settings.ini"), {}}), 0);
  batch.state().trackLog.points.resize(3);
  EXPECT_TRUE(batch.requestExit());
  EXPECT_TRUE(batch.quitRequested());
}

// A windowed batch job with EXIT, ended by "E&xit" or the close box while
// its download runs: the run exits 1, nothing is saved, and the waiting
// program hears the failed completion.
TEST(QtWindowExitBatch, EndedInTheMiddleOfItsDownloadFails) {
  std::string error;
  const std::optional<sim::flytec::StoredTrack> track = sim::flytec::LoadIgcTrack(
      std::string(LOGVANE_SHARED_DATA) + "/igc/goigc_brauniger-compeo+_2008-09-05.igc", error);
  ASSERT_TRUE(track) << error;
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "E&xit" : "close box");
    // A model without a track list, paced as a real line: the download of
    // the flight takes half a minute.
    sim::flytec::InstrumentConfig config;
    config.model = "COMPEO";
    config.version = "1.00";
    config.tracks = {*track};
    sim::InstrumentOptions options;
    options.baud = 57600;
    std::unique_ptr<sim::VirtualInstrument> device =
        sim::VirtualInstrument::Start(sim::flytec::MakeFlytecInstrument(config), options);
    ASSERT_TRUE(device);
    TestFolder folder;
    std::ofstream(folder.file("settings.ini")) << "PortName=" << device->path() << "\n";
    std::filesystem::create_directory(folder.file("out"));
    NotifyListener listener;
    ASSERT_TRUE(listener.ok());

    cmdline::BatchJob job;
    job.jobType = cmdline::kJobIgcLog;
    job.gpsCode = cmdline::kGpsIqCompeo;
    job.filePath = folder.file("out") + "/";
    job.exitWhenDone = true;
    job.windowMode = cmdline::kWindowNormal;
    job.notifyPath = listener.path();
    job.notifyListener = true;

    ui::qt::QtUi ui;
    shell::BatchWindow window;
    window.run = [&ui](shell::Shell& shell) { ui::qt::RunMainWindow(shell, ui); };
    // Once the records arrive, the user ends the program.
    Poller endWhenDownloading([&ui, &listener, way] {
      bool downloading = false;
      for (const auto& record : listener.records()) downloading |= record.text.rfind("Progress ", 0) == 0;
      if (!downloading || !ui.window().isVisible()) return false;
      if (way == 0) {
        ui.window().action(cmd::kExit)->trigger();
      } else {
        ui.window().close();
      }
      return true;
    });
    EXPECT_EQ(shell::RunBatch(ui, job, 0, window, {folder.file("settings.ini"), {}}), 1);
    listener.settle();
    const auto records = listener.records();
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records.front().text, "Transfer started");
    EXPECT_EQ(records.back().text, "Transfer completed (error)");
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("out")));
  }
}
