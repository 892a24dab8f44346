#include "formats/files/TrackChoiceForm.h"

#include <cstdio>

namespace logvane::formats {

TrackChoiceForm::TrackChoiceForm(std::vector<std::string> rows) : rows_(std::move(rows)) {
  if (rows_.empty()) selectedRow = -1;
}

std::string TrackChoiceRow(core::GpsTime time) {
  core::CalendarTime c;
  core::GpsTimeToCalendar(time, c);
  char text[64];
  std::snprintf(text, sizeof text, "%d-%02d-%02d   %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                c.second);
  return text;
}

int ChooseTrack(ui::Ui& ui, std::vector<std::string> rows) {
  TrackChoiceForm form(std::move(rows));
  if (ui.runTrackChoice(form) != ui::DialogResult::Ok) return -1;
  if (form.selectedRow < 0 || form.selectedRow >= static_cast<int>(form.rows().size())) {
    ui::ShowError(ui, "Dialog box error", "Select track");
    return -1;
  }
  return form.selectedRow;
}

}  // namespace logvane::formats
