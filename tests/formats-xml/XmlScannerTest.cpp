#include "formats/xml/XmlScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace logvane::formats::xml {
namespace {

struct ScannedTag {
  int result;
  std::string name;
  std::string attributes;  // "-" for none
  std::string textBefore;  // "-" for none
};

std::vector<ScannedTag> ScanAll(std::string text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  char* cursor = buffer.data();
  std::vector<ScannedTag> tags;
  for (;;) {
    XmlTag tag;
    const int result = ScanXmlTag(cursor, tag);
    tags.push_back({result, tag.name ? tag.name : "-", tag.attributes ? tag.attributes : "-",
                    tag.textBefore ? tag.textBefore : "-"});
    if (result < 0) return tags;
  }
}

TEST(ScanXmlTag, ReportsNamesAttributesTextsAndResults) {
  const struct {
    std::string text;
    std::vector<ScannedTag> tags;
  } cases[] = {
      {"<a/>", {{kXmlEmptyTag, "a", "-", "-"}, {kXmlEnd, "-", "-", "-"}}},
      {"<a x='1'/>", {{kXmlEmptyTag, "a", "x='1'", "-"}, {kXmlEnd, "-", "-", "-"}}},
      {"<a>\r\n  text \r\n</a> tail",
       {{kXmlTag, "a", "-", "-"}, {kXmlTag, "/a", "-", "text \r\n"}, {kXmlEnd, "-", "-", "tail"}}},
      {"<!-- a -- b --><b>", {{kXmlTag, "!-- a -- b --", "-", "-"}, {kXmlTag, "b", "-", "-"},
                              {kXmlEnd, "-", "-", "-"}}},
      {"<![CDATA[x<y>]]>", {{kXmlTag, "![CDATA[x<y>]]", "-", "-"}, {kXmlEnd, "-", "-", "-"}}},
      {"<?xml version=\"1.0\"?>", {{kXmlTag, "?xml", "version=\"1.0\"?", "-"},
                                   {kXmlEnd, "-", "-", "-"}}},
      {"", {{kXmlEnd, "-", "-", "-"}}},
      {"<a", {{kXmlInsideTag, "a", "-", "-"}}},
      {"<a b='c'", {{kXmlInsideTag, "a", "b='c'", "-"}}},
      {"<!-- open", {{kXmlInsideTag, "!-- open", "-", "-"}}},
      {"<![CDATA[x]>", {{kXmlInsideTag, "![CDATA[x]>", "-", "-"}}},
  };
  for (const auto& c : cases) {
    const auto tags = ScanAll(c.text);
    ASSERT_EQ(tags.size(), c.tags.size()) << c.text;
    for (std::size_t i = 0; i < tags.size(); ++i) {
      EXPECT_EQ(tags[i].result, c.tags[i].result) << c.text << " #" << i;
      EXPECT_EQ(tags[i].name, c.tags[i].name) << c.text << " #" << i;
      EXPECT_EQ(tags[i].attributes, c.tags[i].attributes) << c.text << " #" << i;
      EXPECT_EQ(tags[i].textBefore, c.tags[i].textBefore) << c.text << " #" << i;
    }
  }
}

TEST(NormalizeXmlText, MakesOneBlankOfEveryRun) {
  char text[] = "  a \r\n  b  ";
  EXPECT_EQ(NormalizeXmlText(text), 3);
  EXPECT_STREQ(text, "a b");
  char tabs[] = "\t\tx\ty\t";
  EXPECT_EQ(NormalizeXmlText(tabs), 3);
  EXPECT_STREQ(tabs, "x y");
  EXPECT_EQ(NormalizeXmlText(nullptr), 0);
}

TEST(GetXmlAttr, FindsValuesOnlyByTheirWholeName) {
  std::string value;
  EXPECT_EQ(GetXmlAttrText("type='track'", "type", value, 30), 0);
  EXPECT_EQ(value, "track");
  EXPECT_EQ(GetXmlAttrText("type='track'", "typ", value, 30), -1);
  EXPECT_EQ(GetXmlAttrText("a=\"1\" type=\"\"", "type", value, 30), 0);
  EXPECT_EQ(value, "");
  EXPECT_EQ(GetXmlAttrText("type=\"abcdef\"", "type", value, 3), 0);
  EXPECT_EQ(value, "abc");
  EXPECT_EQ(GetXmlAttrText("type=\"open", "type", value, 30), -1);
  EXPECT_EQ(GetXmlAttrText("type = \"x\"", "type", value, 30), -1);
  // A name inside another attribute's value is not an attribute.
  EXPECT_EQ(GetXmlAttrText("instrument=\"X hash='1'\" hash=\"2\"", "hash", value, 40), 0);
  EXPECT_EQ(value, "2");
  EXPECT_EQ(GetXmlAttrText("instrument=\"X hash='1'\"", "hash", value, 40), -1);
}

TEST(GetXmlAttr, ReadsNumbersAndTellsMissingFromMalformed) {
  const struct {
    const char* attributes;
    int intResult;
    std::int32_t intValue;
    int floatResult;
    double floatValue;
  } cases[] = {
      {"v=\"42\"", 0, 42, 0, 42.0},
      {"v='-17'", 0, -17, 0, -17.0},
      {"v=\"+3\"", 0, 3, 0, 3.0},
      {"v=\"\"", -1, 0, -1, 0.0},
      {"v=\"-\"", -1, 0, -1, 0.0},
      {"v=\"1.5\"", -2, 0, 0, 1.5},
      {"v=\"1,25\"", -2, 0, 0, 1.25},
      {"v=\".5\"", -2, 0, -1, 0.0},
      {"v=\"12a\"", -2, 0, -2, 0.0},
      {"v=\"2147483639\"", 0, 2147483639, 0, 2147483639.0},
      {"v=\"2147483640\"", -2, 0, 0, 2147483640.0},
      {"w=\"1\"", -1, 0, -1, 0.0},
  };
  for (const auto& c : cases) {
    std::int32_t i = 0;
    double f = 0.0;
    EXPECT_EQ(GetXmlAttrInt(c.attributes, "v", i), c.intResult) << c.attributes;
    if (c.intResult == 0) {
      EXPECT_EQ(i, c.intValue) << c.attributes;
    }
    EXPECT_EQ(GetXmlAttrFloat(c.attributes, "v", f), c.floatResult) << c.attributes;
    if (c.floatResult == 0) {
      EXPECT_DOUBLE_EQ(f, c.floatValue) << c.attributes;
    }
  }
}

core::GpsTime Gps(int y, int mo, int d, int h, int mi, int s) {
  core::CalendarTime c;
  c.year = static_cast<std::uint16_t>(y);
  c.month = static_cast<std::uint16_t>(mo);
  c.day = static_cast<std::uint16_t>(d);
  c.hour = static_cast<std::uint16_t>(h);
  c.minute = static_cast<std::uint16_t>(mi);
  c.second = static_cast<std::uint16_t>(s);
  return core::CalendarToGpsTime(c);
}

TEST(ParseXmlDateTime, GivesUtcWhenAZoneIsGiven) {
  const struct {
    const char* text;
    core::GpsTime time;
    bool hasZone;
  } cases[] = {
      {"2009-7-4T9:5:0Z", Gps(2009, 7, 4, 9, 5, 0), true},
      {"2009-07-04T10:00:00+02:00", Gps(2009, 7, 4, 8, 0, 0), true},
      {"2009-07-04T10:00:00-01:30", Gps(2009, 7, 4, 11, 30, 0), true},
      {"2009-07-04T10:00:00+01", Gps(2009, 7, 4, 9, 0, 0), true},
      {"2009-07-04T10:00:00+00:00:30", Gps(2009, 7, 4, 9, 59, 30), true},
      {"2009-07-04T10:00:00", Gps(2009, 7, 4, 10, 0, 0), false},
      {"2009-07-04T10:00:00.5Z", kBadXmlDateTime, false},
      {"2009-07-04 10:00:00Z", kBadXmlDateTime, false},
      {"2009-07-04T10:00Z", kBadXmlDateTime, false},
      {"2009-07-04T10:00:00+2", kBadXmlDateTime, false},
      {"2009-07-04T10:00:00ZZ", kBadXmlDateTime, false},
      {"2009-13-04T10:00:00Z", kBadXmlDateTime, false},
      {"2009-02-29T10:00:00Z", kBadXmlDateTime, false},
      {"2009-00-04T10:00:00Z", kBadXmlDateTime, false},
      {"1970-01-01T00:00:00Z", kBadXmlDateTime, false},
      {"", kBadXmlDateTime, false},
  };
  for (const auto& c : cases) {
    bool hasZone = !c.hasZone;
    EXPECT_EQ(ParseXmlDateTime(c.text, hasZone), c.time) << c.text;
    EXPECT_EQ(hasZone, c.hasZone) << c.text;
  }
}

TEST(Utf8ToLatin1, DecodesTwoByteSequencesInPlace) {
  char text[] = "caf\xC3\xA9 \xC3\x9F!";
  Utf8ToLatin1(text, text);
  EXPECT_STREQ(text, "caf\xE9 \xDF!");
  char cut[] = "a\xC3";
  Utf8ToLatin1(cut, cut);
  EXPECT_STREQ(cut, "a\xC3");
}

TEST(XmlNameForMessage, CutsLongNames) {
  EXPECT_EQ(XmlNameForMessage("abcdefghijklmnopqrst"), "abcdefghijklmnopqrst");
  EXPECT_EQ(XmlNameForMessage("abcdefghijklmnopqrstu"), "abcdefghijklmnopqrst...");
}

}  // namespace
}  // namespace logvane::formats::xml
