// The dialog skins under Qt's offscreen platform (the application is made
// by QtUiTest.cpp's environment): each dialog opens through QtUi, its
// widgets are filled as a user would, OK is pressed, and the form holds
// the values. Refusals keep the dialog open; a dialog asked to go to a
// batch job's position is kept on the screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QListWidget>
#include <QTreeWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdlib.h>
#include <filesystem>
#include <functional>
#include <thread>

#include "core/Geodesy.h"
#include "protocols/flytec/TrackListForm.h"
#include "shell/BatchRun.h"
#include "shell/Commands.h"
#include "shell/ProgramCommands.h"
#include "shell/Shell.h"
#include "shell/IgcDialogs.h"
#include "shell/TrackDialogs.h"
#include "tests/ui-qt/NextModal.h"
#include "ui/qt/Dialogs.h"
#include "ui/qt/QtUi.h"

using namespace logvane;

namespace {

using qt_test::OnNextModal;

// A widget the skin must have; without it the test cannot go on.
template <class W>
W& Child(QWidget& dialog, const QString& name) {
  W* widget = dialog.findChild<W*>(name);
  if (widget == nullptr) {
    std::fprintf(stderr, "the dialog \"%s\" has no widget %s\n", dialog.windowTitle().toLatin1().constData(),
                 name.toLatin1().constData());
    std::abort();
  }
  return *widget;
}

QString Id(int controlId) { return QString::number(controlId); }

void Click(QWidget& dialog, const QString& button) { Child<QPushButton>(dialog, button).click(); }

void SelectOnly(QListWidget& list, const std::vector<int>& rows) {
  list.clearSelection();
  for (const int row : rows) list.item(row)->setSelected(true);
}

void SelectOnly(QTreeWidget& table, const std::vector<int>& rows) {
  table.clearSelection();
  for (const int row : rows) table.topLevelItem(row)->setSelected(true);
}

protocols::flytec::TrackList ThreeTracks() {
  protocols::flytec::TrackList list;
  // As the track list parser writes them: number, date, start, duration.
  list.entries[0] = "00   04.07.09   12:00:00   1:00:00";
  list.entries[1] = "01   05.07.09   13:00:00   0:30:00";
  list.entries[3] = "03   06.07.09   14:00:00   2:00:00";
  return list;
}

class QtDialogsTest : public ::testing::Test {
 protected:
  ui::qt::QtUi ui;
};

}  // namespace

TEST_F(QtDialogsTest, TrackListRowsOkAndAll) {
  protocols::flytec::TrackListForm form(ThreeTracks(), "/dev/ttyUSB0", "Compeo+");
  OnNextModal([](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Track List (/dev/ttyUSB0, Compeo+)");
    auto& list = Child<QTreeWidget>(dialog, Id(protocols::flytec::TrackListForm::kListControl));
    ASSERT_EQ(list.topLevelItemCount(), 3);
    // Under their headings, each field in its column.
    ASSERT_EQ(list.columnCount(), 4);
    EXPECT_FALSE(list.isHeaderHidden());
    const QTreeWidgetItem* headings = list.headerItem();
    EXPECT_EQ(headings->text(0), "No.");
    EXPECT_EQ(headings->text(1), "Date");
    EXPECT_EQ(headings->text(2), "Start");
    EXPECT_EQ(headings->text(3), "Duration");
    const QTreeWidgetItem* last = list.topLevelItem(2);
    EXPECT_EQ(last->text(0), "03");
    EXPECT_EQ(last->text(1), "06.07.09");
    EXPECT_EQ(last->text(2), "14:00:00");
    EXPECT_EQ(last->text(3), "2:00:00");
    EXPECT_TRUE(last->isSelected() == false && list.topLevelItem(0)->isSelected())
        << "the first row is selected as it opens";
    SelectOnly(list, {1, 2});
    Click(dialog, ui::qt::kOkButtonName);
  });
  EXPECT_EQ(ui.runTrackList(form), ui::DialogResult::Ok);
  EXPECT_EQ(form.chosenTracks(), (std::vector<int>{1, 3}));

  // "&All" from a worker thread: the dialog runs on the main thread.
  protocols::flytec::TrackListForm all(ThreeTracks(), "/dev/ttyUSB0", "");
  OnNextModal([](QWidget& dialog) {
    EXPECT_EQ(dialog.thread(), QApplication::instance()->thread());
    Click(dialog, Id(protocols::flytec::TrackListForm::kAllButton));
  });
  ui::DialogResult result = ui::DialogResult::Cancel;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = ui.runTrackList(all);
    done = true;
  });
  while (!done) QApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  EXPECT_EQ(result, ui::DialogResult::Ok);
  EXPECT_EQ(all.chosenTracks(), (std::vector<int>{0, 1, 3}));

  protocols::flytec::TrackListForm cancelled(ThreeTracks(), "p", "");
  OnNextModal([](QWidget& dialog) { Click(dialog, ui::qt::kCancelButtonName); });
  EXPECT_EQ(ui.runTrackList(cancelled), ui::DialogResult::Cancel);
}

