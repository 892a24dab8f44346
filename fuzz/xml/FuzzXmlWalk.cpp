// Feeds arbitrary bytes to the XML walk with both prologs, and every
// attribute string, element text and closing text it hands out to the
// attribute readers, the normaliser, the date-time parser and the UTF-8
// decoder. The walk must end (End or Error) within one event per tag,
// never go deeper than its limit, and every error must carry a message.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/xml/XmlWalker.h"

using namespace logvane::formats::xml;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void Walk(const std::uint8_t* data, std::size_t size, const XmlProlog& prolog) {
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  XmlWalker walker(text.data(), prolog);
  std::size_t events = 0;
  for (;;) {
    const XmlEvent event = walker.next();
    Check(++events <= 2 * size + 2);
    Check(walker.depth() >= 0 && walker.depth() <= kXmlMaxDepth);
    if (event == XmlEvent::End) return;
    if (event == XmlEvent::Error) {
      Check(!walker.error().empty());
      Check(walker.next() == XmlEvent::Error);
      return;
    }
    Check(walker.tagBegin() < walker.tagEnd() && walker.tagEnd() <= size);
    if (event == XmlEvent::Open && walker.attributes() != nullptr) {
      char* attributes = walker.attributes();
      NormalizeXmlText(attributes);
      std::string value;
      std::int32_t number = 0;
      double real = 0.0;
      (void)GetXmlAttrText(attributes, "lat", value, 79);
      (void)GetXmlAttrInt(attributes, "lon", number);
      (void)GetXmlAttrFloat(attributes, "lat", real);
    }
    if (event == XmlEvent::Close && walker.text() != nullptr) {
      char* body = walker.text();
      bool hasZone = false;
      const auto time = ParseXmlDateTime(body, hasZone);
      Check(time != kBadXmlDateTime || !hasZone);
      NormalizeXmlText(body);
      Utf8ToLatin1(body, body);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Walk(data, size, GpxProlog());
  Walk(data, size, KmlProlog());
  return 0;
}
