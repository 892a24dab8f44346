#include "analysis/FlightStatisticsForm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <sstream>

#include "tests/analysis/AnalysisTestSupport.h"
#include "ui/headless/HeadlessUi.h"

namespace logvane::analysis {
namespace {

class FlightStatisticsFormTest : public ::testing::Test {
 protected:
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const ui::Message& m : ui.messages()) out.push_back(m.caption + ": " + m.text);
    return out;
  }

  // A form on these points, initialised; the dialog opens when true.
  bool open(std::unique_ptr<FlightStatisticsForm>& form, std::vector<core::TrackPoint> points, bool filter = true,
            std::uint32_t gap = 800) {
    form = std::make_unique<FlightStatisticsForm>(std::move(points), source, filter, gap, 1000);
    return form->initialise(ui);
  }

  std::ostringstream err;
  ui::headless::HeadlessUi ui{err};
  core::TrackLogSource source;
};

// n points 20 m apart, one a second; with a jump of 5 km at index `jump`.
std::vector<core::TrackPoint> Line(int n, int jump = -1) {
  std::vector<core::TrackPoint> points = test::Synthetic("0," + std::to_string(20 * (n - 1)) + "," +
                                                         std::to_string(n - 1) + "\n");
  if (jump >= 0) points[static_cast<std::size_t>(jump)].latitude += 2000000;
  return points;
}

TEST_F(FlightStatisticsFormTest, TenPositionsOpenNineDoNot) {
  std::unique_ptr<FlightStatisticsForm> form;
  EXPECT_TRUE(open(form, Line(10)));
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_FALSE(open(form, Line(9)));
  EXPECT_FALSE(open(form, {}));
  EXPECT_EQ(shown(), (std::vector<std::string>{
                         "Initialize track statistics dialog box: Too few positions selected",
                         "Initialize track statistics dialog box: No position(s) selected"}));
}

TEST_F(FlightStatisticsFormTest, TheFilterReportsItsRemovals) {
  std::unique_ptr<FlightStatisticsForm> form;
  // Three wild fixes in 12: 9 left, too few.
  std::vector<core::TrackPoint> twelve = Line(12);
  for (const int i : {3, 6, 9}) twelve[static_cast<std::size_t>(i)].latitude += 2000000;
  EXPECT_FALSE(open(form, twelve));
  EXPECT_EQ(shown().back(), "Initialize track statistics dialog box: Too few positions left after track speed analysis");
  // One wild fix in 40: removed and told.
  ASSERT_TRUE(open(form, Line(40, 20)));
  EXPECT_EQ(shown().back(), "Initialize track statistics dialog box: Position(s) have been removed during track speed analysis");
  EXPECT_EQ(ui.messages().back().icon, ui::Icon::None);
  EXPECT_EQ(form->record().count(), 39);
  // The filter off keeps every position.
  ASSERT_TRUE(open(form, Line(40, 20), false));
  EXPECT_EQ(form->record().count(), 40);
}

TEST_F(FlightStatisticsFormTest, WorkerFillsTheRowsThenCopyAndSave) {
  std::unique_ptr<FlightStatisticsForm> form;
  ASSERT_TRUE(open(form, test::Synthetic("3000,0,30\n3000,4000,40\n0,0,50\n")));
  StatisticsSnapshot before = form->snapshot();
  EXPECT_FALSE(before.done);
  EXPECT_EQ(before.fivePoints[2].position, "-");
  EXPECT_EQ(before.fivePointSum, "-");
  EXPECT_FALSE(form->save(ui));
  EXPECT_EQ(shown().back(), "Save track log: Statistics not yet finished");
  form->start(ui);
  ASSERT_EQ(form->accept(), std::nullopt);  // waits for the worker
  const StatisticsSnapshot after = form->snapshot();
  EXPECT_TRUE(after.done);
  EXPECT_EQ(after.status.rfind("Computing completed (", 0), 0u);
  EXPECT_EQ(after.fivePoints[0].letter, "A");
  EXPECT_EQ(after.fivePoints[4].position, std::to_string(form->record().distances.free5.indexes[4] + 1));
  EXPECT_TRUE(form->copyToClipboard(ui, ui));
  EXPECT_EQ(ui.clipboardText(), JoinStatisticsText(after.text));
  const std::string copied = ui.clipboardText();
  EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 24);  // 19 lines, three of them with blank lines
  EXPECT_FALSE(form->save(ui));
  EXPECT_EQ(shown().back(), "Save track log: The KML format is not yet supported");
  const Barogram barogram = form->barogram();
  EXPECT_EQ(barogram.points.size(), form->record().points.size());
  EXPECT_EQ(barogram.turnPoints.size(), 5u);
}

