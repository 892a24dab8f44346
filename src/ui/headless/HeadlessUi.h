#pragma once
// The front end without a window: message boxes are printed as
// "caption: text" on standard error and answered with their default button,
// unless a responder (a test's script) answers instead.

#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/Ui.h"

namespace logvane::ui::headless {

class HeadlessUi : public Ui {
 public:
  // Returns an answer, or nothing to take the default button.
  using Responder = std::function<std::optional<Answer>(const Message&)>;

  explicit HeadlessUi(std::ostream& errors);

  Answer showMessage(const Message& message) override;
  void setStatusText(std::string_view text) override;
  void setInstrumentText(std::string_view text) override;

  void setResponder(Responder responder);

  // What was shown so far, for tests and for the batch run's record.
  std::vector<Message> messages() const;
  std::string statusText() const;
  std::string instrumentText() const;

 private:
  mutable std::mutex mutex_;
  std::ostream& errors_;
  Responder responder_;
  std::vector<Message> messages_;
  std::string status_;
  std::string instrument_;
};

}  // namespace logvane::ui::headless
