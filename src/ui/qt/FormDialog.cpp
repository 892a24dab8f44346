#include "ui/qt/FormDialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <utility>

#include "shell/BatchRun.h"
#include "ui/qt/Dialogs.h"
#include "ui/qt/MainWindow.h"

namespace logvane::ui::qt {

FormDialog::FormDialog(QWidget* owner, Form& form) : QDialog(owner), form_(form) {
  setWindowTitle(FromLatin1(form.dialogTitle()));
  layout_ = new QVBoxLayout(this);  // owned by the dialog, as are all widgets below
  buttons_ = new QHBoxLayout;
  buttons_->addStretch();
}

DialogResult FormDialog::run() {
  layout_->addLayout(buttons_);
  load();
  adjustSize();
  showWholeTitle();
  placeAsAsked();
  return exec() == QDialog::Accepted ? DialogResult::Ok : DialogResult::Cancel;
}

QPushButton* FormDialog::addButton(const char* text, const QString& name, std::function<void()> pressed,
                                   bool isDefault) {
  auto* button = new QPushButton(FromLatin1(text), this);
  button->setObjectName(name);
  button->setAutoDefault(false);
  button->setDefault(isDefault);
  connect(button, &QPushButton::clicked, this, [pressed = std::move(pressed)] { pressed(); });
  buttons_->addWidget(button);
  return button;
}

void FormDialog::addOkCancel(const char* ok, const char* cancel, const QString& okName,
                             const QString& cancelName) {
  addButton(ok, okName, [this] { pressOk(); }, true);
  addButton(cancel, cancelName, [this] { reject(); });
}

void FormDialog::pressOk() {
  store();
  const std::optional<Message> refusal = form_.accept();
  if (!refusal) {
    QDialog::accept();
    return;
  }
  showRefusal(refusal);
}

void FormDialog::showRefusal(const std::optional<Message>& refusal) {
  if (refusal && !ShowsNothing(*refusal)) RunMessageBox(this, *refusal);
}

QLineEdit* FormDialog::addLineEdit(QGridLayout& grid, int row, const char* label, const QString& name,
                                   std::size_t limit) {
  auto* text = new QLabel(FromLatin1(label), this);
  auto* edit = new QLineEdit(this);
  edit->setObjectName(name);
  if (limit > 0) edit->setMaxLength(static_cast<int>(limit));
  text->setBuddy(edit);
  grid.addWidget(text, row, 0);
  grid.addWidget(edit, row, 1);
  return edit;
}

// Wide enough for the whole title beside the title bar's buttons (a port
// name can be long), within the screen.
void FormDialog::showWholeTitle() {
  const QScreen* screen = this->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
  int wanted = fontMetrics().horizontalAdvance(windowTitle()) + 5 * std::max(caption, 16);
  if (screen != nullptr) wanted = std::min(wanted, screen->availableGeometry().width());
  if (wanted > width()) resize(wanted, height());
}

// A batch job's position, kept on the screen.
void FormDialog::placeAsAsked() {
  if (!form_.requestedPosition) return;
  const QScreen* screen = this->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->geometry() : QRect(0, 0, width(), height());
  const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
  const shell::ScreenPoint point = shell::PlaceDialog(form_.requestedPosition->x, form_.requestedPosition->y,
                                                      width(), caption, area.width(), area.height());
  move(area.x() + point.x, area.y() + point.y);
}

}  // namespace logvane::ui::qt
