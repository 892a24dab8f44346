#include <gtest/gtest.h>

#include <cstdio>

#include "protocols/flytec/TrackListForm.h"

using namespace logvane::protocols::flytec;
using logvane::ui::DialogResult;

namespace {
TrackList ListWith(std::initializer_list<int> numbers) {
  TrackList list;
  for (int n : numbers) list.entries[static_cast<std::size_t>(n)] = "entry " + std::to_string(n);
  return list;
}
}  // namespace

TEST(FlytecTrackListForm, TitleNamesPortAndInstrument) {
  const TrackList list = ListWith({0});
  EXPECT_EQ(TrackListForm(list, "/dev/ttyUSB0", "").dialogTitle(), "Track List (/dev/ttyUSB0)");
  EXPECT_EQ(TrackListForm(list, "/dev/pts/3", "Compeo+").dialogTitle(),
            "Track List (/dev/pts/3, Compeo+)");
}

TEST(FlytecTrackListForm, RowsInTrackOrderFirstRowSelected) {
  const TrackList list = ListWith({7, 2, 40});
  TrackListForm form(list, "p", "i");
  EXPECT_EQ(form.rows(), (std::vector<std::string>{"entry 2", "entry 7", "entry 40"}));
  EXPECT_EQ(form.rowTracks(), (std::vector<int>{2, 7, 40}));
  EXPECT_EQ(form.selectedRows, (std::vector<int>{0}));
  // Confirmed as it opens: the first row is downloaded.
  const DialogResult answer = ConfirmAsOpened(form);
  EXPECT_EQ(answer, DialogResult::Ok);
  EXPECT_EQ(form.result(answer), 1);
  EXPECT_EQ(form.chosenTracks(), (std::vector<int>{2}));
}

TEST(FlytecTrackListForm, OkTakesTheSelectedRowsTrackNumbers) {
  const TrackList list = ListWith({1, 2, 3, 9});
  TrackListForm form(list, "p", "");
  form.selectedRows = {3, 0, 17, -1};
  EXPECT_FALSE(form.accept());
  EXPECT_EQ(form.result(DialogResult::Ok), 2);
  EXPECT_EQ(form.chosenTracks(), (std::vector<int>{9, 1}));
  form.selectedRows.clear();
  EXPECT_FALSE(form.accept());
  EXPECT_EQ(form.result(DialogResult::Ok), 0);
}

TEST(FlytecTrackListForm, AllAndCancel) {
  const TrackList list = ListWith({0, 1, 5});
  TrackListForm form(list, "p", "");
  form.selectedRows = {1};
  form.selectAll();
  EXPECT_FALSE(form.accept());
  EXPECT_EQ(form.result(DialogResult::Ok), 3);
  EXPECT_EQ(form.chosenTracks(), (std::vector<int>{0, 1, 5}));
  EXPECT_EQ(form.result(DialogResult::Cancel), -1);
}

TEST(FlytecTrackListForm, AtMostAHundredRowsAreTaken) {
  TrackList list;
  for (auto& entry : list.entries) entry = "e";
  TrackListForm form(list, "p", "");
  form.selectedRows.clear();
  for (int i = 0; i < 150; ++i) form.selectedRows.push_back(i % 100);
  form.accept();
  EXPECT_EQ(form.result(DialogResult::Ok), 100);
}

TEST(FlytecTrackListForm, AnEmptyListOpensWithNothingSelected) {
  TrackListForm form(TrackList{}, "p", "");
  EXPECT_TRUE(form.rows().empty());
  EXPECT_TRUE(form.selectedRows.empty());
  EXPECT_EQ(form.result(ConfirmAsOpened(form)), 0);
}

// The fields of the entries the parser writes, for the list's columns.
TEST(FlytecTrackListForm, RowFieldsFollowTheEntryText) {
  TrackList list;
  TrackListParser parser(list);
  const std::string sentence = "$PBRTL,2,1,05.09.08,12:30:15,01:02:03*";
  std::uint8_t checksum = 0;
  for (std::size_t i = 1; i + 1 < sentence.size(); ++i) checksum ^= static_cast<std::uint8_t>(sentence[i]);
  char tail[8];
  std::snprintf(tail, sizeof tail, "%02X\r\n", checksum);
  int result = TrackListParser::kMore;
  for (const char c : sentence + tail) result = parser.feed(static_cast<unsigned char>(c));
  ASSERT_EQ(result, 0) << list.entries[1];
  list.entries[4] = "not in the entry form";
  TrackListForm form(list, "p", "");
  EXPECT_EQ(form.rowFields(0), (std::array<std::string, 4>{"01", "05.09.08", "12:30:15", "01:02:03"}));
  EXPECT_EQ(form.rowFields(1), (std::array<std::string, 4>{"not in the entry form", "", "", ""}));
  EXPECT_EQ(form.rowFields(2), (std::array<std::string, 4>{}));
}
