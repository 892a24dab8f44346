#include <gtest/gtest.h>

#include "protocols/flytec/TrackListForm.h"

using namespace logvane::protocols::flytec;

namespace {
TrackList ListWith(std::initializer_list<int> numbers) {
  TrackList list;
  for (int n : numbers) list.entries[n] = "entry " + std::to_string(n);
  return list;
}
}  // namespace

TEST(FlytecTrackListForm, TitleNamesPortAndInstrument) {
  const TrackList list = ListWith({0});
  EXPECT_EQ(TrackListForm(list, "/dev/ttyUSB0", "").title(), "Track List (/dev/ttyUSB0)");
  EXPECT_EQ(TrackListForm(list, "/dev/pts/3", "Compeo+").title(),
            "Track List (/dev/pts/3, Compeo+)");
}

TEST(FlytecTrackListForm, RowsInTrackOrderFirstRowSelected) {
  const TrackList list = ListWith({7, 2, 40});
  TrackListForm form(list, "p", "i");
  EXPECT_EQ(form.rows(), (std::vector<std::string>{"entry 2", "entry 7", "entry 40"}));
  EXPECT_EQ(form.rowTracks(), (std::vector<int>{2, 7, 40}));
  EXPECT_EQ(form.selectedRows, (std::vector<int>{0}));
  // Confirmed as it opens: the first row is downloaded.
  EXPECT_EQ(ConfirmAsOpened(form), 1);
  EXPECT_EQ(form.chosenTracks(), (std::vector<int>{2}));
}

TEST(FlytecTrackListForm, OkTakesTheSelectedRowsTrackNumbers) {
  const TrackList list = ListWith({1, 2, 3, 9});
  TrackListForm form(list, "p", "");
  form.selectedRows = {3, 0, 17, -1};
  EXPECT_EQ(form.accept(), 2);
  EXPECT_EQ(form.chosenTracks(), (std::vector<int>{9, 1}));
  form.selectedRows.clear();
  EXPECT_EQ(form.accept(), 0);
  EXPECT_TRUE(form.chosenTracks().empty());
}

TEST(FlytecTrackListForm, AllAndCancel) {
  const TrackList list = ListWith({0, 1, 5});
  TrackListForm form(list, "p", "");
  form.selectedRows = {1};
  EXPECT_EQ(form.acceptAll(), 3);
  EXPECT_EQ(form.chosenTracks(), (std::vector<int>{0, 1, 5}));
  EXPECT_EQ(form.cancel(), -1);
}

TEST(FlytecTrackListForm, AtMostAHundredRowsAreTaken) {
  TrackList list;
  for (int n = 0; n < kTrackListSize; ++n) list.entries[n] = "e";
  TrackListForm form(list, "p", "");
  form.selectedRows.clear();
  for (int i = 0; i < 150; ++i) form.selectedRows.push_back(i % 100);
  EXPECT_EQ(form.accept(), 100);
}
