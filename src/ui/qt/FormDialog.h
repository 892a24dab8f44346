#pragma once
// The frame every dialog skin shares: the form's title, a row of buttons,
// OK handed to the form's accept() (a refusal's message shown over the
// dialog, which stays open), and the placement a batch job asks for, kept
// on the screen. A skin adds its widgets to body() and binds them to the
// form's fields in store() and load().

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>
#include <cstddef>
#include <functional>

#include "ui/Form.h"
#include "ui/Ui.h"
#include "ui/qt/Dialogs.h"

namespace logvane::ui::qt {

// The object name of a widget with a control id.
inline QString Name(int controlId) { return QString::number(controlId); }

class FormDialog : public QDialog {
 public:
  FormDialog(QWidget* owner, Form& form);

  // Loads the fields, shows the dialog modally; Ok when OK was accepted.
  DialogResult run();

 protected:
  // Widgets to the form's fields, before OK checks them.
  virtual void store() {}
  // The form's fields to the widgets: when the dialog opens, and when a
  // button changed the form.
  virtual void load() {}

  QVBoxLayout& body() { return *layout_; }

  QPushButton* addButton(const char* text, const QString& name, std::function<void()> pressed,
                         bool isDefault = false);
  void addOkCancel(const char* ok = "OK", const char* cancel = "Cancel", const QString& okName = kOkButtonName,
                   const QString& cancelName = kCancelButtonName);

  // store(), then the form's accept(): the dialog ends accepted, or the
  // refusal's message is shown and it stays open.
  void pressOk();
  // Shows a refusal's message over the dialog (nothing for StayOpen).
  void showRefusal(const std::optional<Message>& refusal);

  // A label and an edit on a row of the grid; limit 0 is no limit.
  QLineEdit* addLineEdit(QGridLayout& grid, int row, const char* label, const QString& name, std::size_t limit);

 private:
  void showWholeTitle();
  void placeAsAsked();

  Form& form_;
  QVBoxLayout* layout_;
  QHBoxLayout* buttons_;
};

}  // namespace logvane::ui::qt
