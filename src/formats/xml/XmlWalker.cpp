#include "formats/xml/XmlWalker.h"

#include <cstring>

namespace logvane::formats::xml {

namespace {

// True when the text before the first tag is nothing but the UTF-8 byte
// order mark (blanks may follow it).
bool IsOnlyByteOrderMark(const char* text) {
  if (std::strncmp(text, "\xEF\xBB\xBF", 3) != 0) return false;
  for (const char* p = text + 3; *p != '\0'; ++p) {
    if (!IsXmlBlank(*p)) return false;
  }
  return true;
}

}  // namespace

XmlProlog GpxProlog() {
  XmlProlog prolog;
  prolog.declarationRequired = true;
  prolog.unknownBom = "Unknown BOM before opening tag '<?xml>'";
  return prolog;
}

XmlProlog KmlProlog() { return XmlProlog{}; }

XmlWalker::XmlWalker(char* text, const XmlProlog& prolog)
    : text0_(text), cursor_(text), prolog_(prolog), tagBegin_(text) {}

XmlEvent XmlWalker::fail(std::string message) {
  error_ = std::move(message);
  finished_ = true;
  return XmlEvent::Error;
}

XmlEvent XmlWalker::next() {
  if (finished_) return error_.empty() ? XmlEvent::End : XmlEvent::Error;
  if (pendingClose_) {
    pendingClose_ = false;
    text_ = nullptr;
    --depth_;
    return XmlEvent::Close;
  }
  for (;;) {
    XmlTag tag;
    const int result = ScanXmlTag(cursor_, tag);
    if (!started_) {
      started_ = true;
      if (result == kXmlEnd) return fail("No tags found");
      if (result == kXmlInsideTag) return fail("End-of-file encountered within a tag");
      const bool declaration = std::strcmp(tag.name, "?xml") == 0;
      if (prolog_.declarationRequired && !declaration) return fail(prolog_.missingDeclaration);
      if (tag.textBefore != nullptr && !IsOnlyByteOrderMark(tag.textBefore)) {
        return fail(prolog_.unknownBom);
      }
      if (declaration) continue;
      tag.textBefore = nullptr;  // the byte order mark
    }
    if (result == kXmlInsideTag) return fail("End-of-file encountered within a tag");
    if (result == kXmlEnd) {
      if (depth_ > 0) return fail("Nesting level not zero at end-of-file");
      if (tag.textBefore != nullptr) return fail("Data found after last tag");
      finished_ = true;
      return XmlEvent::End;
    }
    // A comment, a CDATA section or a processing instruction (such as
    // <?xml-stylesheet ...?>): none is an element.
    if (tag.name[0] == '!' || tag.name[0] == '?') continue;
    tagBegin_ = tag.name - 1;
    return handle(result, tag);
  }
}

XmlEvent XmlWalker::handle(int result, const XmlTag& tag) {
  if (tag.name[0] == '/') {
    if (depth_ == 0) {
      return fail("Terminating tag <" + XmlNameForMessage(tag.name) + "> encountered at root level");
    }
    const char* open = stack_[static_cast<std::size_t>(depth_ - 1)];
    if (std::strcmp(open, tag.name + 1) != 0) {
      return fail("Tag <" + XmlNameForMessage(open) + "> is terminated by <" +
                  XmlNameForMessage(tag.name) + ">");
    }
    --depth_;
    name_ = open;
    attributes_ = nullptr;
    text_ = tag.textBefore;
    return XmlEvent::Close;
  }
  if (depth_ >= kXmlMaxDepth) {
    return fail("Nesting limit exceeded at tag <" + XmlNameForMessage(tag.name) + ">");
  }
  if (tag.textBefore != nullptr) {
    return fail("Data found before tag <" + XmlNameForMessage(tag.name) + ">");
  }
  stack_[static_cast<std::size_t>(depth_)] = tag.name;
  ++depth_;
  name_ = tag.name;
  attributes_ = tag.attributes;
  text_ = nullptr;
  pendingClose_ = result == kXmlEmptyTag;
  return XmlEvent::Open;
}

}  // namespace logvane::formats::xml
