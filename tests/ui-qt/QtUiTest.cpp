// The window front end under Qt's offscreen platform: the layout of the
// main window, its menus, the list with on-demand cells, message boxes,
// file dialogs and the clipboard, and calls from a worker thread.

#include "ui/qt/QtUi.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

#include "access/AccessManager.h"
#include "shell/Shell.h"
#include "sim/harness/PseudoTerminal.h"
#include "tests/ui-qt/NextModal.h"

using namespace logvane;
namespace cmd = logvane::shell::cmd;
using MainWindow_t = logvane::ui::qt::MainWindow;

namespace {

// One application for the whole run, on the offscreen platform.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "ui_qt_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

std::string Artefact(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(LOGVANE_BINARY_DIR) / "artefacts";
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

using qt_test::OnNextModal;

// Counts the cells the list asks for.
class CountingCells : public ui::CellTextSource {
 public:
  explicit CountingCells(const ui::CellTextSource& inner) : inner_(inner) {}
  std::size_t cellText(int row, int column, char* buffer, std::size_t size) const override {
    ++calls;
    lastRow = std::max(lastRow, row);
    return inner_.cellText(row, column, buffer, size);
  }
  mutable int calls = 0;
  mutable int lastRow = -1;

 private:
  const ui::CellTextSource& inner_;
};

class QtUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "logvane-qt-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    ASSERT_EQ(shell.initialise({folder + "/settings.ini", {}}), 0);
    ui.attach(shell);
    ui.window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ui.window()));
  }
  void TearDown() override {
    ui.detach();
    std::filesystem::remove_all(folder);
  }

  MainWindow_t& window() { return ui.window(); }
  int columnCount() { return ui.window().model().columnCount(); }

  std::string folder;
  ui::qt::QtUi ui;
  shell::Shell shell{ui};
};

}  // namespace

TEST_F(QtUiTest, MenusHoldEveryItemInOrder) {
  const QList<QAction*> menus = ui.window().menuBar()->actions();
  const auto bar = shell::MenuBar();
  ASSERT_EQ(menus.size(), static_cast<qsizetype>(bar.size()));
  for (std::size_t m = 0; m < bar.size(); ++m) {
    EXPECT_EQ(menus[m]->text().toStdString(), bar[m].title);
    const QList<QAction*> items = menus[m]->menu()->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(bar[m].items.size())) << bar[m].title;
    for (std::size_t i = 0; i < bar[m].items.size(); ++i) {
      const shell::MenuItem& item = bar[m].items[i];
      EXPECT_EQ(ui::qt::ToLatin1(items[i]->text()), item.text);
      EXPECT_EQ(items[i]->data().toInt(), item.id);
      EXPECT_EQ(items[i]->isEnabled(), shell.isEnabled(item.id)) << item.text;
    }
  }
  // The toggles carry check marks from their options.
  EXPECT_TRUE(ui.window().action(cmd::kTrackLogFilter)->isCheckable());
  EXPECT_TRUE(ui.window().action(cmd::kTrackLogFilter)->isChecked());
  EXPECT_FALSE(ui.window().action(cmd::kGarminPowerOff)->isChecked());
  ui.window().action(cmd::kGarminPowerOff)->trigger();
  EXPECT_TRUE(ui.window().action(cmd::kGarminPowerOff)->isChecked());
  EXPECT_TRUE(shell.state().deviceOptions.garminPowerOff);
}

