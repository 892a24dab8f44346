#include "ui/Ui.h"

#include <utility>

namespace logvane::ui {

Answer DefaultAnswer(const Message& message) {
  const int i = message.defaultButton;
  switch (message.buttons) {
    case Buttons::Ok:
      return Answer::Ok;
    case Buttons::OkCancel:
      return i == 1 ? Answer::Cancel : Answer::Ok;
    case Buttons::YesNo:
      return i == 1 ? Answer::No : Answer::Yes;
    case Buttons::YesNoCancel:
      return i == 1 ? Answer::No : i == 2 ? Answer::Cancel : Answer::Yes;
    case Buttons::RetryCancel:
      return i == 1 ? Answer::Cancel : Answer::Retry;
  }
  return Answer::Ok;
}

void ShowError(MessageBoxes& ui, std::string text, std::string caption) {
  ui.showMessage(Message{std::move(text), std::move(caption), Buttons::Ok, Icon::Stop, 0});
}

void ShowInformation(MessageBoxes& ui, std::string text, std::string caption) {
  ui.showMessage(Message{std::move(text), std::move(caption), Buttons::Ok, Icon::Information, 0});
}

}  // namespace logvane::ui
