/*
 * Checks the reading of the product reply and what is decided from it. The parser takes one byte
 * at a time, looks for the start of the reply in whatever arrives, and answers "more", 0 for a
 * complete reply or a negative error number. The fields then lead to a product text, from which
 * the display name is found, while model and version decide between the latest track and the track
 * list. Most tests are tables whose rows pin down limits and the order in which rules apply.
 */
#include <gtest/gtest.h>

#include <string>

#include "protocols/flytec/ProductData.h"
#include "protocols/flytec/Sentences.h"

using namespace logvane::protocols::flytec;

namespace {

// Feeds every byte; returns the first result other than "more", or kMore.
int FeedAll(ProductReplyParser& parser, const std::string& bytes) {
  for (char c : bytes) {
    // Without the cast a byte such as 0xff would be negative where char is signed. Bytes after the
    // first final result are not fed.
    const int r = parser.feed(static_cast<unsigned char>(c));
    if (r != ProductReplyParser::kMore) return r;
  }
  return ProductReplyParser::kMore;
}

std::string Reply(const std::string& fields) { return FrameSentence("PBRSNP," + fields); }

}  // namespace

TEST(FlytecProductReply, ParsesFieldsAndBuildsProductText) {
  ProductReplyParser parser;
  // The model is turned into capitals, and runs of blanks in the pilot's name shrink to one, with
  // none left at the ends.
  ASSERT_EQ(FeedAll(parser, Reply("Compeo+,  Jane   Doe  ,12345,1.20")), 0);
  const ProductData& d = parser.data();
  EXPECT_EQ(d.modelName, "COMPEO+");
  EXPECT_EQ(d.pilotName, "Jane Doe");
  EXPECT_EQ(d.serialNumber, "12345");
  EXPECT_EQ(d.softwareVersion, "1.20");
  EXPECT_EQ(d.productText, "COMPEO+, SN12345, SW1.20");
}

TEST(FlytecProductReply, LowerCaseChecksumDigitsAreAccepted) {
  std::string reply = Reply("GALILEO,PILOT,1,2.40");
  // Makes sure that the checksum does contain a letter; otherwise the change to lower case would
  // test nothing. The third character from the end is its second digit.
  ASSERT_EQ(reply.substr(reply.size() - 5), "*2F\r\n");
  reply[reply.size() - 3] = 'f';
  ProductReplyParser parser;
  EXPECT_EQ(FeedAll(parser, reply), 0);
}

TEST(FlytecProductReply, NoiseAndEchoedRequestBeforeTheReply) {
  ProductReplyParser parser;
  // The noise holds a header broken off by a new "$" and a foreign sentence. The echo is harder:
  // it begins just like the reply but has "*" where the model should be, and it must be skipped
  // without an error.
  const std::string bytes = std::string("\x7f\xff junk $PB$GPRMC,xx\r\n") +
                            ProductDataRequest().substr(1) +  // the echo, without XON
                            Reply("COMPETINO,A B,77,1.13");
  ASSERT_EQ(FeedAll(parser, bytes), 0);
  EXPECT_EQ(parser.data().modelName, "COMPETINO");
  EXPECT_EQ(parser.data().productText, "COMPETINO, SN77, SW1.13");
}

TEST(FlytecProductReply, ANewDollarRestartsAnInterruptedReply) {
  ProductReplyParser parser;
  // The first part must still be waiting for more. The new "$" then drops the half-read name along
  // with the model.
  ASSERT_EQ(FeedAll(parser, "$PBRSNP,COMPEO,Fir"), ProductReplyParser::kMore);
  ASSERT_EQ(FeedAll(parser, Reply("5020,Second,9,1.0")), 0);
  EXPECT_EQ(parser.data().modelName, "5020");
  EXPECT_EQ(parser.data().pilotName, "Second");
}

