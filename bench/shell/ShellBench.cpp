// The cost of the track log view's cells per visible row, over a log of
// 100 000 points: what the list pays for each row it draws while it
// scrolls. Showing the view costs the same for any number of points, since
// the list holds no copy of them.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <sstream>
#include <vector>

#include "shell/ListViews.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;

namespace {

constexpr int kPoints = 100000;
constexpr int kVisibleRows = 25;  // a screenful of the default list

core::TrackLog MakeLog(int count) {
  core::TrackLog log;
  log.points.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    core::TrackPoint& p = log.points[static_cast<std::size_t>(i)];
    p.time = 615556800u + static_cast<core::GpsTime>(i);
    p.latitude = 553648128 + (i % 2000) * 40;  // about 46.4 N, wandering
    p.longitude = 96636764 + (i % 3000) * 35;
    p.gpsAltitude = 20000 + (i % 5000);
    p.pressureAltitude = 2000 + (i % 500);
    p.flags = i % 10000 == 0 ? core::kSegmentStartFlag : 0;
  }
  log.source.hasPressureAltitude = true;
  return log;
}

const core::TrackLog& Log() {
  static const core::TrackLog log = MakeLog(kPoints);
  return log;
}

// Draws one screenful of rows, every column of each, starting at rows
// spread over the whole log (as a scroll through it does).
void BM_TrackLogRows(benchmark::State& state) {
  const bool utm = state.range(0) != 0;
  const shell::TrackLogCells cells(Log(), utm);
  const int columns = static_cast<int>(shell::TrackLogColumns(utm).size());
  char buffer[ui::kCellBufferSize];
  int first = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (int row = first; row < first + kVisibleRows; ++row) {
      for (int column = 0; column < columns; ++column) {
        bytes += cells.cellText(row, column, buffer, sizeof buffer);
      }
    }
    benchmark::DoNotOptimize(bytes);
    first = (first + 7919) % (kPoints - kVisibleRows);
  }
  state.SetItemsProcessed(state.iterations() * kVisibleRows);
  state.SetLabel(utm ? "UTM, items = rows" : "degrees, items = rows");
}
BENCHMARK(BM_TrackLogRows)->Arg(0)->Arg(1);

// One column of the degree view, rows far apart: where a row's time goes
// when no row drawn before helps (the speed column then measures every
// pair of the 60 s window before the point; a screenful of rows measures
// each pair once).
void BM_TrackLogColumn(benchmark::State& state) {
  const bool utm = false;
  const shell::TrackLogCells cells(Log(), utm);
  const int column = static_cast<int>(state.range(0));
  char buffer[ui::kCellBufferSize];
  int row = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes += cells.cellText(row, column, buffer, sizeof buffer);
    benchmark::DoNotOptimize(bytes);
    row = (row + 7919) % kPoints;
  }
  state.SetLabel(shell::TrackLogColumns(utm)[static_cast<std::size_t>(column)].name);
}
BENCHMARK(BM_TrackLogColumn)->DenseRange(0, 6);

// Showing the view: the columns and the row count, no copy of the points.
void BM_ShowTrackLogView(benchmark::State& state) {
  std::ostringstream err;
  ui::headless::HeadlessUi ui(err);
  shell::ProgramState program;
  program.trackLog = MakeLog(static_cast<int>(state.range(0)));
  shell::ListViews lists(program, ui);
  for (auto _ : state) {
    lists.showView(shell::ViewMode::TrackLog, true);
    benchmark::ClobberMemory();
  }
  state.SetLabel("points: " + std::to_string(state.range(0)));
}
BENCHMARK(BM_ShowTrackLogView)->Arg(1000)->Arg(kPoints);

}  // namespace
