// The "Flight statistics" and "Loop flight gap distance" skins under Qt's
// offscreen platform: the tables fill in as the worker delivers, the
// buttons reach the form, the barogram is drawn, and Exit ends the dialog
// only after the worker.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <chrono>
#include <functional>
#include <iostream>

#include "analysis/FlightStatisticsForm.h"
#include "analysis/SyntheticTrack.h"
#include "shell/AnalysisDialogs.h"
#include "tests/ui-qt/NextModal.h"
#include "ui/qt/Barogram.h"
#include "ui/qt/Dialogs.h"
#include "ui/qt/QtUi.h"
#include "ui/qt/StatisticsDialog.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;

namespace {

using qt_test::AnswerNextBox;
using qt_test::Child;
using qt_test::OnNextModal;
using qt_test::Until;

// Initialises the form and starts its worker, reporting to stderr.
bool Started(analysis::FlightStatisticsForm& form) {
  ui::headless::HeadlessUi quiet(std::cerr);
  if (!form.initialise(quiet)) return false;
  form.start(quiet);
  return true;
}

class QtStatisticsDialogTest : public ::testing::Test {
 protected:
  ui::qt::QtUi ui;
};

TEST_F(QtStatisticsDialogTest, TablesFillAndButtonsWork) {
  std::vector<core::TrackPoint> points = analysis::DecodeSyntheticTrack("6000,0,60\n3000,5000,60\n0,0,60\n").points;
  for (std::size_t i = 0; i < points.size(); ++i) points[i].gpsAltitude = static_cast<std::int32_t>(10000 + 50 * i);
  core::TrackLogSource source;
  analysis::FlightStatisticsForm form(points, source, true, 800, 0);
  ui::headless::HeadlessUi quiet(std::cerr);
  ASSERT_TRUE(form.initialise(quiet));
  form.start(quiet);
  bool checked = false;
  OnNextModal([&](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Flight statistics");
    auto& five = Child<QTableWidget>(dialog, ui::qt::kFivePointTableName);
    auto& status = Child<QLabel>(dialog, ui::qt::kStatusName);
    Until([&] { return status.text().startsWith("Computing completed"); });
    ASSERT_TRUE(form.snapshot().done);
    const analysis::StatisticsSnapshot shown = form.snapshot();
    EXPECT_EQ(five.item(0, 0)->text().toStdString(), shown.fivePoints[0].position);
    EXPECT_EQ(five.item(4, 4)->text().toStdString(), shown.fivePoints[4].distance);
    EXPECT_EQ(five.item(5, 4)->text().toStdString(), shown.fivePointSum);
    EXPECT_EQ(Child<QTableWidget>(dialog, ui::qt::kTwoPointTableName).item(1, 2)->text().toStdString(),
              shown.twoPoints[1].latitude);

    Child<QPushButton>(dialog, ui::qt::kCopyButtonName).click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), analysis::JoinStatisticsText(shown.text));

    // The barogram: the GPS curve and the five turn points drawn.
    auto& barogram = Child<ui::qt::BarogramView>(dialog, ui::qt::kBarogramName);
    Until([&] { return barogram.barogram().turnPoints.size() == 5; });
    const QImage image = barogram.grab().toImage();
    int curve = 0, marks = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c == ui::qt::BarogramView::gpsColour()) ++curve;
        if (c == ui::qt::BarogramView::turnPointColour()) ++marks;
      }
    }
    EXPECT_GT(curve, 50);
    EXPECT_GT(marks, 5 * 50);

    QString answer;
    AnswerNextBox(answer);
    Child<QPushButton>(dialog, ui::qt::kSaveButtonName).click();
    EXPECT_EQ(answer, "The KML format is not yet supported");
    checked = true;
    Child<QPushButton>(dialog, ui::qt::kExitButtonName).click();
  });
  EXPECT_EQ(ui.runFlightStatistics(form), ui::DialogResult::Ok);
  EXPECT_TRUE(checked);
  EXPECT_FALSE(form.workerRunning());
}

// The "Exact (whole track)" check box runs the exact search after the
// sampled one and shows its line; the sampled tables stay.
TEST_F(QtStatisticsDialogTest, ExactCheckBoxShowsTheExactLine) {
  analysis::FlightStatisticsForm form(analysis::DecodeSyntheticTrack("6000,0,200\n3000,5000,200\n0,0,200\n").points,
                                      core::TrackLogSource{}, false, 800, 0);
  ASSERT_TRUE(Started(form));
  OnNextModal([&](QWidget& dialog) {
    auto& exact = Child<QCheckBox>(dialog, ui::qt::kExactCheckName);
    auto& line = Child<QLabel>(dialog, ui::qt::kExactResultName);
    EXPECT_EQ(exact.text(), "Exact (whole track)");
    EXPECT_FALSE(exact.isChecked());
    EXPECT_EQ(line.text(), "");
    exact.click();
    Until([&] { return line.text().contains("proven ("); });
    EXPECT_TRUE(line.text().startsWith("Exact (whole track): 2 points ")) << line.text().toStdString();
    EXPECT_EQ(Child<QTableWidget>(dialog, ui::qt::kFivePointTableName).item(5, 4)->text().toStdString(),
              form.snapshot().fivePointSum);
    Child<QPushButton>(dialog, ui::qt::kExitButtonName).click();
  });
  ui.runFlightStatistics(form);
  EXPECT_FALSE(form.workerRunning());
  EXPECT_TRUE(form.exactResults().proven);
}

TEST_F(QtStatisticsDialogTest, ExitWhileTheWorkerRuns) {
  analysis::FlightStatisticsForm form(
      analysis::DecodeSyntheticTrack("20000,0,1500\n10000,15000,1500\n0,0,1500\n").points, core::TrackLogSource{},
      false, 800, 0);
  ASSERT_TRUE(Started(form));
  OnNextModal([&](QWidget& dialog) {
    Child<QPushButton>(dialog, ui::qt::kHaltButtonName).click();
    Child<QPushButton>(dialog, ui::qt::kExitButtonName).click();
  });
  ui.runFlightStatistics(form);
  EXPECT_FALSE(form.workerRunning());
  EXPECT_TRUE(form.snapshot().done);
}

TEST_F(QtStatisticsDialogTest, LoopFlightGap) {
  shell::LoopFlightGapForm form(800);
  OnNextModal([](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Loop flight gap distance");
    auto& gap = Child<QLineEdit>(dialog, ui::qt::kLoopFlightGapName);
    EXPECT_EQ(gap.text(), "800");
    gap.setText("12x");
    QString answer;
    AnswerNextBox(answer);
    Child<QPushButton>(dialog, ui::qt::kOkButtonName).click();
    EXPECT_EQ(answer, "Bad input");
    EXPECT_EQ(gap.text(), "800") << "the field shows the gap in force again";
    EXPECT_TRUE(dialog.isVisible());
    gap.setText(" 1500 ");
    Child<QPushButton>(dialog, ui::qt::kOkButtonName).click();
  });
  EXPECT_EQ(ui.runLoopFlightGap(form), ui::DialogResult::Ok);
  EXPECT_EQ(form.value(), 1500u);
}

}  // namespace
