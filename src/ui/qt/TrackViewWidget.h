#pragma once
// The track view window: a resizable, modeless top-level window that puts
// the track view's picture on the screen, redrawn for every size. The wheel
// zooms about the pointer, dragging pans, P toggles the altitude strip,
// 0 returns to the whole track (both also on the context menu). What is drawn where is the view's own
// (shell/TrackView.h); this window only gives the inks their colours.

#include <QAction>
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <memory>

#include "shell/TrackView.h"

namespace logvane::ui::qt {

// The colour of each ink: black on white, the selection red, the course
// blue, the profile dark grey.
QRgb InkColour(shell::Ink ink);

// The picture as an image of the same size (the inks' colours).
QImage PictureImage(const shell::Picture& picture);

class TrackViewWidget final : public QWidget {
 public:
  // Sized width x height pixels (the window's inside).
  TrackViewWidget(std::shared_ptr<shell::TrackView> view, QSize size, QWidget* parent = nullptr);

  shell::TrackView& view() { return *view_; }
  const shell::TrackViewLook& look() const { return look_; }
  void setLook(const shell::TrackViewLook& look);
  // The rows of the track log the list selects now.
  void setSelectedRows(std::span<const std::int32_t> rows);
  // The picture as last drawn (the window's inside).
  const shell::Picture& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void redraw();

  std::shared_ptr<shell::TrackView> view_;
  shell::TrackViewLook look_;
  shell::Picture picture_;
  bool dirty_ = true;
  QAction* profileAction_ = nullptr;
  bool dragging_ = false;
  QPoint dragFrom_;
};

}  // namespace logvane::ui::qt