TEST_F(QtUiTest, LayoutFollowsTheTemplateInDialogUnits) {
  MainWindow_t& w = ui.window();
  const ui::qt::DialogUnits& units = w.units();
  EXPECT_EQ(w.windowTitle().toStdString(), "Logvane 4.43, /dev/ttyUSB0");
  EXPECT_EQ(w.centralWidget()->size(), QSize(units.x(342), units.y(310)));
  for (const shell::ControlTemplate& c : shell::MainWindowControls()) {
    const QWidget* widget =
        w.centralWidget()->findChild<QWidget*>(QString::number(c.id), Qt::FindDirectChildrenOnly);
    ASSERT_NE(widget, nullptr) << c.id;
    EXPECT_EQ(widget->geometry(),
              QRect(units.x(c.x), units.y(c.y), units.x(c.width), units.y(c.height)))
        << c.id;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
      QString text = ui::qt::FromLatin1(c.text);
      text.remove(QLatin1Char('\r'));
      EXPECT_EQ(button->text(), text);
      EXPECT_EQ(button->isEnabled(), c.id == cmd::kUtmCheckBox || shell.isEnabled(c.id)) << c.id;
    }
  }
  EXPECT_EQ(w.instrumentLine().text(), "Product");
  EXPECT_EQ(w.statusLine().text(), "Status");
  // The track log view's seven columns, widths in average characters.
  ASSERT_EQ(columnCount(), 7);
  EXPECT_EQ(w.list().header()->sectionSize(0), w.columnWidth(10));
  EXPECT_EQ(w.list().header()->sectionSize(6), w.columnWidth(7));
  EXPECT_EQ(w.columnWidth(50) - w.columnWidth(10), 40 * units.baseX());
  EXPECT_FALSE(w.list().header()->sectionsClickable());
  EXPECT_EQ(w.list().selectionMode(), QAbstractItemView::ExtendedSelection);

  // A short log, so that the picture shows rows.
  for (int i = 0; i < 30; ++i) {
    core::TrackPoint p;
    p.time = 615556800u + static_cast<core::GpsTime>(i * 10);
    p.latitude = 553648128 + i * 12000;  // about 46.4 degrees north
    p.longitude = 96636764 + i * 8000;
    p.gpsAltitude = 23450 + i * 31;
    p.pressureAltitude = 2340 + i * 3;
    p.flags = i == 0 ? core::kSegmentStartFlag : 0;
    shell.state().trackLog.points.push_back(p);
  }
  shell.state().trackLog.source.hasPressureAltitude = true;
  shell.lists().showView(shell::ViewMode::TrackLog, true);
  ui.setInstrumentText("Flytec 6030 SN 1234 SW 3.32");
  ui.setStatusText("30 positions read");
  QApplication::processEvents();
  ASSERT_TRUE(w.grab().save(QString::fromStdString(Artefact("main-window.png"))));
}

// The list asks only for the cells it shows: 100 000 points appear at once
// and scroll without any copy of the points.
TEST_F(QtUiTest, HundredThousandPointsShowOnDemand) {
  std::vector<core::TrackPoint>& points = shell.state().trackLog.points;
  points.resize(100000);
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i].time = 615556800u + static_cast<core::GpsTime>(i);
    points[i].latitude = 553648128 + static_cast<core::Semicircle>(i) * 50;
    points[i].longitude = 96636764;
    points[i].gpsAltitude = static_cast<std::int32_t>(i % 30000);
  }
  const shell::ListDescriptor view = shell.lists().descriptor(shell::ViewMode::TrackLog);
  CountingCells counting(*view.source);
  ui.clearList();
  ui.loadColumns(*view.columns);
  ui.loadRows(&counting, 100000, -1);
  QTreeView& list = ui.window().list();
  EXPECT_EQ(ui.window().model().rowCount(), 100000);
  list.viewport()->repaint();
  QApplication::processEvents();
  const int visible = list.viewport()->height() / std::max(1, list.sizeHintForRow(0)) + 2;
  EXPECT_GT(counting.calls, 0);
  EXPECT_LE(counting.calls, 4 * visible * 7) << "only the visible rows are asked for";
  EXPECT_LT(counting.lastRow, visible + 2);

  counting.calls = 0;
  list.scrollToBottom();
  list.viewport()->repaint();
  QApplication::processEvents();
  EXPECT_EQ(counting.lastRow, 99999);
  EXPECT_LE(counting.calls, 4 * visible * 7);
  const QModelIndex last = ui.window().model().index(99999, 1);
  char expected[ui::kCellBufferSize];
  const std::size_t n = view.source->cellText(99999, 1, expected, sizeof expected);
  EXPECT_EQ(ui.window().model().data(last).toString().toStdString(), std::string(expected, n));
  EXPECT_TRUE(list.visualRect(last).isValid());

  ui.selectAllRows();
  EXPECT_EQ(ui.nextSelectedRow(-1), 0);
  EXPECT_EQ(ui.nextSelectedRow(41), 42);
  EXPECT_EQ(ui.nextSelectedRow(99999), -1);
  EXPECT_EQ(list.selectionModel()->selection().size(), 1) << "one range, not 100 000 rows";
}

