#pragma once
// The skin of the "Flight statistics" dialog: the figures, the two
// distance tables filled as the form's worker delivers them, the "Exact
// (whole track)" check box with its line of results, the status line, the
// barogram, the log description and the four buttons.

#include <QWidget>

#include "ui/Ui.h"

namespace logvane::ui::qt {

DialogResult RunFlightStatisticsDialog(QWidget* owner, analysis::FlightStatisticsForm& form);

// The object names of the dialog's widgets.
inline constexpr const char* kStatusName = "status";
inline constexpr const char* kTwoPointTableName = "twoPoints";
inline constexpr const char* kFivePointTableName = "fivePoints";
inline constexpr const char* kBarogramName = "barogram";
inline constexpr const char* kExactCheckName = "exact";
inline constexpr const char* kExactResultName = "exactResult";
inline constexpr const char* kDescriptionName = "description";
inline constexpr const char* kSaveButtonName = "save";
inline constexpr const char* kHaltButtonName = "halt";
inline constexpr const char* kCopyButtonName = "copy";
inline constexpr const char* kExitButtonName = "exit";

}  // namespace logvane::ui::qt