// A long port name (a /dev/serial/by-id link) is in the title as a whole:
// the dialog is wide enough for it, and for every column of the rows.
TEST_F(QtDialogsTest, TrackListShowsItsWholeTitleAndEveryColumn) {
  const std::string port = "/dev/serial/by-id/usb-Brauniger_IQ-Compeo_Plus_0123456789-if00-port0";
  protocols::flytec::TrackListForm form(ThreeTracks(), port, "Compeo+");
  int titleWidth = 0;
  int dialogWidth = 0;
  int columnsWidth = 0;
  int viewWidth = 0;
  OnNextModal([&](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Track List (" + port + ", Compeo+)");
    titleWidth = dialog.fontMetrics().horizontalAdvance(dialog.windowTitle());
    dialogWidth = dialog.width();
    auto& list = Child<QTreeWidget>(dialog, Id(protocols::flytec::TrackListForm::kListControl));
    for (int column = 0; column < list.columnCount(); ++column) {
      columnsWidth += list.columnWidth(column);
      EXPECT_GE(list.columnWidth(column), list.fontMetrics().horizontalAdvance(list.topLevelItem(0)->text(column)))
          << column;
    }
    viewWidth = list.viewport()->width();
    Click(dialog, ui::qt::kCancelButtonName);
  });
  EXPECT_EQ(ui.runTrackList(form), ui::DialogResult::Cancel);
  EXPECT_GT(dialogWidth, titleWidth);
  EXPECT_GE(viewWidth, columnsWidth);
}

// A position off the screen is brought back: the right edge at 7 pixels,
// the caption's lower edge at 5.
TEST_F(QtDialogsTest, BatchPositionKeptOnScreen) {
  protocols::flytec::TrackListForm form(ThreeTracks(), "p", "");
  form.requestedPosition = ui::DialogPosition{-5000, -5000};
  OnNextModal([](QWidget& dialog) {
    const int caption = dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QRect area = dialog.screen()->geometry();
    EXPECT_EQ(dialog.x(), area.x() + 7 - dialog.width());
    EXPECT_EQ(dialog.y(), area.y() + 5 - caption);
    Click(dialog, ui::qt::kCancelButtonName);
  });
  ui.runTrackList(form);

  shell::SplitLogForm split({}, {}, "p", "");
  split.requestedPosition = ui::DialogPosition{120, 80};
  OnNextModal([](QWidget& dialog) {
    const QRect area = dialog.screen()->geometry();
    EXPECT_EQ(dialog.pos(), QPoint(area.x() + 120, area.y() + 80));
    Click(dialog, ui::qt::kCancelButtonName);
  });
  ui.runSplitLog(split);
}

TEST_F(QtDialogsTest, SplitLogNeedsASelection) {
  std::vector<core::TrackPoint> points(4);
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i].time = 1000000000u + static_cast<std::uint32_t>(i) * 3000u;
  }
  const std::vector<core::TrackPart> parts = core::BuildPartTable(points, 1200);
  shell::SplitLogForm form(points, parts, "/dev/ttyUSB0", "");
  OnNextModal([](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Split track (/dev/ttyUSB0)");
    auto& list = Child<QListWidget>(dialog, Id(shell::SplitLogForm::kListControl));
    ASSERT_EQ(list.count(), 4);
    EXPECT_TRUE(list.selectedItems().isEmpty());
    Click(dialog, ui::qt::kOkButtonName);
    EXPECT_TRUE(dialog.isVisible()) << "OK without a selection does nothing";
    SelectOnly(list, {0, 3});
    Click(dialog, ui::qt::kOkButtonName);
  });
  EXPECT_EQ(ui.runSplitLog(form), ui::DialogResult::Ok);
  EXPECT_EQ(form.chosenParts(), (std::vector<std::int32_t>{0, 3}));
}

