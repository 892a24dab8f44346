#pragma once
// The barogram of a flight: GPS altitude (and pressure altitude where the
// log has it) over time, with the chosen turn points marked A, B, ...

#include <QWidget>

#include "analysis/FlightStatisticsForm.h"

namespace logvane::ui::qt {

class BarogramView final : public QWidget {
 public:
  explicit BarogramView(QWidget* parent);
  void setBarogram(analysis::Barogram barogram);
  const analysis::Barogram& barogram() const { return barogram_; }

  QSize sizeHint() const override { return {520, 160}; }

  static QColor gpsColour() { return QColor(0, 90, 200); }
  static QColor pressureColour() { return QColor(200, 60, 0); }
  static QColor turnPointColour() { return QColor(0, 150, 0); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  analysis::Barogram barogram_;
};

}  // namespace logvane::ui::qt
