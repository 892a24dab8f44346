#pragma once
// The dialog of the Misc menu's "Set loop flight gap" as a form: the
// greatest start-to-finish gap, in metres, of the out-and-return and
// triangle flights the optimiser looks for.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/Form.h"

namespace logvane::shell {

inline constexpr char kSetGapCaption[] = "Set gap distance";

// "Loop flight gap distance": one field with the gap in metres.
class LoopFlightGapForm final : public ui::Form {
 public:
  static constexpr std::size_t kReadLimit = 79;

  explicit LoopFlightGapForm(std::uint32_t gap);

  std::string_view dialogTitle() const override { return "Loop flight gap distance"; }
  static constexpr std::string_view prompt() {
    return "Set the maximum allowable loop flight gap distance in meters, e.g. 2 x 400m = 800m.";
  }

  // The field; it opens with the current gap.
  std::string gap;

  // OK: an empty field gives "Missing input", a text that is no unsigned
  // whole number (blanks allowed around it) "Bad input", both under "Set
  // gap distance", and the field shows the current gap again. 0 is
  // accepted: it switches the loop searches off.
  std::optional<ui::Message> accept() override;

  // The gap after an accepted OK.
  std::uint32_t value() const { return value_; }

 private:
  std::uint32_t current_;
  std::uint32_t value_;
};

}  // namespace logvane::shell
