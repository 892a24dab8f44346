#pragma once
// The skins of the airspace dialogs: "Edit CTR" (the warning distance and
// the OpenAir text) and "CTR error notification" (a dropped airspace with
// its skip box).

#include <QWidget>

#include "ui/Ui.h"

namespace logvane::ui::qt {

DialogResult RunCtrEditDialog(QWidget* owner, shell::CtrEditForm& form);
DialogResult RunCtrNoticeDialog(QWidget* owner, airspace::CtrNoticeForm& form);

// The skip box of the CTR error notification.
inline constexpr const char* kCtrNoticeSkipName = "skip";

}  // namespace logvane::ui::qt
