// The track view window under Qt's offscreen platform: "&Show track" opens
// one modeless, resizable window over a real flight; its picture puts the
// line where the projection says; showing again replaces the window; the
// list's selection is highlighted; the wheel zooms and dragging pans.

#include "ui/qt/QtUi.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/igc/IgcReader.h"
#include "shell/ProgramCommands.h"
#include "shell/Shell.h"

using namespace logvane;
namespace cmd = logvane::shell::cmd;
using ui::qt::TrackViewWidget;

namespace {

std::string Artefact(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(LOGVANE_BINARY_DIR) / "artefacts";
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

std::vector<core::TrackPoint> ReadFlight(const std::string& name) {
  std::ifstream in(std::string(LOGVANE_SHARED_DATA) + "/igc/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  formats::igc::IgcParseResult parsed;
  formats::igc::ParseIgcText(text.str(), parsed);
  return parsed.points;
}

int TrackViewWindows() {
  int count = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (dynamic_cast<TrackViewWidget*>(w) != nullptr) ++count;
  }
  return count;
}

class QtTrackViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "logvane-qt-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    ASSERT_EQ(shell.initialise({folder + "/settings.ini", {}}), 0);
    commands = std::make_unique<shell::ProgramCommands>(shell);
    ui.attach(shell);
    ui.window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ui.window()));
    // One part however long the gaps: no "Split Log" dialog.
    shell.state().settings.number(shell::SettingId::TrackGapTime) = 1000000;
    shell.state().trackLog.points = ReadFlight("flat-xcontest-100.59.igc");
    ASSERT_GT(shell.state().trackLog.points.size(), 1000u);
    shell.lists().showView(shell::ViewMode::TrackLog, true);
    ui.selectAllRows();
  }
  void TearDown() override {
    ui.detach();
    commands.reset();
    std::filesystem::remove_all(folder);
  }

  void showTrack() {
    ui.window().action(cmd::kShowTrack)->trigger();
    QApplication::processEvents();
  }

  std::string folder;
  ui::qt::QtUi ui;
  shell::Shell shell{ui};
  std::unique_ptr<shell::ProgramCommands> commands;
};

}  // namespace

TEST_F(QtTrackViewTest, RealFlightDrawnWhereTheProjectionPutsIt) {
  ASSERT_TRUE(ui.window().action(cmd::kShowTrack)->isEnabled());
  showTrack();
  TrackViewWidget* window = ui.trackViewWidget();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isWindow());
  EXPECT_EQ(window->windowTitle(), "Track view");
  // Modeless: the main window stays usable.
  EXPECT_EQ(window->windowModality(), Qt::NonModal);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(ui.window().isEnabled());
  const ui::qt::DialogUnits& units = ui.window().units();
  EXPECT_EQ(window->size(), QSize(units.x(414), units.y(391)));

  const shell::TrackView& view = window->view();
  ASSERT_EQ(view.points().size(), shell.state().trackLog.points.size());
  for (const QSize size : {QSize(520, 410), QSize(300, 600)}) {
    SCOPED_TRACE(size.width());
    window->resize(size);
    QApplication::processEvents();
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), size);
    const int w = size.width();
    const int h = size.height();
    const shell::PictureTransform t(view.box(), w, h);
    ASSERT_TRUE(t.valid());
    auto pixelOf = [&](const core::PlanePoint& p) {
      const core::PlanePoint e = t.exact(p);
      return QPoint(static_cast<int>(std::floor(e.x)), h - 1 - static_cast<int>(std::floor(e.y)));
    };
    // Every point where a segment starts is black; every black pixel is on
    // a segment of the projected line; the rest is white.
    shell::Picture expected;
    expected.reset(w, h);
    int starts = 0;
    for (std::size_t i = 0; i + 1 < view.points().size(); ++i) {
      const QPoint a = pixelOf(view.points()[i]);
      const QPoint b = pixelOf(view.points()[i + 1]);
      shell::DrawSegment(expected, a.x(), h - 1 - a.y(), b.x(), h - 1 - b.y(), shell::Ink::Track);
      if (a == b) continue;
      ++starts;
      ASSERT_EQ(image.pixel(a), qRgb(0, 0, 0)) << i << " at " << a.x() << "," << a.y();
    }
    EXPECT_GT(starts, 500);
    int black = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const QRgb rgb = image.pixel(x, y);
        const bool onLine = expected.at(x, h - 1 - y) == shell::Ink::Track;
        if (rgb == qRgb(0, 0, 0)) ++black;
        ASSERT_EQ(rgb, onLine ? qRgb(0, 0, 0) : qRgb(255, 255, 255)) << x << "," << y;
      }
    }
    EXPECT_GT(black, 1000);
    // North up: the northernmost point is drawn in the top rows.
    std::size_t north = 0;
    for (std::size_t i = 0; i < view.points().size(); ++i) {
      if (view.points()[i].y > view.points()[north].y) north = i;
    }
    EXPECT_LT(pixelOf(view.points()[north]).y(), h / 2);
    image.save(QString::fromStdString(Artefact("track-view-" + std::to_string(w) + ".png")));
  }
}

