#include "formats/xml/XmlWalker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace logvane::formats::xml {
namespace {

// Walks text to its end; the events as "+name@depth", "-name@depth[text]",
// then "end" or the error message.
std::vector<std::string> Walk(std::string text, const XmlProlog& prolog) {
  text.push_back('\0');
  XmlWalker walker(text.data(), prolog);
  std::vector<std::string> events;
  for (;;) {
    const XmlEvent event = walker.next();
    if (event == XmlEvent::End) {
      events.push_back("end");
      return events;
    }
    if (event == XmlEvent::Error) {
      events.push_back(walker.error());
      return events;
    }
    std::string line = (event == XmlEvent::Open ? "+" : "-") + std::string(walker.name()) + "@" +
                       std::to_string(walker.depth());
    if (event == XmlEvent::Close && walker.text() != nullptr) {
      line += "[" + std::string(walker.text()) + "]";
    }
    events.push_back(line);
  }
}

std::string LastOf(const std::string& text, const XmlProlog& prolog) { return Walk(text, prolog).back(); }

TEST(XmlWalker, WalksElementsAndSkipsCommentsAndCdata) {
  EXPECT_EQ(Walk("\xEF\xBB\xBF<?xml version='1.0'?>\r\n<a><!-- c --><b x='1'/><c>t</c>"
                 "<d><![CDATA[<no>]]></d></a>\r\n",
                 GpxProlog()),
            (std::vector<std::string>{"+a@1", "+b@2", "-b@1", "+c@2", "-c@1[t]", "+d@2", "-d@1",
                                      "-a@0", "end"}));
  EXPECT_EQ(Walk("<!-- first --><a/>", KmlProlog()),
            (std::vector<std::string>{"+a@1", "-a@0", "end"}));
}

TEST(XmlWalker, SkipsProcessingInstructions) {
  EXPECT_EQ(Walk("<?xml version='1.0'?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"d.xsl\"?>\r\n"
                 "<a><?pi data?><b/></a><?after?>",
                 GpxProlog()),
            (std::vector<std::string>{"+a@1", "+b@2", "-b@1", "-a@0", "end"}));
  EXPECT_EQ(Walk("<?xml-stylesheet href='d.xsl'?><Document/>", KmlProlog()),
            (std::vector<std::string>{"+Document@1", "-Document@0", "end"}));
  // Hostile: the instruction neither stands in for the declaration, nor
  // hides an unclosed element, nor ends the walk when it is left open;
  // a million of them are passed over without a stack.
  EXPECT_EQ(LastOf("<?xml-stylesheet href='d.xsl'?><gpx/>", GpxProlog()), "Missing opening tag '<?xml>'");
  EXPECT_EQ(LastOf("<?xml version='1.0'?><a><?pi?>", GpxProlog()), "Nesting level not zero at end-of-file");
  EXPECT_EQ(LastOf("<?xml version='1.0'?><a/><?pi", GpxProlog()), "End-of-file encountered within a tag");
  std::string many = "<?xml version='1.0'?><a>";
  for (int i = 0; i < 1000000; ++i) many += "<?p?>";
  EXPECT_EQ(LastOf(many + "</a>", GpxProlog()), "end");
}

TEST(XmlWalker, FailsEachStructuralCheckWithItsMessage) {
  const std::string deep = [] {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "<e" + std::to_string(i) + ">";
    return text;
  }();
  const struct {
    std::string text;
    XmlProlog prolog;
    std::string message;
  } cases[] = {
      {"", KmlProlog(), "No tags found"},
      {"just text", GpxProlog(), "No tags found"},
      {"<gpx/>", GpxProlog(), "Missing opening tag '<?xml>'"},
      {"junk<?xml version='1.0'?><gpx/>", GpxProlog(), "Unknown BOM before opening tag '<?xml>'"},
      {"junk<Document/>", KmlProlog(), "Unknown BOM before opening tag"},
      {"<?xml version='1.0'?><a>", GpxProlog(), "Nesting level not zero at end-of-file"},
      {"<?xml version='1.0'?><a></a>x", GpxProlog(), "Data found after last tag"},
      {"<?xml version='1.0'?><a>x<b/></a>", GpxProlog(), "Data found before tag <b>"},
      {"<?xml version='1.0'?><a></a></a>", GpxProlog(), "Terminating tag </a> encountered at root level"},
      {"<?xml version='1.0'?><a><b></a>", GpxProlog(), "Tag <b> is terminated by </a>"},
      {"<?xml version='1.0'?><a><b", GpxProlog(), "End-of-file encountered within a tag"},
      {"<?xml version='1.0'?><a><!-- b", GpxProlog(), "End-of-file encountered within a tag"},
      {"<?xml", GpxProlog(), "End-of-file encountered within a tag"},
      {"<?xml version='1.0'?><abcdefghijklmnopqrstuvwxyz></b>", GpxProlog(),
       "Tag <abcdefghijklmnopqrst...> is terminated by </b>"},
      {deep, KmlProlog(), "Nesting limit exceeded at tag <e19>"},
  };
  for (const auto& c : cases) EXPECT_EQ(LastOf(c.text, c.prolog), c.message) << c.text;
}

TEST(XmlWalker, AllowsNineteenLevels) {
  std::string text;
  for (int i = 0; i < 19; ++i) text += "<e>";
  for (int i = 0; i < 19; ++i) text += "</e>";
  EXPECT_EQ(LastOf(text, KmlProlog()), "end");
}

TEST(XmlWalker, GivesTagOffsets) {
  std::string text = "<?xml version='1.0'?>\n<a>\n  <b></b>\n</a>\n";
  text.push_back('\0');
  XmlWalker walker(text.data(), GpxProlog());
  ASSERT_EQ(walker.next(), XmlEvent::Open);
  ASSERT_EQ(walker.next(), XmlEvent::Open);
  EXPECT_EQ(walker.tagBegin(), 28u);
  EXPECT_EQ(walker.tagEnd(), 31u);
  ASSERT_EQ(walker.next(), XmlEvent::Close);
  EXPECT_EQ(walker.tagBegin(), 31u);
  EXPECT_EQ(walker.tagEnd(), 35u);
}

TEST(XmlWalker, EndsHostileTextsWithAMessage) {
  // A 100 MB single line without a tag end, one of text after a tag, and
  // a million nested openings: each ends in one pass with its message.
  std::string line(100u << 20, 'x');
  line[0] = '<';
  EXPECT_EQ(LastOf(line, KmlProlog()), "End-of-file encountered within a tag");
  line[0] = 'x';
  line.replace(0, 4, "<a/>");
  EXPECT_EQ(LastOf(line, KmlProlog()), "Data found after last tag");
  std::string nested;
  for (int i = 0; i < 1000000; ++i) nested += "<a>";
  EXPECT_EQ(LastOf(nested, KmlProlog()), "Nesting limit exceeded at tag <a>");
}

}  // namespace
}  // namespace logvane::formats::xml
