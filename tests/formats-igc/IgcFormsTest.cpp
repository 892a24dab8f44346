#include <gtest/gtest.h>

#include "IgcTestSupport.h"
#include "formats/igc/IgcForms.h"

using namespace logvane;
using namespace logvane::formats::igc;

TEST(IgcForms, ReadFormFieldAndIntegers) {
  EXPECT_EQ(ReadFormField("   Jane    van   Doe  ", 80), "Jane van Doe");
  EXPECT_EQ(ReadFormField("first line\r\nsecond", 80), "first line");
  EXPECT_EQ(ReadFormField("abcdef", 3), "abc");
  EXPECT_EQ(ReadFormField("    ", 80), "");
  EXPECT_EQ(ParseFormInteger("07"), 7);
  EXPECT_EQ(ParseFormInteger(" + 7 "), 7);
  EXPECT_EQ(ParseFormInteger("-3"), -3);
  EXPECT_EQ(ParseFormInteger("2147483647"), 2147483647);
  EXPECT_EQ(ParseFormInteger("2147483648"), std::nullopt);
  EXPECT_EQ(ParseFormInteger("99999999999"), std::nullopt);
  EXPECT_EQ(ParseFormInteger("-"), std::nullopt);
  EXPECT_EQ(ParseFormInteger("1 2"), std::nullopt);
  EXPECT_EQ(ParseFormInteger("1.5"), std::nullopt);
  EXPECT_EQ(ParseFormInteger("abc"), std::nullopt);
}

TEST(IgcForms, OpensWithTheSettings) {
  const IgcDialogSettings defaults;
  const IgcFileForm form(defaults);
  EXPECT_EQ(form.pilot, "None");
  EXPECT_EQ(form.flightNumber, "1");
  EXPECT_EQ(form.frSerial, "000");
  EXPECT_EQ(form.gliderType, "None");
  EXPECT_TRUE(form.securityRecord);  // mask 5
  EXPECT_TRUE(form.shortName());
  EXPECT_FALSE(form.longName());
  EXPECT_FALSE(form.addEnl);
  // The defaults are accepted as they are.
  EXPECT_FALSE(form.accept().message);
}

TEST(IgcForms, ChecksInOrder) {
  struct Case {
    const char* pilot;
    const char* flight;
    const char* serial;
    const char* message;  // "": accepted
  };
  const Case cases[] = {
      {"", "", "", "Missing pilot name"},
      {"   ", "1", "A1B", "Missing pilot name"},
      {"Jane", "", "", "Missing flight number"},
      {"Jane", "  ", "A1B", "Missing flight number"},
      {"Jane", "x", "", "Bad flight number input"},
      {"Jane", "1.", "", "Bad flight number input"},
      {"Jane", "0", "", "Flight number out of range"},
      {"Jane", "36", "A1B", "Flight number out of range"},
      {"Jane", "-1", "A1B", "Flight number out of range"},
      {"Jane", "35", "", "Missing FR serial number"},
      {"Jane", "35", "a1", "FR serial number string too short"},
      {"Jane", "35", "a-1", "FR serial number not alpha-numeric"},
      {"Jane", "35", "-", "FR serial number not alpha-numeric"},
      {"Jane", "35", "a 1", "FR serial number not alpha-numeric"},
      {"Jane", "35", "\xe4" "1b", "FR serial number not alpha-numeric"},
      {"Jane", "07", "a1b", ""},
      {"Jane", "1", "A1B2", ""},  // the field holds three characters
  };
  for (const Case& c : cases) {
    IgcFileForm form{IgcDialogSettings{}};
    form.pilot = c.pilot;
    form.flightNumber = c.flight;
    form.frSerial = c.serial;
    const IgcFileFormAnswer answer = form.accept();
    if (*c.message == '\0') {
      EXPECT_FALSE(answer.message) << c.flight << " " << c.serial << ": " << answer.message->text;
    } else {
      ASSERT_TRUE(answer.message) << c.message;
      EXPECT_EQ(answer.message->text, c.message);
      EXPECT_EQ(answer.message->caption, "Checking IGC parameters");
      EXPECT_EQ(answer.message->icon, ui::Icon::Stop);
    }
  }
}

