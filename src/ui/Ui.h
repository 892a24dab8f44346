#pragma once
// The seam between the program and whoever speaks to the user: a window
// (ui/qt) or nothing but standard error (ui/headless). No toolkit types.
// Every call is safe from any thread; an implementation with a window
// marshals calls from workers to its main thread and waits for the answer.

#include <string>
#include <string_view>

namespace logvane::ui {

enum class Icon { None, Stop, Warning, Question, Information };

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };

enum class Answer { Ok, Cancel, Yes, No, Retry };

struct Message {
  std::string text;
  std::string caption;
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::Stop;
  int defaultButton = 0;  // index into the buttons, 0 = the first
};

// The answer a message box gives when its default button is taken.
Answer DefaultAnswer(const Message& message);

// Message boxes: the one way every operation reports a failure, a
// confirmation or a question.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual Answer showMessage(const Message& message) = 0;
};

// The main window's two progress lines.
class StatusLines {
 public:
  virtual ~StatusLines() = default;
  virtual void setStatusText(std::string_view text) = 0;
  virtual void setInstrumentText(std::string_view text) = 0;
};

class Ui : public MessageBoxes, public StatusLines {};

// Shorthands for the common boxes.
void ShowError(MessageBoxes& ui, std::string text, std::string caption);
void ShowInformation(MessageBoxes& ui, std::string text, std::string caption);

}  // namespace logvane::ui
