#pragma once
// "Edit CTR": an airspace as OpenAir text with its warning distance, for
// the edit and new commands of the CTR menu.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "airspace/Ctr.h"
#include "airspace/OpenAirReader.h"
#include "ui/Form.h"

namespace logvane::shell {

class CtrEditForm final : public ui::Form {
 public:
  static constexpr int kWarningDistanceControl = 1390;
  static constexpr int kTextControl = 1391;
  // The warning distance is read from its first 20 characters.
  static constexpr std::size_t kWarningDistanceLimit = 20;

  // The reader's messages and notices go to ui and notice.
  CtrEditForm(ui::MessageBoxes& ui, airspace::CtrNotice notice, std::string text, std::int32_t warningDistance);

  std::string_view dialogTitle() const override { return "Edit CTR"; }
  static constexpr std::string_view warningDistanceLabel() { return "&Warning distance (m)"; }

  std::string warningDistance;  // the field
  std::string text;  // the multi-line text box, OpenAir records

  // OK: the distance must be given ("Missing warning distance input") and
  // be an unsigned number ("Bad warning distance format"), the text must
  // not be empty ("Missing text"), all with the caption "Edit CTR"; then
  // the text is read as OpenAir (its errors shown with the reader's
  // caption). The dialog closes when an airspace came out.
  std::optional<ui::Message> accept() override;

  // The first airspace read, with the entered warning distance, after an
  // accepted OK.
  const airspace::Ctr& result() const { return result_; }

 private:
  ui::MessageBoxes& ui_;
  airspace::CtrNotice notice_;
  airspace::Ctr result_;
};

}  // namespace logvane::shell
