// The skins of the small dialogs under Qt's offscreen platform (the
// application is made by QtUiTest.cpp's environment): each opens through
// QtUi, its widgets are filled as a user would, the buttons pressed, and
// the form holds the values. And the port choice in the window: "Set COM
// port" lists a pseudo-terminal by its by-id style name, and the port
// chosen there serves a download from the virtual Flytec instrument.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "shell/AboutBox.h"
#include "shell/Commands.h"
#include "shell/PortDialog.h"
#include "shell/PositionDialogs.h"
#include "shell/WaypointEditor.h"
#include <QCheckBox>
#include "sim/flytec/FlytecSim.h"
#include "sim/harness/VirtualInstrument.h"
#include "tests/support/TestFolder.h"
#include "tests/ui-qt/NextModal.h"
#include "tests/ui-qt/WindowOnPort.h"
#include "ui/qt/Dialogs.h"
#include "ui/qt/QtUi.h"

using namespace logvane;
using qt_test::OnNextModal;
namespace fs = std::filesystem;

namespace {

// Operates the small dialogs from within their modal loops, then the main window's menu commands
// that open them. A test registers a handler for the next modal, makes the blocking call, and the
// handler finds widgets by object name, edits them and clicks; the form is examined after the call
// returns. Lookups go through Child, which prints the missing name and aborts the process, so
// callers get a reference they need not test. A click that brings up a message box needs its
// answer registered beforehand, or the click would block.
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

// The dialogs use the decimal control number as the widget's object name, so control 7 would be
// looked up as "7".
QString Id(int controlId) { return QString::number(controlId); }

// click() runs the connected slots before it returns, so the lines after a Click already see its
// effect.
void Click(QWidget& dialog, int button) { Child<QPushButton>(dialog, Id(button)).click(); }

// Answers the next message box and keeps "caption: text".
void AnswerNextMessage(std::string& shown) {
  // The string is captured by reference and has to live until the box appears. If the next modal
  // is not a message box it is left open and the string stays as it was, which the caller's
  // comparison then reveals.
  OnNextModal([&shown](QWidget& box) {
    auto* message = qobject_cast<QMessageBox*>(&box);
    if (message == nullptr) return;
    shown = (message->windowTitle() + ": " + message->text()).toStdString();
    message->accept();
  });
}

// The first member is the device path that chosenPort() returns, the second the text shown in the
// list. They differ only for the port with a by-id name.
std::vector<shell::PortChoice> TwoPorts() {
  return {{"/dev/ttyS0", "/dev/ttyS0"},
          {"/dev/ttyUSB0", "/dev/ttyUSB0 (/dev/serial/by-id/usb-FTDI-if00-port0)"}};
}

// GoogleTest builds a new fixture for every test, so no test inherits a QtUi another has used.
class QtSmallDialogsTest : public ::testing::Test {
 protected:
  ui::qt::QtUi ui;
};

}  // namespace

TEST_F(QtSmallDialogsTest, ComPortListAndUserField) {
  using F = shell::ComPortForm;
  // Three forms cover the ways out: a list choice after a refused number, a typed number, and
  // Cancel.
  shell::ComPortForm form(TwoPorts(), "/dev/ttyUSB0");
  std::string shown;
  OnNextModal([&shown](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Set COM port");
    auto& list = Child<QComboBox>(dialog, Id(F::kListControl));
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.itemText(1), "/dev/ttyUSB0 (/dev/serial/by-id/usb-FTDI-if00-port0)");
    EXPECT_EQ(list.currentIndex(), 1) << "the current port is preselected";
    auto& user = Child<QLineEdit>(dialog, Id(F::kUserControl));
    EXPECT_EQ(user.maxLength(), 15);
    // One past the upper limit of 20, the nearest value that must be refused.
    user.setText("21");
    AnswerNextMessage(shown);
    Click(dialog, F::kOkButton);
    EXPECT_TRUE(dialog.isVisible()) << "an out-of-range number keeps the dialog open";
    // With the user field empty the list decides, so index 0 gives /dev/ttyS0.
    user.setText("");
    list.setCurrentIndex(0);
    Click(dialog, F::kOkButton);
  });
  EXPECT_EQ(ui.runComPort(form), ui::DialogResult::Ok);
  EXPECT_EQ(shown, "Select COM port: User port out of range (1-20)");
  EXPECT_EQ(form.chosenPort(), "/dev/ttyS0");

  shell::ComPortForm typed(TwoPorts(), "/dev/ttyS0");
  OnNextModal([](QWidget& dialog) {
    auto& user = Child<QLineEdit>(dialog, Id(F::kUserControl));
    user.setText("");
    // Key events are used because setText bypasses a QLineEdit's validator; only typed input shows
    // that the letter is dropped.
    QTest::keyClicks(&user, "a2");  // the field takes digits only
    EXPECT_EQ(user.text(), "2");
    Click(dialog, F::kOkButton);
  });
  EXPECT_EQ(ui.runComPort(typed), ui::DialogResult::Ok);
  // The list still has /dev/ttyS0 preselected, so this result shows that a typed number takes
  // precedence over the list.
  EXPECT_EQ(typed.chosenPort(), "/dev/ttyUSB0");

  shell::ComPortForm cancelled(TwoPorts(), "/dev/ttyS0");
  OnNextModal([](QWidget& dialog) {
    EXPECT_EQ(Child<QPushButton>(dialog, Id(F::kCancelButton)).text(), "&Cancel");
    Click(dialog, F::kCancelButton);
  });
  EXPECT_EQ(ui.runComPort(cancelled), ui::DialogResult::Cancel);
}

