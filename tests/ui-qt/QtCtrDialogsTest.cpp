// The skins of "Edit CTR" and "CTR error notification" under Qt's
// offscreen platform: the fields open with the form's values, OK goes
// through the form (its refusals keep the dialog open), and the skip box
// is the notice's answer.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string>

#include "airspace/CtrNoticeForm.h"
#include "shell/CtrCommands.h"
#include "shell/CtrDialogs.h"
#include "tests/ui-qt/NextModal.h"
#include "ui/qt/CtrDialogs.h"
#include "ui/qt/Dialogs.h"
#include "ui/qt/QtUi.h"

using namespace logvane;
using qt_test::OnNextModal;

namespace {

template <class W>
W* Child(QWidget& dialog, const QString& name) {
  return dialog.findChild<W*>(name);
}

QString Id(int controlId) { return QString::number(controlId); }

void Click(QWidget& dialog, const char* name) {
  auto* button = Child<QPushButton>(dialog, QString::fromLatin1(name));
  ASSERT_NE(button, nullptr) << name;
  button->click();
}

}  // namespace

TEST(QtCtrDialogsTest, EditCtrShowsTheTextAndReadsItOnOk) {
  ui::qt::QtUi ui;
  using F = shell::CtrEditForm;
  shell::CtrEditForm form(ui, shell::UiCtrNotice(ui), "*Airspace name\r\nAN Old\r\nDP 1N 1E\r\n", 200);
  std::string refusal;
  OnNextModal([&](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Edit CTR");
    auto* distance = Child<QLineEdit>(dialog, Id(F::kWarningDistanceControl));
    auto* text = Child<QPlainTextEdit>(dialog, Id(F::kTextControl));
    ASSERT_TRUE(distance != nullptr && text != nullptr);
    EXPECT_EQ(distance->text(), "200");
    EXPECT_EQ(text->toPlainText(), "*Airspace name\nAN Old\nDP 1N 1E\n");
    distance->setText("abc");
    OnNextModal([&refusal](QWidget& box) {
      auto* message = qobject_cast<QMessageBox*>(&box);
      ASSERT_NE(message, nullptr);
      refusal = (message->windowTitle() + ": " + message->text()).toStdString();
      message->accept();
    });
    Click(dialog, ui::qt::kOkButtonName);
    EXPECT_TRUE(dialog.isVisible());
    distance->setText("350");
    text->setPlainText("AN New\nAL GND\nV X=47N 8E\nDC 1\n");
    Click(dialog, ui::qt::kOkButtonName);
  });
  EXPECT_EQ(ui.runCtrEdit(form), ui::DialogResult::Ok);
  EXPECT_EQ(refusal, "Edit CTR: Bad warning distance format");
  EXPECT_EQ(form.text, "AN New\r\nAL GND\r\nV X=47N 8E\r\nDC 1\r\n");
  EXPECT_EQ(form.result().name, "New");
  EXPECT_EQ(form.result().warningDistance, 350);
  EXPECT_EQ(form.result().segments.size(), 1u);
}

TEST(QtCtrDialogsTest, TheNoticeAnswersWithItsSkipBox) {
  ui::qt::QtUi ui;
  const airspace::CtrNotice notice = shell::UiCtrNotice(ui);
  OnNextModal([](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "CTR error notification");
    auto* label = dialog.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "CTR at line 3:  DY record (not implemented)");
    auto* skip = Child<QCheckBox>(dialog, QString::fromLatin1(ui::qt::kCtrNoticeSkipName));
    ASSERT_NE(skip, nullptr);
    EXPECT_FALSE(skip->isChecked());
    EXPECT_EQ(skip->text(), "&Skip further notifications");
    skip->setChecked(true);
    Click(dialog, ui::qt::kOkButtonName);
  });
  EXPECT_TRUE(notice(airspace::DroppedCtrNoticeText(3)));
  OnNextModal([](QWidget& dialog) { Click(dialog, ui::qt::kOkButtonName); });
  EXPECT_FALSE(notice(airspace::DroppedCtrNoticeText(4)));
}
