// The "OLC statistics" skin under Qt's offscreen platform: the sections
// fill in as the worker delivers, the fields reach the form's checks, the
// Save buttons hand the claim on, and Exit ends the dialog after the
// worker.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <chrono>
#include <functional>
#include <iostream>

#include "analysis/OlcForm.h"
#include "analysis/SyntheticTrack.h"
#include "tests/ui-qt/NextModal.h"
#include "ui/headless/HeadlessUi.h"
#include "ui/qt/OlcDialog.h"
#include "ui/qt/QtUi.h"

using namespace logvane;

namespace {

using qt_test::AnswerNextBox;
using qt_test::Child;
using qt_test::OnNextModal;
using qt_test::Until;

// Drives the statistics dialog from inside its own modal loop while a worker computes the
// sections. Each test builds a form on a synthetic track, starts the worker, registers a handler
// for the next modal and then blocks in runOlcStatistics until the handler presses Exit. Widgets
// are compared with the form's snapshot, so expected figures come from the same computation and
// are not written out here. The order matters: the form has to be started and the handler
// registered before the blocking call.
class QtOlcDialogTest : public ::testing::Test {
 protected:
  ui::qt::QtUi ui;
};

TEST_F(QtOlcDialogTest, SectionsFillAndTheSavesCheckTheFields) {
  analysis::OlcFormSettings settings;
  settings.gliderClass = "Rigid wing";
  settings.region = "CH";
  std::vector<analysis::OlcClaimFile> claims;
  // The callback appends to claims by reference; claims is declared before the form and so
  // outlives it.
  analysis::OlcForm form(analysis::DecodeSyntheticTrack("6000,0,60\n3000,5200,60\n0,300,60\n").points, settings, {},
                         [&](const analysis::OlcClaimFile& claim) { claims.push_back(claim); }, 2);
  ui::headless::HeadlessUi quiet(std::cerr);
  ASSERT_TRUE(form.start(quiet));
  bool checked = false;
  OnNextModal([&](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "OLC statistics");
    EXPECT_EQ(Child<QComboBox>(dialog, ui::qt::kOlcClassName).currentText(), "Rigid wing");
    EXPECT_EQ(Child<QComboBox>(dialog, ui::qt::kOlcRegionName).currentText(), "CH Switzerland / Schweiz");
    EXPECT_EQ(Child<QComboBox>(dialog, ui::qt::kOlcRegionName).count(), 38);
    EXPECT_EQ(Child<QLineEdit>(dialog, ui::qt::kOlcFlightNumberName).text(), "1");
    auto& status = Child<QLabel>(dialog, ui::qt::kOlcStatusName);
    // The worker may still be computing when the dialog opens, so the snapshot is taken after the
    // status text reports completion. Taken earlier, it could hold partial sections.
    Until([&] { return status.text() == "Optimization completed"; });
    const analysis::OlcSnapshot shown = form.snapshot();
    ASSERT_TRUE(shown.done);
    auto& fai = Child<QTableWidget>(dialog, QString::fromLatin1(ui::qt::kOlcSectionName) + "4");
    // Waits for the rows themselves too, because item() returns null for a cell that has not been
    // filled and the next lines dereference it.
    Until([&] { return fai.rowCount() == 5; });
    EXPECT_EQ(fai.item(0, 0)->text().toStdString(), shown.sections[4].rows[0].position);
    EXPECT_EQ(fai.item(2, 4)->text().toStdString(), shown.sections[4].rows[2].distance);
    EXPECT_EQ(Child<QLabel>(dialog, QString::fromLatin1(ui::qt::kOlcSectionName) + "4Lines").text().toStdString(),
              shown.sections[4].lines[0] + "\n" + shown.sections[4].lines[1] + "\n" + shown.sections[4].lines[2] +
                  "\n" + shown.sections[4].lines[3] + "\n" + shown.sections[4].lines[4]);
    EXPECT_EQ(Child<QLabel>(dialog, ui::qt::kOlcFinalResultName).text().toStdString(), shown.finalResult);

    QString answer;
    // Must come before the click: the refusal box is modal, and click() does not return until
    // something has answered it.
    AnswerNextBox(answer);
    Child<QPushButton>(dialog, ui::qt::kOlcSaveOlcButtonName).click();
    // The settings supply class and region but no pilot name, so the first-name check refuses the
    // save and no claim reaches the callback.
    EXPECT_EQ(answer, "Missing first name");
    EXPECT_TRUE(claims.empty());

    Child<QLineEdit>(dialog, ui::qt::kOlcFirstNameName).setText("Anna");
    Child<QLineEdit>(dialog, ui::qt::kOlcLastNameName).setText("Berg");
    // A leap day on purpose: year 04 divides by four, so the date exists and the save below goes
    // through.
    Child<QLineEdit>(dialog, ui::qt::kOlcBirthDateName).setText("29.02.04");
    Child<QLineEdit>(dialog, ui::qt::kOlcGliderTypeName).setText("Atos");
    Child<QLineEdit>(dialog, ui::qt::kOlcStartPlaceName).setText("Fiesch");
    Child<QLineEdit>(dialog, ui::qt::kOlcFlightNumberName).setText("10");
    Child<QCheckBox>(dialog, ui::qt::kOlcLongFileNameName).setChecked(true);
    Child<QPushButton>(dialog, ui::qt::kOlcSaveWithIgcButtonName).click();
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_TRUE(claims[0].withIgc);
    // "Rigid wing" arrives in the claim as class number 2, and the region as its bare code "CH",
    // not the longer text the combo box displays.
    EXPECT_EQ(claims[0].pilot.classNumber, 2);
    EXPECT_EQ(claims[0].pilot.regionCode, "CH");
    // The trailing 10 is the flight number typed above in place of the initial 1.
    EXPECT_EQ(claims[0].igcFileName, "2009-07-01-XLV-000-10");

    // After Halt the Save buttons do nothing.
    Child<QPushButton>(dialog, ui::qt::kOlcHaltButtonName).click();
    Child<QPushButton>(dialog, ui::qt::kOlcSaveOlcButtonName).click();
    EXPECT_EQ(claims.size(), 1u);
    // Reached only if no ASSERT in the handler has returned early; the check after the dialog
    // closes turns such an early exit into a failure.
    checked = true;
    Child<QPushButton>(dialog, ui::qt::kOlcExitButtonName).click();
  });
  EXPECT_EQ(ui.runOlcStatistics(form), ui::DialogResult::Ok);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(form.snapshot().finished);
}

// Presses Exit as soon as the dialog is up. When runOlcStatistics returns, the form must be both
// halted and finished: leaving early asks the worker to stop and also waits until it has. No save
// is made, so the claim callback is null.
TEST_F(QtOlcDialogTest, ExitWhileTheWorkerRuns) {
  analysis::OlcForm form(analysis::DecodeSyntheticTrack("20000,0,1500\n10000,15000,1500\n0,0,1500\n").points, {}, {},
                         nullptr, 1);
  ui::headless::HeadlessUi quiet(std::cerr);
  ASSERT_TRUE(form.start(quiet));
  OnNextModal([&](QWidget& dialog) { Child<QPushButton>(dialog, ui::qt::kOlcExitButtonName).click(); });
  ui.runOlcStatistics(form);
  EXPECT_TRUE(form.snapshot().finished);
  EXPECT_TRUE(form.halted());
}

}  // namespace