TEST_F(QtSmallDialogsTest, AboutBox) {
  using F = shell::AboutForm;
  // The version is passed as a whole number whose last two digits follow the point: 443 is shown
  // as 4.43.
  shell::AboutForm form(443);
  OnNextModal([](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "About Logvane");
    EXPECT_EQ(Child<QLabel>(dialog, Id(F::kVersionControl)).text(), "Version 4.43");
    EXPECT_FALSE(Child<QLabel>(dialog, Id(F::kPurposeControl)).text().isEmpty());
    EXPECT_FALSE(Child<QLabel>(dialog, Id(F::kPlatformControl)).text().isEmpty());
    EXPECT_TRUE(Child<QPlainTextEdit>(dialog, Id(F::kDetailsControl)).isReadOnly());
    Click(dialog, F::kOkButton);
  });
  EXPECT_EQ(ui.runAbout(form), ui::DialogResult::Ok);
}

TEST_F(QtSmallDialogsTest, DistanceListsModeAndCalculate) {
  using F = shell::DistanceForm;
  core::WaypointList list;
  // The two waypoints share a longitude and differ in latitude, so choosing B as the target must
  // give a distance other than zero.
  for (const auto& [id, comment, lat] : {std::tuple{"A", "ALPHA", 600000000}, std::tuple{"B", "BRAVO", 600100000}}) {
    core::Waypoint w;
    w.id = id;
    w.comment = comment;
    w.latitude = lat;
    w.longitude = 100000000;
    list.items.push_back(w);
  }
  shell::DistanceForm form(list, shell::DistanceMemory{});
  std::string shown;
  std::string chosen;
  OnNextModal([&](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Calculate distance");
    auto& to = Child<QComboBox>(dialog, Id(F::kToList));
    ASSERT_EQ(to.count(), 2);
    EXPECT_EQ(to.itemText(1), "B");
    auto& result = Child<QLabel>(dialog, Id(F::kResult));
    EXPECT_EQ(result.text(), "0.00") << "both lists on the first waypoint";
    EXPECT_FALSE(Child<QLineEdit>(dialog, Id(F::kFromZone)).isEnabled());
    EXPECT_EQ(Child<QLabel>(dialog, Id(F::kFirstLabel)).text(), "&Latitude");
    to.setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the user, so
    // the signal is sent by hand.
    emit to.activated(1);
    EXPECT_EQ(Child<QLabel>(dialog, Id(F::kToComment)).text(), "BRAVO");
    // Kept now, before the UTM switch and the refused calculation can touch the label.
    chosen = result.text().toStdString();
    Child<QCheckBox>(dialog, Id(F::kUtmBox)).click();
    EXPECT_TRUE(Child<QLineEdit>(dialog, Id(F::kFromZone)).isEnabled());
    EXPECT_EQ(Child<QLabel>(dialog, Id(F::kFirstLabel)).text(), "&Easting");
    // Ticking the box rewrites the chosen position as UTM, so the zone field is filled without
    // anything being typed.
    EXPECT_EQ(Child<QLineEdit>(dialog, Id(F::kToZone)).text(), "32U");
    // The second field holds the northing while UTM is on, hence the wording of the refusal
    // checked below.
    Child<QLineEdit>(dialog, Id(F::kToSecond)).setText("");
    AnswerNextMessage(shown);
    Click(dialog, F::kCalculateButton);
    EXPECT_TRUE(dialog.isVisible());
    Click(dialog, F::kExitButton);
  });
  ui.runDistance(form);
  EXPECT_NE(chosen, "0.00");
  EXPECT_EQ(shown, "Reading TO northing: Missing input");
  EXPECT_TRUE(form.memory().utm);
  // An exact match with B's latitude: neither the change to UTM nor the refused input altered the
  // remembered target.
  EXPECT_EQ(form.memory().to.latitude, 600100000);
}