TEST_F(QtDialogsTest, TrackGapTimeMinutes) {
  shell::TrackGapTimeForm form(1200);
  OnNextModal([](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Set Track Gap Time");
    auto& minutes = Child<QLineEdit>(dialog, Id(shell::TrackGapTimeForm::kMinutesControl));
    EXPECT_EQ(minutes.text(), "20");
    minutes.setText("abc");
    Click(dialog, ui::qt::kOkButtonName);
    EXPECT_TRUE(dialog.isVisible()) << "a bad number keeps the dialog open";
    minutes.setText(" 30 ");
    Click(dialog, ui::qt::kOkButtonName);
  });
  EXPECT_EQ(ui.runTrackGapTime(form), ui::DialogResult::Ok);
  EXPECT_EQ(form.seconds(), 1800u);
}

TEST_F(QtDialogsTest, NewTrackLogButtons) {
  shell::NewTrackLogTexts texts;
  texts.current = {"2009-07-04  12:00:00", "2009-07-04  13:00:00", "01:00:00"};
  texts.incoming = {"2009-07-04  14:00:00", "2009-07-04  14:30:00", "00:30:00"};
  const struct {
    int button;
    shell::NewTrackLogChoice choice;
  } cases[] = {
      {shell::NewTrackLogForm::kOverwriteButton, shell::NewTrackLogChoice::Overwrite},
      {shell::NewTrackLogForm::kAppendButton, shell::NewTrackLogChoice::Append},
      {shell::NewTrackLogForm::kCancelButton, shell::NewTrackLogChoice::Cancel},
  };
  for (const auto& c : cases) {
    shell::NewTrackLogForm form(texts);
    OnNextModal([&c](QWidget& dialog) {
      EXPECT_EQ(dialog.windowTitle(), "New Track Log");
      EXPECT_EQ(Child<QLineEdit>(dialog, Id(shell::NewTrackLogForm::kCurrentLastControl)).text(),
                "2009-07-04  13:00:00");
      EXPECT_EQ(Child<QLineEdit>(dialog, Id(shell::NewTrackLogForm::kNewDurationControl)).text(), "00:30:00");
      EXPECT_EQ(Child<QPushButton>(dialog, Id(c.button)).text().isEmpty(), false);
      Click(dialog, Id(c.button));
    });
    EXPECT_EQ(form.answer(ui.runNewTrackLog(form)), c.choice);
  }
}

// A refusal shows its message over the dialog, which stays open.
TEST_F(QtDialogsTest, RotateTrackPositions) {
  using F = shell::RotateTrackForm;
  shell::RotateTrackForm form({});
  std::string shown;
  OnNextModal([&shown](QWidget& dialog) {
    EXPECT_EQ(Child<QLineEdit>(dialog, Id(F::kStartLatitudeControl)).text(), "N 00  00  00.00");
    Child<QLineEdit>(dialog, Id(F::kStartLatitudeControl)).setText("N 46 30");
    Child<QLineEdit>(dialog, Id(F::kStartLongitudeControl)).setText("E 8");
    Child<QLineEdit>(dialog, Id(F::kEndLatitudeControl)).setText("");
    Child<QLineEdit>(dialog, Id(F::kEndLongitudeControl)).setText("8.5");
    OnNextModal([&shown](QWidget& box) {
      auto* message = qobject_cast<QMessageBox*>(&box);
      ASSERT_NE(message, nullptr);
      shown = (message->windowTitle() + ": " + message->text()).toStdString();
      message->accept();
    });
    Click(dialog, ui::qt::kOkButtonName);
    EXPECT_TRUE(dialog.isVisible());
    Child<QLineEdit>(dialog, Id(F::kEndLatitudeControl)).setText("46.5");
    Click(dialog, ui::qt::kOkButtonName);
  });
  EXPECT_EQ(ui.runRotateTrack(form), ui::DialogResult::Ok);
  EXPECT_EQ(shown, "Decode position: Missing end latitude input");
  const auto degrees = [](double lat, double lon) {
    return core::RadiansToSemicircles({lat * core::kDegreesToRadians, lon * core::kDegreesToRadians});
  };
  EXPECT_EQ(form.positions().start, degrees(46.5, 8.0));
  EXPECT_EQ(form.positions().end, degrees(46.5, 8.5));
}