TEST_F(QtUiTest, SelectionInListOrder) {
  shell.state().waypoints.items.resize(10);
  shell.dispatch(cmd::kViewWaypoints);
  ASSERT_EQ(ui.window().model().rowCount(), 10);
  EXPECT_EQ(ui.nextSelectedRow(-1), -1);
  ui.selectRow(7);
  ui.selectRow(3);
  EXPECT_EQ(ui.nextSelectedRow(-1), 3);
  EXPECT_EQ(ui.nextSelectedRow(3), 7);
  EXPECT_EQ(ui.nextSelectedRow(7), -1);
  EXPECT_EQ(ui.window().list().currentIndex().row(), 3) << "selected and focused";
  ui.loadRows(shell.lists().descriptor(shell::ViewMode::Waypoints).source, 10, 5);
  EXPECT_EQ(ui.nextSelectedRow(-1), 5);
  EXPECT_EQ(ui.nextSelectedRow(5), -1);
}

TEST_F(QtUiTest, CommandsFromTheWindowReachTheShell) {
  ui.window().action(cmd::kViewWaypoints)->trigger();
  EXPECT_EQ(shell.state().viewMode, shell::ViewMode::Waypoints);
  ui.window().utmBox().click();
  EXPECT_TRUE(shell.state().utm);
  EXPECT_EQ(columnCount(), 8);
  ui.window().action(cmd::kSmallListSize)->trigger();
  EXPECT_EQ(ui.window().centralWidget()->height(), ui.window().units().y(200));
  EXPECT_EQ(ui.window().list().height(), ui.window().units().y(100));
  EXPECT_EQ(columnCount(), 8) << "the list shows its view again";
  ui.window().action(cmd::kLargeListSize)->trigger();
  EXPECT_EQ(shell.state().windowHeight, ui.largeWindowHeight());
  EXPECT_GT(shell.state().windowHeight, 310);
  ui.window().button(cmd::kExitButton)->click();
  EXPECT_TRUE(shell.quitRequested());
  EXPECT_FALSE(ui.window().isVisible());
}

// The window can be resized and maximised; the list grows with it, and the
// list-size commands still set the template's sizes.
TEST_F(QtUiTest, WindowResizesAndTheListGrowsWithIt) {
  MainWindow_t& w = ui.window();
  const ui::qt::DialogUnits& units = w.units();
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_NE(w.minimumSize(), w.maximumSize()) << "not a fixed size";
  const QSize list = w.list().size();
  const QSize status = w.statusLine().size();

  w.resize(w.width() + 200, w.height() + 300);
  QApplication::processEvents();
  EXPECT_EQ(w.list().size(), list + QSize(200, 300));
  EXPECT_EQ(w.statusLine().width(), status.width() + 200);
  EXPECT_EQ(w.list().x(), units.x(7));
  EXPECT_EQ(w.button(cmd::kExitButton)->geometry().topLeft(), QPoint(units.x(285), units.y(72)))
      << "the buttons stay where the template puts them";

  w.showMaximized();
  QApplication::processEvents();
  EXPECT_TRUE(w.isMaximized());
  EXPECT_GT(w.list().width(), list.width());
  EXPECT_GT(w.list().height(), list.height());

  // The list-size commands keep working after the window was resized.
  w.action(cmd::kSmallListSize)->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(w.isMaximized());
  EXPECT_EQ(w.centralWidget()->size(), QSize(units.x(342), units.y(200)));
  EXPECT_EQ(w.list().size(), QSize(units.x(328), units.y(100)));
  w.action(cmd::kDefaultListSize)->trigger();
  QApplication::processEvents();
  EXPECT_EQ(w.centralWidget()->size(), QSize(units.x(342), units.y(310)));
  EXPECT_EQ(w.list().size(), list);
  // Smaller than the small list size it does not go.
  w.resize(10, 10);
  QApplication::processEvents();
  EXPECT_GE(w.centralWidget()->height(), units.y(200));
  EXPECT_EQ(w.centralWidget()->width(), units.x(342));
}