TEST_F(QtSmallDialogsTest, CoordinateConversionButtons) {
  using F = shell::CoordinateForm;
  shell::CoordinateForm form;
  std::string shown;
  OnNextModal([&shown](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Coordinate conversion");
    EXPECT_EQ(Child<QLineEdit>(dialog, Id(F::kLatitudeControl)).maxLength(), 80);
    // Degrees and minutes suffice; seconds may be left out. The input is 46.5 north and 8.25 east.
    // Zones are six degrees wide counted from 180 west, so (8.25 + 180) / 6 = 31.4 falls in zone
    // 32, and band T spans 40 to 48 north, giving "32T".
    Child<QLineEdit>(dialog, Id(F::kLatitudeControl)).setText("N 46 30");
    Child<QLineEdit>(dialog, Id(F::kLongitudeControl)).setText("E 8 15");
    Click(dialog, F::kToUtmButton);
    EXPECT_EQ(Child<QLineEdit>(dialog, Id(F::kZoneControl)).text(), "32T");
    EXPECT_EQ(Child<QLineEdit>(dialog, Id(F::kEastingControl)).text().size(), 12);
    // Only the northing is spoiled, so the message has to name that field. The zone from the first
    // conversion must survive the failure.
    Child<QLineEdit>(dialog, Id(F::kNorthingControl)).setText("north");
    AnswerNextMessage(shown);
    Click(dialog, F::kToDegreesButton);
    EXPECT_TRUE(dialog.isVisible());
    Click(dialog, F::kExitButton);
  });
  ui.runCoordinates(form);
  EXPECT_EQ(shown, "Decoding northing string: Bad input");
  EXPECT_EQ(form.zone, "32T");
}

TEST_F(QtSmallDialogsTest, WaypointEditorFieldsModeAndRefusal) {
  using F = shell::WaypointEditorForm;
  shell::WaypointEditorForm form = shell::WaypointEditorForm::ForNew({}, 615000000);
  std::string shown;
  OnNextModal([&shown](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Edit Waypoint");
    auto& id = Child<QLineEdit>(dialog, Id(F::kIdControl));
    EXPECT_EQ(id.maxLength(), 6);
    EXPECT_EQ(Child<QLineEdit>(dialog, Id(F::kCommentControl)).maxLength(), 40);
    EXPECT_EQ(Child<QLineEdit>(dialog, Id(F::kSymbolControl)).text(), "18");
    EXPECT_EQ(Child<QLineEdit>(dialog, Id(F::kFirstControl)).text(), "N 60  00  00.00");
    EXPECT_FALSE(Child<QLineEdit>(dialog, Id(F::kZoneControl)).isEnabled());
    id.setText("ab-1");
    Child<QLineEdit>(dialog, Id(F::kHeightControl)).setText("1200");
    Child<QCheckBox>(dialog, Id(F::kUtmBox)).click();
    EXPECT_TRUE(Child<QLineEdit>(dialog, Id(F::kZoneControl)).isEnabled());
    EXPECT_EQ(Child<QLineEdit>(dialog, Id(F::kZoneControl)).text(), "32V");
    // Changing the mode refills the fields from the working copy, which typed text reaches only
    // through OK. The height just entered is therefore lost, and ID and height are entered a
    // second time below.
    EXPECT_EQ(Child<QLineEdit>(dialog, Id(F::kHeightControl)).text(), "0") << "refilled from the working copy";
    id.setText("ab-1");
    Child<QLineEdit>(dialog, Id(F::kHeightControl)).setText("1200");
    // Half a unit above the limit. The refusal keeps the dialog open, and exactly 1000000 is then
    // accepted, which fixes the limit as inclusive.
    Child<QLineEdit>(dialog, Id(F::kFirstControl)).setText("1000000.5");
    AnswerNextMessage(shown);
    Click(dialog, F::kOkButton);
    EXPECT_TRUE(dialog.isVisible());
    Child<QLineEdit>(dialog, Id(F::kFirstControl)).setText("1000000");
    Click(dialog, F::kOkButton);
  });
  EXPECT_EQ(ui.runWaypointEditor(form), ui::DialogResult::Ok);
  EXPECT_EQ(shown, "Edit waypoint: Easting value out of range");
  // The ID was typed in lower case; it is stored in capitals.
  EXPECT_EQ(form.workingCopy().id, "AB-1");
  EXPECT_EQ(form.workingCopy().altitude, 1200);
  // The coordinate mode is remembered with the form, apart from the waypoint itself.
  EXPECT_TRUE(form.memory().utm);
}

