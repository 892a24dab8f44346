// The skin of "Modify waypoint ID" under Qt's offscreen platform: it shows
// the ID and the question, and each of its four buttons gives its answer.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "formats/waypoints/WaypointFields.h"
#include "tests/ui-qt/NextModal.h"
#include "ui/qt/Dialogs.h"
#include "ui/qt/QtUi.h"

using namespace logvane;
using formats::waypoints::IdAnswer;
using formats::waypoints::ModifyWaypointIdForm;

// Walks a table with one row per button, each row naming the button, the answer the form must then
// hold and the result the dialog must return. For every row a fresh form goes into the modal call,
// and a handler registered beforehand looks at the open dialog, collects its texts and clicks. The
// comparisons follow once the call has returned. "No" still ends with Ok, since it is an answer
// about the ID; Cancel alone yields DialogResult::Cancel.
TEST(QtModifyWaypointId, EachButtonGivesItsAnswer) {
  ui::qt::QtUi ui;
  const struct {
    const char* button;
    IdAnswer answer;
    ui::DialogResult result;
  } cases[] = {
      {ui::qt::kModifyIdYesName, IdAnswer::Yes, ui::DialogResult::Ok},
      {ui::qt::kModifyIdYesToAllName, IdAnswer::YesToAll, ui::DialogResult::Ok},
      {ui::qt::kModifyIdNoName, IdAnswer::No, ui::DialogResult::Ok},
      {ui::qt::kCancelButtonName, IdAnswer::Cancel, ui::DialogResult::Cancel},
  };
  for (const auto& c : cases) {
    ModifyWaypointIdForm form("Golden Gate");
    // Starting from Yes means the other three rows pass only if the click really writes
    // form.answer.
    form.answer = IdAnswer::Yes;
    QStringList labels;
    QStringList buttons;
    qt_test::OnNextModal([&](QWidget& dialog) {
      EXPECT_EQ(dialog.windowTitle(), "Modify waypoint ID");
      for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
      for (const QPushButton* button : dialog.findChildren<QPushButton*>()) buttons << button->text();
      QPushButton* pressed = dialog.findChild<QPushButton*>(QString::fromLatin1(c.button));
      // ASSERT_NE leaves just the lambda, which keeps a missing button from being clicked through
      // a null pointer.
      ASSERT_NE(pressed, nullptr) << c.button;
      pressed->click();
    });
    EXPECT_EQ(ui.runModifyWaypointId(form), c.result);
    EXPECT_EQ(form.answer, c.answer);
    EXPECT_EQ(labels, (QStringList{"Golden Gate", "Modify (-> uppercase or truncate) this ID ?"}));
    EXPECT_EQ(buttons, (QStringList{"&Yes", "Yes to &All", "&No (skip)", "&Cancel"}));
  }
}