TEST_F(QtUiTest, AcceleratorsRunTheirCommands) {
  ui.window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&ui.window()));
  QTest::keyClick(&ui.window().list(), Qt::Key_2, Qt::ControlModifier);
  EXPECT_EQ(shell.state().viewMode, shell::ViewMode::Waypoints);
  QTest::keyClick(&ui.window().list(), Qt::Key_1, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(shell.state().windowHeight, 310);
  QTest::keyClick(&ui.window().list(), Qt::Key_0, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(shell.state().windowHeight, 200);
}

TEST_F(QtUiTest, MessageBoxesWithIconsButtonsAndDefaults) {
  struct Case {
    ui::Message message;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton preselected;
    ui::Answer answer;
  };
  const Case table[] = {
      {{"Busy GPS driver", "Change view mode", ui::Buttons::Ok, ui::Icon::Stop, 0},
       QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, ui::Answer::Ok},
      {{"File already exists, overwrite ?", "File creation", ui::Buttons::OkCancel,
        ui::Icon::Question, 1},
       QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel,
       ui::Answer::Cancel},
      {{"Waypoint A already exists, overwrite ?", "Insert waypoint", ui::Buttons::YesNo,
        ui::Icon::Warning, 0},
       QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
       ui::Answer::Yes},
      {{"Remove ?", "Read track log", ui::Buttons::YesNoCancel, ui::Icon::Information, 2},
       QMessageBox::Information, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
       QMessageBox::Cancel, ui::Answer::Cancel},
      {{"Again ?", "GPS access", ui::Buttons::RetryCancel, ui::Icon::Question, 0},
       QMessageBox::Question, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry,
       ui::Answer::Retry},
  };
  for (const Case& c : table) {
    bool seen = false;
    OnNextModal([&](QWidget& modal) {
      auto* box = qobject_cast<QMessageBox*>(&modal);
      ASSERT_NE(box, nullptr);
      seen = true;
      EXPECT_EQ(box->windowTitle().toStdString(), c.message.caption);
      EXPECT_EQ(box->text().toStdString(), c.message.text);
      EXPECT_EQ(box->icon(), c.icon);
      EXPECT_EQ(box->standardButtons(), c.buttons);
      EXPECT_EQ(box->defaultButton(), box->button(c.preselected));
      box->defaultButton()->click();
    });
    EXPECT_EQ(ui.showMessage(c.message), c.answer) << c.message.text;
    EXPECT_TRUE(seen);
  }
}

// A worker's calls run on the main thread while the worker waits.
TEST_F(QtUiTest, CallsFromAWorkerThreadAreMarshalled) {
  OnNextModal([](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->thread(), QApplication::instance()->thread());
    box->button(QMessageBox::No)->click();
  });
  std::atomic<bool> done{false};
  ui::Answer answer = ui::Answer::Ok;
  std::thread worker([&] {
    ui.setStatusText("Reading track log 3 of 12");
    answer = ui.showMessage({"Continue ?", "Read GPS track log", ui::Buttons::YesNo,
                             ui::Icon::Question, 0});
    done = true;
  });
  while (!done) QApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  EXPECT_EQ(answer, ui::Answer::No);
  EXPECT_EQ(ui.window().statusLine().text(), "Reading track log 3 of 12");
}