// "&New waypoint" and "&Edit waypoint" from the window's Edit menu: the
// waypoint typed in the editor shows in the list, and an edit of it too.
TEST(QtWindowWaypointEditor, NewAndEditFromTheMenu) {
  qt_test::WindowOnPort window;
  ASSERT_EQ(window.initialised, 0);
  ui::qt::QtUi& ui = window.ui;
  using F = shell::WaypointEditorForm;
  // Registered before the trigger, because the menu action runs the editor modally and returns
  // only when it has closed. That is also why the state can be checked straight after it.
  OnNextModal([](QWidget& dialog) {
    Child<QLineEdit>(dialog, Id(F::kIdControl)).setText("fiesch");
    Child<QLineEdit>(dialog, Id(F::kCommentControl)).setText("TAKE OFF");
    Click(dialog, F::kOkButton);
  });
  ui.window().action(shell::cmd::kNewWaypoint)->trigger();
  ASSERT_EQ(window.shell.state().waypoints.items.size(), 1u);
  EXPECT_EQ(window.shell.state().viewMode, shell::ViewMode::Waypoints);
  // The shell's state and the window's model are checked separately: the first shows that the
  // waypoint was stored, the second that the list was refreshed.
  ASSERT_EQ(ui.window().model().rowCount(), 1);
  EXPECT_EQ(ui.window().model().index(0, 0).data().toString(), "FIESCH");

  // Edit works on the selected row, so the new waypoint is selected first.
  ui.selectRow(0);
  OnNextModal([](QWidget& dialog) {
    EXPECT_EQ(Child<QLineEdit>(dialog, Id(F::kIdControl)).text(), "FIESCH");
    Child<QLineEdit>(dialog, Id(F::kHeightControl)).setText("2240");
    Click(dialog, F::kOkButton);
  });
  ui.window().action(shell::cmd::kEditWaypoint)->trigger();
  EXPECT_EQ(window.shell.state().waypoints.items[0].altitude, 2240);
  // Searching from -1 begins ahead of the first row, so 0 means the edited row is still selected.
  EXPECT_EQ(ui.nextSelectedRow(-1), 0);
  ui.detach();
}

