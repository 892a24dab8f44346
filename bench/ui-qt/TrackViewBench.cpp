// The track view of a 100 000-point flight: projecting the points when the
// window opens, drawing the picture of one frame (plain, and with the
// selection and the altitude strip), and the whole frame as the window
// paints it: the picture drawn and put by QPainter into an 800 x 600 image.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <vector>

#include "shell/TrackView.h"
#include "ui/qt/TrackViewWidget.h"

using namespace logvane;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// A thermalling flight: circles drifting along a 60 km line.
std::vector<core::TrackPoint> Flight(int count) {
  std::vector<core::TrackPoint> points(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double turn = i * 0.15;
    const double lat = 46.0 + 0.0015 * std::sin(turn) + i * 4e-6;
    const double lon = 8.0 + 0.002 * std::cos(turn) + i * 3e-6;
    core::TrackPoint& p = points[static_cast<std::size_t>(i)];
    p.latitude = core::RadiansToSemicircle(lat * core::kDegreesToRadians);
    p.longitude = core::RadiansToSemicircle(lon * core::kDegreesToRadians);
    p.gpsAltitude = 15000 + static_cast<std::int32_t>(8000 * std::sin(i * 1e-4));
    p.time = static_cast<core::GpsTime>(i);
  }
  return points;
}

const std::vector<core::TrackPoint>& HundredThousand() {
  static const std::vector<core::TrackPoint> points = Flight(100000);
  return points;
}

void BM_TrackViewProject(benchmark::State& state) {
  for (auto _ : state) {
    shell::TrackView view(HundredThousand());
    benchmark::DoNotOptimize(view.box());
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_TrackViewProject)->Unit(benchmark::kMillisecond);

void BM_TrackViewRender(benchmark::State& state) {
  shell::TrackView view(HundredThousand());
  shell::TrackViewLook look;
  if (state.range(0) != 0) {
    look.profile = true;
    std::vector<std::int32_t> rows;
    for (std::int32_t i = 20000; i < 60000; ++i) rows.push_back(i);
    view.setSelectedRows(rows);
  }
  shell::Picture picture;
  picture.reset(kWidth, kHeight);
  for (auto _ : state) {
    view.render(look, picture);
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_TrackViewRender)->Arg(0)->Arg(1)->ArgName("selection_and_profile")->Unit(benchmark::kMillisecond);

// One frame of the window: the picture drawn and painted.
void BM_TrackViewFrameQt(benchmark::State& state) {
  shell::TrackView view(HundredThousand());
  shell::TrackViewLook look;
  shell::Picture picture;
  picture.reset(kWidth, kHeight);
  QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    view.render(look, picture);
    QPainter painter(&target);
    painter.drawImage(0, 0, ui::qt::PictureImage(picture));
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_TrackViewFrameQt)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
