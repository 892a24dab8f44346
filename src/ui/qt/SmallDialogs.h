#pragma once
// The skins of the small dialogs of the main window's menus: the port
// choice, the distance calculator, the coordinate converter, the waypoint
// editor and the About box. Widgets are named after the control ids of
// their forms.

#include <QWidget>

#include "ui/Ui.h"

namespace logvane::ui::qt {

DialogResult RunComPortDialog(QWidget* owner, shell::ComPortForm& form);
DialogResult RunAboutDialog(QWidget* owner, shell::AboutForm& form);
DialogResult RunDistanceDialog(QWidget* owner, shell::DistanceForm& form);
DialogResult RunCoordinateDialog(QWidget* owner, shell::CoordinateForm& form);
DialogResult RunWaypointEditorDialog(QWidget* owner, shell::WaypointEditorForm& form);

}  // namespace logvane::ui::qt