// The virtual instrument's pseudo-terminal behind a USB adapter's device
// name with a by-id link in a device tree of the test's own: the window's
// "Set COM port" lists it with its stable name, the user picks it, the
// title names it, and "Read &Flytec 50xx/60xx" downloads through it.
TEST(QtWindowPortChoice, ChosenPortServesADownload) {
  // Opened in binary so that line ends arrive unchanged; the downloaded text is compared with this
  // string character for character at the end.
  std::ifstream igc(std::string(LOGVANE_SHARED_DATA) + "/igc/goigc_0237_brauniger-iq-basic.igc", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(igc)), std::istreambuf_iterator<char>());
  sim::flytec::InstrumentConfig config;
  config.model = "COMPEO+";
  config.version = "1.00";
  std::optional<sim::flytec::StoredTrack> track = sim::flytec::StoredTrackFromIgc(text);
  // The optional is dereferenced on the next line, so a track that could not be parsed has to end
  // the test here.
  ASSERT_TRUE(track);
  config.tracks.push_back(*track);
  std::unique_ptr<sim::VirtualInstrument> device =
      sim::VirtualInstrument::Start(sim::flytec::MakeFlytecInstrument(config));
  ASSERT_TRUE(device);

  logvane::testing::TestFolder tree;
  const fs::path dev = tree.path() / "dev";
  fs::create_directories(dev / "serial" / "by-id");
  // Both ports get a device entry in the sys tree, and both are expected in the dialog's list.
  fs::create_directories(tree.path() / "sys" / "class" / "tty" / "ttyS0" / "device");
  fs::create_directories(tree.path() / "sys" / "class" / "tty" / "ttyUSB0" / "device");
  // A dangling link: this port can be listed but never opened, so a download can succeed only
  // through the other one.
  fs::create_symlink("/nonexistent/ttyS0", dev / "ttyS0");
  fs::create_symlink(device->path(), dev / "ttyUSB0");
  // The target is relative to the link's own directory: from dev/serial/by-id, two steps up lead
  // to dev, and so to dev/ttyUSB0, which in turn links to the pseudo-terminal.
  fs::create_symlink("../../ttyUSB0", dev / "serial" / "by-id" / "usb-Brauniger_IQ-Compeo-if00-port0");
  const std::string port = (dev / "ttyUSB0").string();
  const std::string stable = (dev / "serial" / "by-id" / "usb-Brauniger_IQ-Compeo-if00-port0").string();

  // Starts on the other port, so the later setting and window title can only come from the choice
  // made in the dialog.
  qt_test::WindowOnPort window((dev / "ttyS0").string());
  ASSERT_EQ(window.initialised, 0);
  // Has to be set before the command is triggered; it points the port search at the test's tree,
  // keeping the machine's real ports out of the list.
  window.commands->smallDialogs().portRoots = {dev.string(), (tree.path() / "sys").string()};
  ui::qt::QtUi& ui = window.ui;
  shell::Shell& shell = window.shell;

  QStringList entries;
  OnNextModal([&entries, &stable](QWidget& dialog) {
    auto& list = Child<QComboBox>(dialog, Id(shell::ComPortForm::kListControl));
    for (int i = 0; i < list.count(); ++i) entries << list.itemText(i);
    // Matches on part of the text, because the entry reads "port (stable name)" and not the stable
    // name alone.
    const int index = list.findText(QString::fromStdString(stable), Qt::MatchContains);
    // Closing the dialog lets the blocked trigger return, so a missing entry shows up as failed
    // checks below instead of a hang.
    if (index < 0) {
      dialog.close();
      return;
    }
    list.setCurrentIndex(index);
    Click(dialog, shell::ComPortForm::kOkButton);
  });
  ui.window().action(shell::cmd::kSetComPort)->trigger();
  // The whole list is compared, so order and count matter as well; ttyS0 has no by-id link and
  // appears without brackets.
  EXPECT_EQ(entries, (QStringList{QString::fromStdString((dev / "ttyS0").string()),
                                  QString::fromStdString(port + " (" + stable + ")")}));
  // The setting keeps the device path, not the text shown in the list. The rest of the test
  // depends on it, hence an ASSERT.
  ASSERT_EQ(shell.state().settings.text(shell::SettingId::PortName), port);
  EXPECT_EQ(ui.window().windowTitle().toStdString(), "Logvane 4.43, " + port);

  OnNextModal([](QWidget& dialog) {
    // The one track of the instrument: OK takes the preselected row.
    if (auto* ok = dialog.findChild<QPushButton*>(ui::qt::kOkButtonName)) {
      ok->click();
    } else {
      dialog.close();
    }
  });
  ui.window().action(shell::cmd::kReadFlytec)->trigger();
  // The trigger returns while the download is still under way, unlike the modal commands above.
  EXPECT_TRUE(shell.state().busy);
  // A steady clock is unaffected by changes to the system time, and the limit of 60 seconds turns
  // a stalled transfer into a failure.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (shell.state().busy && std::chrono::steady_clock::now() < end) {
    // The test holds the GUI thread, so events must be pumped here for the window to go on
    // working; each pass handles them for at most about 20 ms before the loop looks at busy again.
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_FALSE(shell.state().busy);
  // The full round trip: the IGC text became a stored track, went over the pseudo-terminal and
  // must come back identical to the file.
  EXPECT_EQ(shell.state().trackLog.rawIgc.text, text);
  EXPECT_FALSE(shell.state().trackLog.points.empty());
  // The window has to show one row per track point.
  EXPECT_EQ(ui.window().model().rowCount(), static_cast<int>(shell.state().trackLog.points.size()));
  ui.detach();
}
