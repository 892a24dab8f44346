#include "access/SystemError.h"

#include <system_error>
#include <utility>

namespace logvane::access {

std::string SystemErrorText(int error) { return std::system_category().message(error); }

void ReportSystemError(ui::MessageBoxes& messages, std::string caption, int error) {
  messages.showMessage(ui::Message{SystemErrorText(error), std::move(caption), ui::Buttons::Ok,
                                   ui::Icon::Information, 0});
}

}  // namespace logvane::access