TEST_F(QtTrackViewTest, ShowingAgainReplacesTheOneWindow) {
  showTrack();
  QPointer<TrackViewWidget> first = ui.trackViewWidget();
  ASSERT_FALSE(first.isNull());
  ui.window().list().clearSelection();
  ui.selectRow(10);
  ui.selectRow(11);
  ui.selectRow(12);
  showTrack();
  QApplication::processEvents();
  EXPECT_TRUE(first.isNull());
  ASSERT_NE(ui.trackViewWidget(), nullptr);
  EXPECT_EQ(ui.trackViewWidget()->view().points().size(), 3u);
  EXPECT_EQ(TrackViewWindows(), 1);
  // Its close box closes it for good.
  QPointer<TrackViewWidget> second = ui.trackViewWidget();
  second->close();
  QApplication::processEvents();
  EXPECT_TRUE(second.isNull());
  EXPECT_EQ(ui.trackViewWidget(), nullptr);
  EXPECT_EQ(TrackViewWindows(), 0);
}

TEST_F(QtTrackViewTest, SelectionHighlightAndWheelZoom) {
  showTrack();
  TrackViewWidget* window = ui.trackViewWidget();
  ASSERT_NE(window, nullptr);
  window->resize(400, 400);
  QApplication::processEvents();
  const QRgb red = ui::qt::InkColour(shell::Ink::Selection);
  auto count = [&](QRgb colour) {
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour ? 1 : 0;
    }
    return n;
  };
  EXPECT_EQ(count(red), 0);  // all rows are selected, yet the highlight waits for a change
  // Selecting rows in the main window's list highlights them at once.
  ui.window().list().clearSelection();
  for (int row = 2000; row < 2600; ++row) ui.selectRow(row);
  QApplication::processEvents();
  EXPECT_EQ(window->view().selected()[2000], 1);
  EXPECT_EQ(window->view().selected()[1999], 0);
  EXPECT_GT(count(red), 20);
  ui.window().list().clearSelection();
  QApplication::processEvents();
  EXPECT_EQ(count(red), 0);

  // The wheel zooms about the pointer.
  QWheelEvent wheel(QPointF(200, 200), window->mapToGlobal(QPointF(200, 200)), QPoint(), QPoint(0, 240),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(window, &wheel);
  EXPECT_NEAR(window->look().zoom.factor, 1.5625, 1e-9);
  // Dragging pans: right and up by the pointer's way.
  const shell::ViewZoom before = window->look().zoom;
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(100, 100));
  QMouseEvent move(QEvent::MouseMove, QPointF(130, 90), window->mapToGlobal(QPointF(130, 90)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &move);
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(130, 90));
  EXPECT_DOUBLE_EQ(window->look().zoom.panX, before.panX + 30);
  EXPECT_DOUBLE_EQ(window->look().zoom.panY, before.panY + 10);
  // P shows the altitude strip below the map.
  QTest::keyClick(window, Qt::Key_P);
  EXPECT_TRUE(window->look().profile);
  EXPECT_GT(count(ui::qt::InkColour(shell::Ink::Profile)), 100);
  // The context menu holds the same choices: the strip off again, and the
  // whole track back.
  const QList<QAction*> menu = window->actions();
  ASSERT_EQ(menu.size(), 2);
  EXPECT_TRUE(menu[0]->isChecked());
  menu[0]->trigger();
  EXPECT_FALSE(window->look().profile);
  menu[1]->trigger();
  EXPECT_DOUBLE_EQ(window->look().zoom.factor, 1.0);
  EXPECT_EQ(count(ui::qt::InkColour(shell::Ink::Profile)), 0);
}
