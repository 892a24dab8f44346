#include <gtest/gtest.h>

#include "protocols/flytec/Sentences.h"

using namespace logvane::protocols::flytec;

TEST(FlytecSentences, RequestsAreTheFixedBytes) {
  EXPECT_EQ(ProductDataRequest(), "\x11$PBRSNP,*21\r\n");
  EXPECT_EQ(TrackListRequest(), "\x11$PBRTL,*74\r\n");
  EXPECT_EQ(LatestTrackRequest(), "\x11$PBRIGC,*21\r\n");
}

TEST(FlytecSentences, ListedTrackRequestHasTwoDigitsAndUpperCaseChecksum) {
  struct Case {
    int number;
    const char* bytes;
  };
  // Checksums computed independently: XOR of "PBRTR,NN".
  for (const Case& c : {Case{0, "\x11$PBRTR,00*6A\r\n"}, Case{7, "\x11$PBRTR,07*6D\r\n"},
                        Case{42, "\x11$PBRTR,42*6C\r\n"}, Case{99, "\x11$PBRTR,99*6A\r\n"}}) {
    EXPECT_EQ(ListedTrackRequest(c.number), c.bytes) << c.number;
  }
}

TEST(FlytecSentences, ChecksumAndHexDigits) {
  EXPECT_EQ(NmeaChecksum(""), 0);
  EXPECT_EQ(NmeaChecksum("PBRSNP,"), 0x21);
  EXPECT_EQ(FrameSentence("GPGGA,1"), "$GPGGA,1*4B\r\n");
  EXPECT_EQ(HexDigitValue('a'), 10);
  EXPECT_EQ(HexDigitValue('F'), 15);
  EXPECT_EQ(HexDigitValue('7'), 7);
  EXPECT_FALSE(HexDigitValue('g'));
  EXPECT_FALSE(HexDigitValue('*'));
}
