#include <gtest/gtest.h>

#include <sstream>

#include "ui/headless/HeadlessUi.h"

using namespace logvane::ui;

TEST(HeadlessUi, PrintsCaptionAndTextAndTakesDefaultButton) {
  std::ostringstream err;
  headless::HeadlessUi ui(err);
  EXPECT_EQ(ui.showMessage({"Bad GPS type", "Parsing command line", Buttons::Ok, Icon::Stop, 0}),
            Answer::Ok);
  EXPECT_EQ(ui.showMessage({"Only one position selected", "Rotate track log", Buttons::OkCancel,
                            Icon::Warning, 1}),
            Answer::Cancel);
  EXPECT_EQ(ui.showMessage({"Remove ?", "Read track log", Buttons::YesNoCancel, Icon::Question, 0}),
            Answer::Yes);
  EXPECT_EQ(err.str(),
            "Parsing command line: Bad GPS type\n"
            "Rotate track log: Only one position selected\n"
            "Read track log: Remove ?\n");
  EXPECT_EQ(ui.messages().size(), 3u);
}

TEST(HeadlessUi, ResponderAnswersOrDefers) {
  std::ostringstream err;
  headless::HeadlessUi ui(err);
  ui.setResponder([](const Message& m) -> std::optional<Answer> {
    if (m.caption == "Insert waypoint") return Answer::No;
    return std::nullopt;
  });
  EXPECT_EQ(ui.showMessage({"Waypoint A already exists, overwrite ?", "Insert waypoint",
                            Buttons::YesNo, Icon::Question, 0}),
            Answer::No);
  EXPECT_EQ(ui.showMessage({"x", "Other", Buttons::YesNo, Icon::Question, 1}), Answer::No);
  EXPECT_EQ(ui.showMessage({"x", "Other", Buttons::YesNo, Icon::Question, 0}), Answer::Yes);
}
