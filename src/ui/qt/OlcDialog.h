#pragma once
// The skin of the "OLC statistics" dialog: the pilot fields on top, one
// section per result filled as the form's worker delivers them, the
// status line and the progress figure (refreshed every 500 ms), and the
// buttons "&Halt", "Save &OLC only", "&Save with IGC" and "E&xit".

#include <QWidget>

#include "ui/Ui.h"

namespace logvane::ui::qt {

DialogResult RunOlcDialog(QWidget* owner, analysis::OlcForm& form);

// The object names of the dialog's widgets.
inline constexpr const char* kOlcFirstNameName = "firstName";
inline constexpr const char* kOlcLastNameName = "lastName";
inline constexpr const char* kOlcBirthDateName = "birthDate";
inline constexpr const char* kOlcClassName = "gliderClass";
inline constexpr const char* kOlcGliderTypeName = "gliderType";
inline constexpr const char* kOlcCallSignName = "callSign";
inline constexpr const char* kOlcStartPlaceName = "startPlace";
inline constexpr const char* kOlcRegionName = "region";
inline constexpr const char* kOlcFlightNumberName = "flightNumber";
inline constexpr const char* kOlcLongFileNameName = "longFileName";
inline constexpr const char* kOlcAddEnlName = "addEnl";
inline constexpr const char* kOlcStatusName = "status";
inline constexpr const char* kOlcProgressName = "progress";
inline constexpr const char* kOlcFinalResultName = "finalResult";
// The sections' tables and texts: "section0" .. "section4" and
// "section0Lines" ...
inline constexpr const char* kOlcSectionName = "section";
inline constexpr const char* kOlcHaltButtonName = "halt";
inline constexpr const char* kOlcSaveOlcButtonName = "saveOlc";
inline constexpr const char* kOlcSaveWithIgcButtonName = "saveWithIgc";
inline constexpr const char* kOlcExitButtonName = "exit";

}  // namespace logvane::ui::qt