TEST_F(FlightStatisticsFormTest, HaltAndExitWhileTheWorkerRuns) {
  // A long flight, so that the worker is still busy when the buttons come.
  const std::vector<core::TrackPoint> flight = test::Synthetic("20000,0,1500\n10000,15000,1500\n");
  ASSERT_GT(flight.size(), 2001u);
  std::unique_ptr<FlightStatisticsForm> form;
  ASSERT_TRUE(open(form, flight, false));
  form->halt();
  EXPECT_EQ(form->snapshot().status, "Computation halted");
  form->start(ui);
  form->accept();
  EXPECT_TRUE(form->snapshot().done);
  // Halted before the triangle search: both triangles stay zero, the
  // rest is complete.
  EXPECT_EQ(form->record().distances.flatTriangle, Triangle{});
  EXPECT_EQ(form->record().distances.faiTriangle, Triangle{});
  EXPECT_GT(form->record().distances.free5.sum, 0.0);

  // Exit at once: the worker ends before the positions go (the sanitizer
  // build would see a use after free otherwise).
  ASSERT_TRUE(open(form, flight, false));
  form->start(ui);
  form->exit();
  EXPECT_FALSE(form->workerRunning());
  form.reset();
}

TEST_F(FlightStatisticsFormTest, CopyWhileRunningHaltsAndASecondPressCopies) {
  const std::vector<core::TrackPoint> flight = test::Synthetic("20000,0,1500\n10000,15000,1500\n");
  std::unique_ptr<FlightStatisticsForm> form;
  ASSERT_TRUE(open(form, flight, false));
  form->start(ui);
  form->copyToClipboard(ui, ui);  // halts; copies only when done within 200 ms
  form->accept();
  EXPECT_TRUE(form->copyToClipboard(ui, ui));
  EXPECT_EQ(ui.clipboardText(), JoinStatisticsText(form->snapshot().text));
}

// "Exact (whole track)": asked for before the start, the exact results
// follow the sampled ones on the worker; the sampled rows stay as they are.
TEST_F(FlightStatisticsFormTest, ExactResultsFollowTheSampledOnes) {
  const std::vector<core::TrackPoint> flight = test::Synthetic("3000,0,300\n3000,4000,400\n0,0,500\n");
  std::unique_ptr<FlightStatisticsForm> form;
  ASSERT_TRUE(open(form, flight, false));
  EXPECT_EQ(form->snapshot().exactLine, "");
  form->setExact(true);
  EXPECT_EQ(form->snapshot().exactLine, "Exact (whole track): waiting for the sampled search");
  form->start(ui);
  form->accept();
  const StatisticsSnapshot after = form->snapshot();
  ASSERT_TRUE(after.exactDone);
  const ExactResults exact = form->exactResults();
  EXPECT_TRUE(exact.proven);
  const DistanceResults& sampled = form->record().distances;
  EXPECT_GE(exact.distances.free5.sum, sampled.free5.sum);
  EXPECT_GE(exact.distances.flatTriangle.result, sampled.flatTriangle.result);
  char line[160];
  std::snprintf(line, sizeof line, "Exact (whole track): 2 points %.2f km, 5 points %.2f km (%+.0f m), proven (",
                exact.distances.free2.sum * 0.001, exact.distances.free5.sum * 0.001,
                exact.distances.free5.sum - sampled.free5.sum);
  EXPECT_EQ(after.exactLine.rfind(line, 0), 0u) << after.exactLine;
  EXPECT_EQ(after.fivePointSum, FivePointSum(form->record()));
}

// Asked for once the sampled search is done, a worker starts for it; off
// while it runs stops it, and the line goes.
TEST_F(FlightStatisticsFormTest, ExactAskedForLaterAndSwitchedOff) {
  const std::vector<core::TrackPoint> flight = test::Synthetic("3000,0,100\n3000,4000,100\n0,0,100\n");
  std::unique_ptr<FlightStatisticsForm> form;
  ASSERT_TRUE(open(form, flight, false));
  form->start(ui);
  form->accept();
  ASSERT_TRUE(form->snapshot().done);
  EXPECT_FALSE(form->workerRunning());
  form->setExact(true);
  form->accept();
  EXPECT_TRUE(form->snapshot().exactDone);
  EXPECT_TRUE(form->exactResults().proven);

  ASSERT_TRUE(open(form, flight, false));
  form->setExact(true);
  form->start(ui);
  form->setExact(false);
  form->accept();
  EXPECT_FALSE(form->exactResults().proven);
  EXPECT_EQ(form->snapshot().exactLine, "");

  // Switched off while the exact search runs on a long flight.
  ASSERT_TRUE(open(form, test::ReadIgc(test::SharedIgc("fai.igc")), false));
  form->setExact(true);
  form->start(ui);
  while (form->snapshot().exactLine.find("%") == std::string::npos && form->workerRunning()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  form->setExact(false);
  form->accept();
  EXPECT_FALSE(form->exactResults().proven);
  EXPECT_EQ(form->snapshot().exactLine, "");
}

TEST_F(FlightStatisticsFormTest, DurationBeyond99Hours) {
  std::vector<core::TrackPoint> points = Line(12);
  points.back().time = points.front().time + 123 * 3600 + 4 * 60 + 5;
  std::unique_ptr<FlightStatisticsForm> form;
  ASSERT_TRUE(open(form, points, false));
  EXPECT_EQ(form->summary().duration, "123 : 04 : 05");
  EXPECT_EQ(form->snapshot().text[3], "Duration             123 : 04 : 05\r\n");
}

}  // namespace
}  // namespace logvane::analysis
