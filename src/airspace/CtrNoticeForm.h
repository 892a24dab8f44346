#pragma once
// "CTR error notification": the notice of an airspace the reader dropped,
// with OK and the check box "&Skip further notifications".

#include <string>
#include <string_view>

#include "airspace/OpenAirReader.h"
#include "ui/Form.h"

namespace logvane::airspace {

class CtrNoticeForm final : public ui::Form {
 public:
  explicit CtrNoticeForm(std::string text) : text_(std::move(text)) {}

  std::string_view dialogTitle() const override { return kCtrNoticeTitle; }
  const std::string& text() const { return text_; }
  static constexpr std::string_view skipLabel() { return "&Skip further notifications"; }

  // The check box; it opens unchecked.
  bool skipFurther = false;

  std::optional<ui::Message> accept() override { return std::nullopt; }

  // The box's state when OK ended the dialog; false otherwise.
  bool answer(ui::DialogResult result) const { return result == ui::DialogResult::Ok && skipFurther; }

 private:
  std::string text_;
};

}  // namespace logvane::airspace
