#include "shell/IgcDialogs.h"

#include <utility>

namespace logvane::shell {

namespace igc = formats::igc;

IgcFileFormatForm::IgcFileFormatForm(const igc::IgcDialogSettings& settings,
                                     IgcSaveStep<igc::IgcFileChoice> save)
    : fields(settings), save_(std::move(save)) {}

std::optional<ui::Message> IgcFileFormatForm::accept() {
  igc::IgcFileFormAnswer answer = fields.accept();
  if (answer.message) return answer.message;
  if (save_ && !save_(answer.choice)) return ui::StayOpen();
  return std::nullopt;
}

SaveRawIgcForm::SaveRawIgcForm(const igc::IgcDialogSettings& settings, IgcSaveStep<igc::RawIgcChoice> save)
    : fields(settings), save_(std::move(save)) {}

std::optional<ui::Message> SaveRawIgcForm::accept() {
  igc::RawIgcFormAnswer answer = fields.accept();
  if (answer.message) return answer.message;
  if (save_ && !save_(answer.choice)) return ui::StayOpen();
  return std::nullopt;
}

}  // namespace logvane::shell
