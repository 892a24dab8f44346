#include "ui/Ui.h"

#include <algorithm>
#include <cstring>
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

void ShowSystemError(MessageBoxes& ui, std::string caption, int error) {
  ui.showMessage(
      Message{SystemErrorText(error), std::move(caption), Buttons::Ok, Icon::Information, 0});
}

std::string SystemErrorText(int error) {
  char buffer[256];
  // The GNU variant returns the text, which may or may not be in buffer.
  return ::strerror_r(error, buffer, sizeof buffer);
}

std::size_t CopyCellText(std::string_view text, char* buffer, std::size_t size, std::size_t max) {
  if (size == 0) return 0;
  const std::size_t n = std::min({text.size(), size - 1, max});
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n;
}

}  // namespace logvane::ui
