#include "ui/qt/SmallDialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "shell/AboutBox.h"
#include "shell/PortDialog.h"
#include "ui/qt/FormDialog.h"
#include "ui/qt/MainWindow.h"

namespace logvane::ui::qt {

namespace {

class ComPortDialog final : public FormDialog {
 public:
  ComPortDialog(QWidget* owner, shell::ComPortForm& form) : FormDialog(owner, form), form_(form) {
    using F = shell::ComPortForm;
    auto* grid = new QGridLayout;
    list_ = new QComboBox(this);
    list_->setObjectName(Name(F::kListControl));
    for (const shell::PortChoice& port : form.ports()) list_->addItem(FromLatin1(port.text));
    list_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* listLabel = new QLabel(FromLatin1(F::listLabel()), this);
    listLabel->setBuddy(list_);
    grid->addWidget(listLabel, 0, 0);
    grid->addWidget(list_, 0, 1);
    user_ = addLineEdit(*grid, 1, F::userLabel().data(), Name(F::kUserControl), F::kUserLimit);
    user_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), user_));
    body().addLayout(grid);
    addOkCancel("OK", "&Cancel", Name(F::kOkButton), Name(F::kCancelButton));
  }

 private:
  void store() override {
    form_.selected = list_->currentIndex();
    form_.user = ToLatin1(user_->text());
  }
  void load() override {
    list_->setCurrentIndex(form_.selected);
    user_->setText(FromLatin1(form_.user));
  }

  shell::ComPortForm& form_;
  QComboBox* list_;
  QLineEdit* user_;
};

class AboutDialog final : public FormDialog {
 public:
  AboutDialog(QWidget* owner, shell::AboutForm& form) : FormDialog(owner, form) {
    using F = shell::AboutForm;
    addText(F::kVersionControl, form.versionText());
    addText(F::kPurposeControl, F::purposeText());
    addText(F::kPlatformControl, F::platformText());
    auto* details = new QPlainTextEdit(FromLatin1(F::detailsText()), this);
    details->setObjectName(Name(F::kDetailsControl));
    details->setReadOnly(true);
    body().addWidget(details);
    addButton("OK", Name(F::kOkButton), [this] { pressOk(); }, true);
  }

 private:
  void addText(int controlId, std::string_view text) {
    auto* label = new QLabel(FromLatin1(text), this);
    label->setObjectName(Name(controlId));
    body().addWidget(label);
  }
};

}  // namespace

DialogResult RunComPortDialog(QWidget* owner, shell::ComPortForm& form) { return ComPortDialog(owner, form).run(); }

DialogResult RunAboutDialog(QWidget* owner, shell::AboutForm& form) { return AboutDialog(owner, form).run(); }

}  // namespace logvane::ui::qt
