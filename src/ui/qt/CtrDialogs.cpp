#include "ui/qt/CtrDialogs.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "airspace/CtrNoticeForm.h"
#include "shell/CtrDialogs.h"
#include "ui/qt/FormDialog.h"
#include "ui/qt/MainWindow.h"

namespace logvane::ui::qt {

namespace {

class CtrEditDialog final : public FormDialog {
 public:
  CtrEditDialog(QWidget* owner, shell::CtrEditForm& form) : FormDialog(owner, form), form_(form) {
    using F = shell::CtrEditForm;
    auto* grid = new QGridLayout;
    distance_ = addLineEdit(*grid, 0, F::warningDistanceLabel().data(), Name(F::kWarningDistanceControl), 0);
    body().addLayout(grid);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(Name(F::kTextControl));
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setMinimumSize(520, 320);
    body().addWidget(text_);
    addOkCancel();
  }

 private:
  void store() override {
    form_.warningDistance = ToLatin1(distance_->text());
    // The box holds lines ended by CR LF, as the template has them.
    form_.text = ToLatin1(text_->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
  }
  void load() override {
    distance_->setText(FromLatin1(form_.warningDistance));
    text_->setPlainText(FromLatin1(form_.text).remove(QLatin1Char('\r')));
  }

  shell::CtrEditForm& form_;
  QLineEdit* distance_;
  QPlainTextEdit* text_;
};

class CtrNoticeDialog final : public FormDialog {
 public:
  CtrNoticeDialog(QWidget* owner, airspace::CtrNoticeForm& form) : FormDialog(owner, form), form_(form) {
    body().addWidget(new QLabel(FromLatin1(form.text()), this));
    skip_ = new QCheckBox(FromLatin1(airspace::CtrNoticeForm::skipLabel()), this);
    skip_->setObjectName(QString::fromLatin1(kCtrNoticeSkipName));
    body().addWidget(skip_);
    addButton("OK", kOkButtonName, [this] { pressOk(); }, true);
  }

 private:
  void store() override { form_.skipFurther = skip_->isChecked(); }
  void load() override { skip_->setChecked(form_.skipFurther); }

  airspace::CtrNoticeForm& form_;
  QCheckBox* skip_;
};

}  // namespace

DialogResult RunCtrEditDialog(QWidget* owner, shell::CtrEditForm& form) { return CtrEditDialog(owner, form).run(); }

DialogResult RunCtrNoticeDialog(QWidget* owner, airspace::CtrNoticeForm& form) {
  return CtrNoticeDialog(owner, form).run();
}

}  // namespace logvane::ui::qt