TEST_F(QtDialogsTest, OwnerName) {
  shell::OwnerNameForm form(9);
  OnNextModal([](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Write GPS name");
    auto& name = Child<QLineEdit>(dialog, Id(shell::OwnerNameForm::kNameControl));
    EXPECT_EQ(name.maxLength(), 9);
    name.setText("Bob");
    Click(dialog, Id(1014));
  });
  EXPECT_EQ(form.answer(ui.runOwnerName(form)), "Bob      ");
}

TEST_F(QtDialogsTest, IgcFileFormatFields) {
  formats::igc::IgcDialogSettings settings;
  settings.pilotName = "Jane Doe";
  std::optional<formats::igc::IgcFileChoice> saved;
  shell::IgcFileFormatForm form(settings, [&saved](const formats::igc::IgcFileChoice& choice) {
    saved = choice;
    return true;
  });
  OnNextModal([](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "IGC File Format");
    EXPECT_EQ(Child<QLineEdit>(dialog, "pilot").text(), "Jane Doe");
    EXPECT_EQ(Child<QLineEdit>(dialog, "frSerial").maxLength(), 3);
    auto& shortName = Child<QCheckBox>(dialog, "shortName");
    EXPECT_TRUE(shortName.isChecked()) << "the default mask asks for the short name";
    Child<QCheckBox>(dialog, "longName").click();
    EXPECT_FALSE(shortName.isChecked()) << "the long name box unchecks the short one";
    Child<QLineEdit>(dialog, "flightNumber").setText("7");
    Child<QLineEdit>(dialog, "frSerial").setText("A1B");
    Child<QLineEdit>(dialog, "gliderType").setText("Alpina 3");
    Child<QLineEdit>(dialog, "site").setText("Fiesch");
    Child<QCheckBox>(dialog, "securityRecord").setChecked(false);
    Child<QCheckBox>(dialog, "addEnl").setChecked(true);
    Click(dialog, ui::qt::kOkButtonName);
  });
  EXPECT_EQ(ui.runIgcFileFormat(form), ui::DialogResult::Ok);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->pilot, "Jane Doe");
  EXPECT_EQ(saved->flightNumber, 7);
  EXPECT_EQ(saved->frSerial, "A1B");
  EXPECT_EQ(saved->gliderType, "Alpina 3");
  EXPECT_EQ(saved->site, "Fiesch");
  EXPECT_EQ(saved->saveMask, formats::igc::kIgcMaskLongName);
  EXPECT_TRUE(saved->addEnl);
}

TEST_F(QtDialogsTest, SaveRawIgcFields) {
  std::optional<formats::igc::RawIgcChoice> saved;
  shell::SaveRawIgcForm form(formats::igc::IgcDialogSettings{}, [&saved](const formats::igc::RawIgcChoice& choice) {
    saved = choice;
    return true;
  });
  OnNextModal([](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Save IGC track log from GPS");
    EXPECT_EQ(Child<QLineEdit>(dialog, "flightNumber").maxLength(), 7);
    Child<QLineEdit>(dialog, "flightNumber").setText("12");
    Child<QCheckBox>(dialog, "longName").click();
    Click(dialog, ui::qt::kOkButtonName);
  });
  EXPECT_EQ(ui.runSaveRawIgc(form), ui::DialogResult::Ok);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->flightNumber, 12);
  EXPECT_EQ(saved->saveMask, formats::igc::kIgcMaskSecurityRecord | formats::igc::kIgcMaskLongName);
}

// The window of the program: the menus and buttons of the commands are
// enabled once the program's commands are registered.
TEST_F(QtDialogsTest, WindowCommandsEnabled) {
  std::string pattern = (std::filesystem::temp_directory_path() / "logvane-qt-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  {
    shell::Shell shell(ui);
    ASSERT_EQ(shell.initialise({pattern + "/settings.ini", {}}), 0);
    shell::ProgramCommands commands(shell);
    ui.attach(shell);
    namespace cmd = shell::cmd;
    for (const int id : {cmd::kReadFlytec, cmd::kOpenLog, cmd::kSaveLogAs, cmd::kSaveIgc, cmd::kSaveIgcFromGps,
                         cmd::kVerifyIgc, cmd::kRotateTrack, cmd::kSetTrackGapTime}) {
      ASSERT_NE(ui.window().action(id), nullptr) << id;
      EXPECT_TRUE(ui.window().action(id)->isEnabled()) << id;
    }
    EXPECT_TRUE(ui.window().button(cmd::kReadFlytec)->isEnabled());
    ui.detach();
  }
  std::filesystem::remove_all(pattern);
}
