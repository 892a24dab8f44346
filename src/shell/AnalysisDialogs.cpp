#include "shell/AnalysisDialogs.h"

#include "shell/TextReaders.h"

namespace logvane::shell {

LoopFlightGapForm::LoopFlightGapForm(std::uint32_t gap)
    : gap(std::to_string(gap)), current_(gap), value_(gap) {}

std::optional<ui::Message> LoopFlightGapForm::accept() {
  const std::string_view text = std::string_view(gap).substr(0, kReadLimit);
  const bool blank = text.find_first_not_of(' ') == std::string_view::npos;
  std::int32_t value = 0;
  const char* refusal = blank ? "Missing input" : ParseUnsigned(text, value) != 0 ? "Bad input" : nullptr;
  if (refusal != nullptr) {
    gap = std::to_string(current_);
    return ui::Message{refusal, kSetGapCaption, ui::Buttons::Ok, ui::Icon::Stop, 0};
  }
  value_ = static_cast<std::uint32_t>(value);
  return std::nullopt;
}

}  // namespace logvane::shell
