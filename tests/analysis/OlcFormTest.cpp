#include "analysis/OlcForm.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/analysis/AnalysisTestSupport.h"
#include "tests/analysis/OlcReference.h"
#include "ui/headless/HeadlessUi.h"

namespace logvane::analysis {
namespace {

using test::Synthetic;

OlcFormSettings Pilot() {
  OlcFormSettings s;
  s.firstName = "Anna";
  s.lastName = "Berg";
  s.birthDate = "29.02.04";
  s.gliderClass = "Paraglider (sport)";
  s.gliderType = "Rush 5";
  s.callSign = "";
  s.startPlace = "St. Anton";
  s.region = "AT";
  return s;
}

struct Saved {
  std::vector<OlcClaimFile> claims;
  OlcSaveStep step() {
    return [this](const OlcClaimFile& claim) { claims.push_back(claim); };
  }
};

std::vector<core::TrackPoint> Triangle() { return Synthetic("6000,0,60\n3000,5200,60\n0,300,60\n"); }

TEST(OlcForm, FewerThanFivePositionsCloseTheDialog) {
  std::ostringstream errors;
  ui::headless::HeadlessUi ui(errors);
  Saved saved;
  OlcForm form(Synthetic("100,0,3\n"), Pilot(), {}, saved.step());
  ASSERT_EQ(form.positions().size(), 4u);
  EXPECT_FALSE(form.start(ui));
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, "Number of positions must be 5 or more");
  EXPECT_EQ(ui.messages()[0].caption, "Initialize OLC statistics");
}

TEST(OlcForm, OpensWithTheSettingsAndScoresLikeTheReference) {
  std::ostringstream errors;
  ui::headless::HeadlessUi ui(errors);
  Saved saved;
  OlcFormSettings settings = Pilot();
  settings.longFileName = true;
  settings.addEnl = true;
  OlcForm form(Triangle(), settings, {}, saved.step(), 3);
  EXPECT_EQ(form.classIndex, 3);
  EXPECT_EQ(form.regionIndex, 3);
  EXPECT_EQ(form.flightNumber, "1");
  EXPECT_TRUE(form.longFileName);
  EXPECT_TRUE(form.addEnl);
  ASSERT_TRUE(form.start(ui));
  EXPECT_EQ(form.accept(), std::nullopt);
  const OlcSnapshot shown = form.snapshot();
  EXPECT_TRUE(shown.done);
  EXPECT_TRUE(shown.finished);
  EXPECT_EQ(shown.status, "Optimization completed");
  EXPECT_EQ(form.progressText(), " ");
  const std::optional<OlcResults> results = form.results();
  ASSERT_TRUE(results);
  EXPECT_EQ(*results, reference::Olc(form.positions()));
  EXPECT_EQ(shown.finalResult, OlcFinalResultText(*results));
  EXPECT_EQ(shown.sections[4].title, "FAI TRIANGLE (Triangle ABC. Start point D, end point E)");
  ASSERT_EQ(shown.sections[4].rows.size(), 5u);
  EXPECT_EQ(shown.sections[4].rows[0].position, std::to_string(results->faiTriangle.indexes[1] + 1));
  EXPECT_EQ(shown.sections[4].rows[1].distance.substr(shown.sections[4].rows[1].distance.size() - 3), " km");
  EXPECT_EQ(shown.sections[4].lines.back(), [&] {
    char text[32];
    std::snprintf(text, sizeof text, "Points  %.2f", results->faiTrianglePoints);
    return std::string(text);
  }());
  EXPECT_EQ(shown.sections[4].lines[2].substr(0, 11), "Check:  DE=");
  EXPECT_EQ(shown.sections[3].lines[2].substr(0, 12), "Check:   DE=");

  form.save(false, ui);
  ASSERT_EQ(saved.claims.size(), 1u);
  const OlcClaimFile& claim = saved.claims[0];
  EXPECT_FALSE(claim.withIgc);
  EXPECT_EQ(claim.pilot.classNumber, 4);
  EXPECT_EQ(claim.pilot.regionCode, "AT");
  EXPECT_EQ(claim.igcFileName, "2009-07-01-XLV-000-01");
  EXPECT_EQ(claim.formText, BuildOlcFormText(claim.pilot, claim.igcFileName, form.positions(),
                                              results->claimIndexes, 443));
  form.save(true, ui);
  ASSERT_EQ(saved.claims.size(), 2u);
  EXPECT_TRUE(saved.claims[1].withIgc);
  EXPECT_TRUE(ui.messages().empty());
}

TEST(OlcForm, FieldChecksInOrder) {
  std::ostringstream errors;
  ui::headless::HeadlessUi ui(errors);
  Saved saved;
  OlcForm form(Triangle(), Pilot(), {}, saved.step(), 2);
  ASSERT_TRUE(form.start(ui));
  form.accept();
  const struct {
    void (*change)(OlcForm&);
    const char* message;
  } cases[] = {
      {[](OlcForm& f) { f.firstName = "  \r\nAnna"; }, "Missing first name"},
      {[](OlcForm& f) { f.lastName = ""; }, "Missing last name"},
      {[](OlcForm& f) { f.birthDate = " "; }, "Missing birth date"},
      {[](OlcForm& f) { f.birthDate = "29.02.03"; }, "Bad birth date format"},
      {[](OlcForm& f) { f.birthDate = "31.06.80"; }, "Bad birth date format"},
      {[](OlcForm& f) { f.classIndex = -1; }, "Combo box read error"},
      {[](OlcForm& f) { f.gliderType = ""; }, "Missing glider type"},
      {[](OlcForm& f) { f.startPlace = "   "; }, "Missing start place"},
      {[](OlcForm& f) { f.regionIndex = -1; }, "Combo box read error"},
      {[](OlcForm& f) { f.flightNumber = ""; }, "Missing flight number"},
      {[](OlcForm& f) { f.flightNumber = "1a"; }, "Bad flight number input"},
      {[](OlcForm& f) { f.flightNumber = "0"; }, "Flight number out of range"},
      {[](OlcForm& f) { f.flightNumber = "36"; }, "Flight number out of range"},
      {[](OlcForm& f) { f.flightNumber = "-3"; }, "Flight number out of range"},
  };
  for (const auto& c : cases) {
    const OlcFormSettings pilot = Pilot();
    form.firstName = pilot.firstName;
    form.lastName = pilot.lastName;
    form.birthDate = pilot.birthDate;
    form.classIndex = 3;
    form.gliderType = pilot.gliderType;
    form.startPlace = pilot.startPlace;
    form.regionIndex = 3;
    form.flightNumber = "1";
    c.change(form);
    const std::size_t before = ui.messages().size();
    form.save(false, ui);
    ASSERT_EQ(ui.messages().size(), before + 1) << c.message;
    EXPECT_EQ(ui.messages().back().text, c.message);
    EXPECT_EQ(ui.messages().back().caption, "User information input");
  }
  EXPECT_TRUE(saved.claims.empty());

  // Numbers 1 to 35, blanks and a sign around them, name their files; the
  // fields are read as their first line, blanks normalised; the call sign
  // may be empty.
  const struct {
    const char* typed;
    const char* name;
  } numbers[] = {{"1", "971X0001"}, {" 07 ", "971X0007"}, {"+10", "971X000A"}, {"35", "971X000Z"}};
  form.regionIndex = 0;
  form.callSign = "";
  form.longFileName = false;
  form.startPlace = "  St.   Anton \nsecond line";
  for (const auto& n : numbers) {
    form.flightNumber = n.typed;
    form.save(true, ui);
    ASSERT_FALSE(saved.claims.empty());
    EXPECT_EQ(saved.claims.back().igcFileName, n.name);
  }
  EXPECT_EQ(saved.claims.back().pilot.startPlace, "St. Anton");
  EXPECT_EQ(saved.claims.back().pilot.regionCode, "");
  EXPECT_EQ(saved.claims.back().formText.find("&region="), std::string::npos);
}

TEST(OlcForm, SaveDoesNothingUnlessDoneAndNotHalted) {
  std::ostringstream errors;
  ui::headless::HeadlessUi ui(errors);
  Saved saved;
  {
    // Halted before the matrix was done: the searches stop there.
    OlcForm form(Triangle(), Pilot(), {}, saved.step(), 2);
    form.halt();
    ASSERT_TRUE(form.start(ui));
    form.accept();
    const OlcSnapshot shown = form.snapshot();
    EXPECT_FALSE(shown.done);
    EXPECT_TRUE(shown.finished);
    EXPECT_EQ(shown.status, "Computation halted");
    EXPECT_FALSE(shown.sections[0].shown);
    form.save(false, ui);
    form.save(true, ui);
  }
  {
    // Halt after the searches completed switches the buttons off too.
    OlcForm form(Triangle(), Pilot(), {}, saved.step(), 2);
    ASSERT_TRUE(form.start(ui));
    form.accept();
    form.halt();
    form.save(false, ui);
  }
  EXPECT_TRUE(saved.claims.empty());
  EXPECT_TRUE(ui.messages().empty());
}

}  // namespace
}  // namespace logvane::analysis