TEST(IgcForms, AcceptedChoiceNamesAndStores) {
  IgcFileForm form{IgcDialogSettings{}};
  form.pilot = "  Jane   Doe ";
  form.flightNumber = " 07 ";
  form.frSerial = "a1b";
  form.gliderType = "Gin  Boomerang";
  form.gliderId = "";
  form.site = "Annecy";
  form.competitionClass = "Open";
  form.setLongName(true);
  EXPECT_FALSE(form.shortName());
  form.securityRecord = false;
  form.addEnl = true;
  IgcFileFormAnswer answer = form.accept();
  ASSERT_FALSE(answer.message);
  const IgcFileChoice& c = answer.choice;
  EXPECT_EQ(c.pilot, "Jane Doe");
  EXPECT_EQ(c.flightNumber, 7);
  EXPECT_EQ(c.frSerial, "a1b");  // lower case kept as typed
  EXPECT_EQ(c.gliderType, "Gin Boomerang");
  EXPECT_EQ(c.saveMask, kIgcMaskLongName);
  EXPECT_TRUE(c.addEnl);
  EXPECT_EQ(c.proposedFileName(igctest::Calendar(2009, 7, 4)), "2009-07-04-XLV-a1b-07.igc");

  form.setShortName(true);
  EXPECT_FALSE(form.longName());
  form.securityRecord = true;
  form.frSerial = "A1B";
  form.flightNumber = "12";
  answer = form.accept();
  ASSERT_FALSE(answer.message);
  EXPECT_EQ(answer.choice.saveMask, kIgcMaskShortName | kIgcMaskSecurityRecord);
  EXPECT_EQ(answer.choice.proposedFileName(igctest::Calendar(2009, 7, 4)), "974XA1BC.igc");
  form.setShortName(false);
  EXPECT_EQ(form.accept().choice.proposedFileName(igctest::Calendar(2009, 7, 4)), "");

  // The encoder gets the dialog's texts, no competition ID, and the log's source.
  const std::vector<core::TrackPoint> points =
      igctest::InstrumentLikeLog(3, igctest::Utc(2009, 7, 4, 10), 45.8, 6.2);
  core::TrackLogSource source;
  source.logClass = 8;
  source.productText = "Flytec 6030";
  source.downloadTime = igctest::Calendar(2009, 7, 4, 18);
  const IgcFileInputs in = answer.choice.encoderInputs(points, source);
  EXPECT_EQ(in.points.size(), 3u);
  EXPECT_EQ(in.logClass, 8);
  EXPECT_EQ(in.pilot, "Jane Doe");
  EXPECT_EQ(in.competitionId, "");
  EXPECT_EQ(in.site, "Annecy");
  EXPECT_EQ(in.instrument, "Flytec 6030");
  EXPECT_EQ(in.frSerial, "A1B");
  EXPECT_EQ(in.downloadTime, source.downloadTime);
  EXPECT_TRUE(in.wantG);
  EXPECT_TRUE(in.wantEnl);

  IgcDialogSettings stored;
  answer.choice.storeInto(stored);
  EXPECT_EQ(stored.pilotName, "Jane Doe");
  EXPECT_EQ(stored.flightNo, "12");
  EXPECT_EQ(stored.contestId, "A1B");
  EXPECT_EQ(stored.gliderId, "");
  EXPECT_EQ(stored.saveMask, 5);
  EXPECT_EQ(stored.addEnl, 1);
  // The next opening proposes what was typed.
  EXPECT_EQ(IgcFileForm(stored).pilot, "Jane Doe");
  EXPECT_FALSE(IgcFileForm(stored).accept().message);
}

TEST(IgcForms, RawSaveForm) {
  IgcDialogSettings settings;
  settings.flightNo = "123456789";
  settings.saveMask = kIgcMaskSecurityRecord | kIgcMaskLongName;
  RawIgcSaveForm form(settings);
  EXPECT_EQ(form.flightNumber, "1234567");  // read as at most 7 characters
  EXPECT_TRUE(form.longName());
  ASSERT_TRUE(form.accept().message);
  EXPECT_EQ(form.accept().message->text, "Flight number out of range");
  EXPECT_EQ(form.accept().message->caption, "IGC file parameter check");
  form.flightNumber = "";
  EXPECT_EQ(form.accept().message->text, "Missing flight number");
  form.flightNumber = "two";
  EXPECT_EQ(form.accept().message->text, "Bad flight number input");

  form.flightNumber = "3";
  RawIgcFormAnswer answer = form.accept();
  ASSERT_FALSE(answer.message);
  EXPECT_EQ(answer.choice.saveMask, kIgcMaskSecurityRecord | kIgcMaskLongName);
  core::RawIgcBuffer raw;
  raw.startTime = igctest::Utc(2008, 9, 5, 10, 56);
  core::TrackLogSource source;
  source.igcManufacturer = "BRA";
  source.frSerial = "565";
  EXPECT_EQ(answer.choice.proposedFileName(raw, source), "2008-09-05-BRA-565-03.igc");

  form.setShortName(true);
  EXPECT_FALSE(form.longName());
  answer = form.accept();
  EXPECT_EQ(answer.choice.saveMask, kIgcMaskSecurityRecord | kIgcMaskShortName);  // G bit kept
  EXPECT_EQ(answer.choice.proposedFileName(raw, source), "895X5653.igc");
  answer.choice.storeInto(settings);
  EXPECT_EQ(settings.flightNo, "3");
  EXPECT_EQ(settings.saveMask, 5);
  EXPECT_EQ(settings.pilotName, "None");
}