// A worker's question that is still waiting for the window when the access
// is aborted is given up: it never shows after "Transfer aborted", the
// worker gets No at once, and the abort does not have to abandon it.
TEST_F(QtUiTest, AWorkersQuestionAskedBeforeAnAbortIsNotShownAfterIt) {
  sim::PseudoTerminal line;
  ASSERT_EQ(line.open(), 0);
  std::atomic<bool> asking{false};
  std::atomic<ui::Answer> answer{ui::Answer::Yes};
  shell.access().dispatchTable().set(
      access::AccessType::DownloadTrackLog, core::ProtocolType::Dsx, [&](access::AccessBlock& b) {
        asking = true;
        answer = b.messages().showMessage(
            {"Continue ?", "Read GPS track log", ui::Buttons::YesNo, ui::Icon::Question, 0});
      });
  int abandoned = 0;
  shell.access().setAbandonHandler([&abandoned] { ++abandoned; });
  access::AccessRequest request;
  request.accessType = access::AccessType::DownloadTrackLog;
  request.protocolType = core::ProtocolType::Dsx;
  request.portName = line.path();
  ASSERT_EQ(shell.access().start(std::move(request)), 0);
  while (!asking) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the question is queued

  const auto before = std::chrono::steady_clock::now();
  ASSERT_EQ(shell.access().abort(), 0);
  const auto took = std::chrono::steady_clock::now() - before;
  int shown = 0;
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&shown] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      ++shown;
      modal->close();
    }
  });
  watch.start();
  QTest::qWait(200);
  watch.stop();
  EXPECT_TRUE(shell.access().waitForWorkers(std::chrono::seconds(5)));
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(answer.load(), ui::Answer::No);
  EXPECT_EQ(abandoned, 0);
  EXPECT_LT(took, std::chrono::milliseconds(900));
}

// A call that the window drops unshown (the program ends while a worker's
// question waits) answers No or Cancel, never OK.
TEST(QtUiCalls, ACallDroppedAtTheEndAnswersNoOrCancel) {
  for (const ui::Buttons buttons : {ui::Buttons::YesNo, ui::Buttons::OkCancel, ui::Buttons::Ok}) {
    auto window = std::make_unique<ui::qt::QtUi>();
    std::atomic<bool> asking{false};
    std::atomic<ui::Answer> answer{ui::Answer::Yes};
    std::thread worker([&] {
      asking = true;
      answer = window->showMessage({"Save ?", "Exit", buttons, ui::Icon::Question, 0});
    });
    while (!asking) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the question is queued
    window.reset();  // its queued calls go with it
    worker.join();
    EXPECT_EQ(answer.load(), buttons == ui::Buttons::YesNo ? ui::Answer::No : ui::Answer::Cancel)
        << static_cast<int>(buttons);
  }
}

TEST_F(QtUiTest, FileDialogWithFilterListAndStartFolder) {
  OnNextModal([this](QWidget& modal) {
    auto* dialog = qobject_cast<QFileDialog*>(&modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Save debug buffer");
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"Log files (*.log)", "All Files (*)"}));
    EXPECT_EQ(dialog->selectedNameFilter(), "Log files (*.log)");
    EXPECT_EQ(dialog->directory().absolutePath().toStdString(), folder);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    dialog->selectFile(QString::fromStdString(folder + "/trace"));
    static_cast<QDialog*>(dialog)->accept();
  });
  ui::FileDialogRequest request;
  request.kind = ui::FileDialogKind::Save;
  request.title = "Save debug buffer";
  request.filters = {{"Log files (*.log)", "*.log"}, {"All Files", "*.*"}};
  request.directory = folder;
  const ui::FileDialogResult result = ui.runFileDialog(request);
  EXPECT_EQ(result.status, ui::FileDialogStatus::Chosen);
  EXPECT_EQ(result.path, folder + "/trace");
  EXPECT_EQ(result.filter, 0);

  OnNextModal([](QWidget& modal) { qobject_cast<QDialog*>(&modal)->reject(); });
  EXPECT_EQ(ui.runFileDialog(request).status, ui::FileDialogStatus::Cancelled);
}

TEST_F(QtUiTest, ClipboardTakesLatin1Text) {
  ASSERT_TRUE(ui.setClipboardText("46\xB0 24' N\r\n"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("46\u00B0 24' N\r\n"));
}

TEST(DisplayAvailable, FollowsTheEnvironment) {
  const char* saved = std::getenv("QT_QPA_PLATFORM");
  const std::string keep = saved != nullptr ? saved : "";
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EXPECT_FALSE(ui::qt::DisplayAvailable());
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  EXPECT_TRUE(ui::qt::DisplayAvailable());
  ::setenv("QT_QPA_PLATFORM", keep.c_str(), 1);
}
