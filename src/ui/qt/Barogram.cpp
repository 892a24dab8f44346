#include "ui/qt/Barogram.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace logvane::ui::qt {

BarogramView::BarogramView(QWidget* parent) : QWidget(parent) { setMinimumSize(320, 120); }

void BarogramView::setBarogram(analysis::Barogram barogram) {
  barogram_ = std::move(barogram);
  update();
}

void BarogramView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  const std::vector<analysis::BarogramPoint>& points = barogram_.points;
  if (points.size() < 2) return;
  double low = points.front().gpsAltitude;
  double high = low;
  for (const analysis::BarogramPoint& p : points) {
    low = std::min(low, p.gpsAltitude);
    high = std::max(high, p.gpsAltitude);
    if (barogram_.hasPressureAltitude) {
      low = std::min(low, p.pressureAltitude);
      high = std::max(high, p.pressureAltitude);
    }
  }
  if (high - low < 10.0) high = low + 10.0;
  const double span = std::max<double>(points.back().seconds, 1.0);
  const QRectF plot = QRectF(rect()).adjusted(40, 8, -8, -18);
  auto at = [&](std::uint32_t seconds, double altitude) {
    return QPointF(plot.left() + plot.width() * seconds / span,
                   plot.bottom() - plot.height() * (altitude - low) / (high - low));
  };

  painter.setPen(Qt::gray);
  painter.drawRect(plot);
  painter.drawText(QRectF(0, plot.top() - 6, 38, 14), Qt::AlignRight, QString::number(static_cast<int>(high)));
  painter.drawText(QRectF(0, plot.bottom() - 8, 38, 14), Qt::AlignRight, QString::number(static_cast<int>(low)));

  auto curve = [&](double analysis::BarogramPoint::*altitude, const QColor& colour) {
    QPainterPath path(at(points.front().seconds, points.front().*altitude));
    for (const analysis::BarogramPoint& p : points) path.lineTo(at(p.seconds, p.*altitude));
    painter.setPen(QPen(colour, 1.5));
    painter.drawPath(path);
  };
  painter.setRenderHint(QPainter::Antialiasing);
  if (barogram_.hasPressureAltitude) curve(&analysis::BarogramPoint::pressureAltitude, pressureColour());
  curve(&analysis::BarogramPoint::gpsAltitude, gpsColour());

  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(turnPointColour(), 1));
  for (std::size_t t = 0; t < barogram_.turnPoints.size(); ++t) {
    const std::int32_t index = barogram_.turnPoints[t];
    if (index < 0 || static_cast<std::size_t>(index) >= points.size()) continue;
    const QPointF p = at(points[static_cast<std::size_t>(index)].seconds, points[static_cast<std::size_t>(index)].gpsAltitude);
    painter.drawLine(QPointF(p.x(), plot.top()), QPointF(p.x(), plot.bottom()));
    painter.drawText(QPointF(p.x() + 2, plot.bottom() + 13), QString(QChar('A' + static_cast<int>(t))));
  }
}

}  // namespace logvane::ui::qt