TEST(FlytecProductReply, ErrorTable) {
  struct Case {
    std::string bytes;
    int error;
  };
  const std::string longName(41, 'x');
  // Field errors come as soon as the offending byte is fed, without waiting for the end of the
  // sentence. The limits are 16 characters for the model, 40 for the pilot, 7 for the serial
  // number and 6 for the version. -10 to -13 concern the checksum: first digit, second digit, line
  // end and value.
  const Case cases[] = {
      {"$PBRSNP,COMP\r", -1},
      {"$PBRSNP, COMPEO,", -2},
      {"$PBRSNP,ABCDEFGHIJKLMNOPQ", -2},
      {"$PBRSNP,COMPEO,Pilot\n", -3},
      {"$PBRSNP,COMPEO," + longName, -4},
      {"$PBRSNP,COMPEO,    ,", -4},
      {"$PBRSNP,COMPEO,P,123\r", -5},
      {"$PBRSNP,COMPEO,P, 1", -7},
      {"$PBRSNP,COMPEO,P,12345678", -7},
      {"$PBRSNP,COMPEO,P,1,2.0\r", -8},
      {"$PBRSNP,COMPEO,P,1, 2", -9},
      {"$PBRSNP,COMPEO,P,1,1234567", -9},
      {"$PBRSNP,COMPEO,P,1,2*\r", -10},
      {"$PBRSNP,COMPEO,P,1,2*4G", -11},
      {"$PBRSNP,COMPEO,P,1,2*44\n", -12},
      {"$PBRSNP,COMPEO,P,1,2*00\r\n", -13},
  };
  for (const Case& c : cases) {
    ProductReplyParser parser;
    EXPECT_EQ(FeedAll(parser, c.bytes), c.error) << c.bytes;
  }
  // The longest fields that are still accepted.
  ProductReplyParser parser;
  EXPECT_EQ(FeedAll(parser, Reply("ABCDEFGHIJKLMNOP," + std::string(40, 'p') + ",1234567,123456")),
            0);
}

TEST(FlytecProductReply, ErrorTexts) {
  // The user name has a text of its own; the other two errors show their number without the sign.
  EXPECT_EQ(ProductReplyErrorText(-4), "E105 Bad/missing user name");
  EXPECT_EQ(ProductReplyErrorText(-13), "E105 Format error 13");
  EXPECT_EQ(ProductReplyErrorText(-1), "E105 Format error 1");
}

TEST(FlytecProductReply, NormalizeBlanks) {
  EXPECT_EQ(NormalizeBlanks("  a   b  c "), "a b c");
  EXPECT_EQ(NormalizeBlanks("    "), "");
  // Only the space counts as a blank, so a tab stays.
  EXPECT_EQ(NormalizeBlanks("a\tb"), "a\tb");
}

TEST(FlytecInstrumentName, FirstMatchingRuleWins) {
  struct Case {
    const char* productText;
    const char* name;
  };
  // The rules search the whole product text, serial number included, and their order decides, not
  // the position in the text: "6030, SN6020" gives 6020. Names with a plus must be tried before
  // those without, which they contain. Case does not matter.
  const Case cases[] = {
      {"5020, SN1, SW1.0", "5020"},        {"FLYTEC 5030, SN1", "5030"},
      {"6020, SN1", "6020"},               {"6030, SN6020", "6020"},
      {"COMPEO+, SN1, SW1.2", "Compeo+"},  {"COMPEO, SN1, SW2.2", "Compeo"},
      {"COMPETINO+, SN1", "Competino+"},   {"COMPETINO, SN1", "Competino"},
      {"GALILEO, SN1", "Galileo"},         {"IQ-ONE, SN1", "Unknown"},
      {"competino+, sn1", "Competino+"},   {"X, SN5030, SW6020", "5030"},
  };
  for (const Case& c : cases) EXPECT_EQ(InstrumentNameFor(c.productText), c.name) << c.productText;
}

TEST(FlytecInstrumentName, NameAndSerialIsCutToFifty) {
  EXPECT_EQ(NameAndSerial("Compeo+", "12345"), "Compeo+: 12345");
  EXPECT_EQ(NameAndSerial(std::string(60, 'n'), "1").size(), 50u);
}

TEST(FlytecModelRule, LatestTrackOrList) {
  struct Case {
    const char* model;
    const char* version;
    bool list;
  };
  // The rows fit a comparison of versions as text: "1.2" comes after "1.13", and "10.0" comes
  // before "2.2", so GALILEO 10.0 does not use the list. The model must match exactly, and a
  // trailing blank is enough to miss it. Unknown models fall back to the latest track.
  const Case cases[] = {
      {"COMPETINO", "1.13", false}, {"COMPETINO", "1.2", true},   {"COMPETINO", "1.14", true},
      {"COMPETINO", "1.09", false}, {"5020", "1.13", false},      {"5020", "1.20", true},
      {"COMPEO", "2.19", false},    {"COMPEO", "2.2", true},      {"5030", "2.19", false},
      {"5030", "3.00", true},       {"GALILEO", "2.20", true},    {"GALILEO", "10.0", false},
      {"COMPEO+", "0.1", true},     {"6030", "", true},           {"COMPETINO+", "1.00", true},
      {"6020", "1.00", true},       {"IQ-ONE", "9.99", false},    {"COMPEO ", "3.0", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UsesTrackList(c.model, c.version), c.list) << c.model << " " << c.version;
}
