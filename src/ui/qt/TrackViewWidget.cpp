#include "ui/qt/TrackViewWidget.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <array>
#include <cmath>
#include <utility>

namespace logvane::ui::qt {

QRgb InkColour(shell::Ink ink) {
  static constexpr std::array<QRgb, shell::kInkCount> kColours = {
      0xffffffff,  // paper
      0xff000000,  // track
      0xffd01010,  // selection
      0xff1050e0,  // course
      0xff404040,  // profile
      0xffa0a0a0,  // frame
  };
  const auto index = static_cast<std::size_t>(ink);
  return index < kColours.size() ? kColours[index] : kColours[0];
}

QImage PictureImage(const shell::Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0) return {};
  QImage image(picture.pixels.data(), picture.width, picture.height, picture.width, QImage::Format_Indexed8);
  QList<QRgb> colours;
  for (int i = 0; i < shell::kInkCount; ++i) colours.push_back(InkColour(static_cast<shell::Ink>(i)));
  image.setColorTable(colours);
  return image;
}

TrackViewWidget::TrackViewWidget(std::shared_ptr<shell::TrackView> view, QSize size, QWidget* parent)
    : QWidget(parent, Qt::Window), view_(std::move(view)) {
  setWindowTitle(QString::fromLatin1(shell::kTrackViewTitle));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  resize(size);
  // The same choices as the keys, on the right mouse button.
  setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* profile = new QAction(QStringLiteral("Altitude profile\tP"), this);
  profile->setCheckable(true);
  connect(profile, &QAction::triggered, this, [this](bool on) {
    look_.profile = on;
    dirty_ = true;
    update();
  });
  auto* whole = new QAction(QStringLiteral("Whole track\t0"), this);
  connect(whole, &QAction::triggered, this, [this] {
    look_.zoom = {};
    dirty_ = true;
    update();
  });
  addAction(profile);
  addAction(whole);
  profileAction_ = profile;
}

void TrackViewWidget::setLook(const shell::TrackViewLook& look) {
  look_ = look;
  profileAction_->setChecked(look_.profile);
  dirty_ = true;
  update();
}

void TrackViewWidget::setSelectedRows(std::span<const std::int32_t> rows) {
  view_->setSelectedRows(rows);
  dirty_ = true;
  update();
}

void TrackViewWidget::redraw() {
  if (picture_.width != width() || picture_.height != height()) picture_.reset(width(), height());
  view_->render(look_, picture_);
  dirty_ = false;
}

void TrackViewWidget::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  if (dirty_ || picture_.width != width() || picture_.height != height()) redraw();
  QPainter painter(this);
  painter.drawImage(0, 0, PictureImage(picture_));
}

void TrackViewWidget::resizeEvent(QResizeEvent*) { dirty_ = true; }

void TrackViewWidget::wheelEvent(QWheelEvent* event) {
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0.0) return;
  const int mapHeight = height() - (look_.profile ? shell::ProfileStripHeight(height()) : 0);
  const QPointF at = event->position();
  look_.zoom = shell::ZoomAbout(look_.zoom, std::pow(1.25, notches), at.x(), height() - 1 - at.y(), width(),
                                mapHeight);
  dirty_ = true;
  update();
}

void TrackViewWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  dragFrom_ = event->position().toPoint();
}

void TrackViewWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const QPoint now = event->position().toPoint();
  const QPoint moved = now - dragFrom_;
  dragFrom_ = now;
  look_.zoom.panX += moved.x();
  look_.zoom.panY -= moved.y();  // the picture counts upwards
  dirty_ = true;
  update();
}

void TrackViewWidget::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void TrackViewWidget::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_P) {
    look_.profile = !look_.profile;
    profileAction_->setChecked(look_.profile);
  } else if (event->key() == Qt::Key_0 || event->key() == Qt::Key_Home) {
    look_.zoom = {};
  } else {
    QWidget::keyPressEvent(event);
    return;
  }
  dirty_ = true;
  update();
}

}  // namespace logvane::ui::qt
