#include "ui/headless/HeadlessUi.h"

#include <utility>

namespace logvane::ui::headless {

HeadlessUi::HeadlessUi(std::ostream& errors) : errors_(errors) {}

Answer HeadlessUi::showMessage(const Message& message) {
  Responder responder;
  {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
    errors_ << message.caption << ": " << message.text << '\n';
    errors_.flush();
    responder = responder_;
  }
  if (responder) {
    if (std::optional<Answer> answer = responder(message)) return *answer;
  }
  return DefaultAnswer(message);
}

void HeadlessUi::setStatusText(std::string_view text) {
  std::lock_guard lock(mutex_);
  status_.assign(text);
}

void HeadlessUi::setInstrumentText(std::string_view text) {
  std::lock_guard lock(mutex_);
  instrument_.assign(text);
}

void HeadlessUi::setResponder(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

std::vector<Message> HeadlessUi::messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::string HeadlessUi::statusText() const {
  std::lock_guard lock(mutex_);
  return status_;
}

std::string HeadlessUi::instrumentText() const {
  std::lock_guard lock(mutex_);
  return instrument_;
}

}  // namespace logvane::ui::headless
