#include "shell/CtrDialogs.h"

#include <utility>

#include "shell/TextReaders.h"

namespace logvane::shell {

namespace {

constexpr char kCaption[] = "Edit CTR";

ui::Message Refusal(const char* text) { return {text, kCaption, ui::Buttons::Ok, ui::Icon::Stop, 0}; }

}  // namespace

CtrEditForm::CtrEditForm(ui::MessageBoxes& ui, airspace::CtrNotice notice, std::string text,
                         std::int32_t warningDistance)
    : warningDistance(std::to_string(warningDistance)), text(std::move(text)), ui_(ui), notice_(std::move(notice)) {}

std::optional<ui::Message> CtrEditForm::accept() {
  std::string distanceText;
  if (ReadFieldText(warningDistance, distanceText, kWarningDistanceLimit + 1) == 0) {
    return Refusal("Missing warning distance input");
  }
  std::int32_t distance = 0;
  if (ParseUnsigned(distanceText, distance) != 0) return Refusal("Bad warning distance format");
  if (text.empty()) return Refusal("Missing text");
  airspace::CtrList list;
  if (airspace::ReadOpenAirText(ui_, notice_, text, list) < 0 || list.empty()) return ui::StayOpen();
  result_ = std::move(list.front());
  result_.warningDistance = distance;
  return std::nullopt;
}

}  // namespace logvane::shell
