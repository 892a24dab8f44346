#pragma once
// The walk over the elements of an XML text with the structural checks
// every XML reader applies: the first tag (declaration and byte order
// mark), at most 19 open elements, text only right before a closing tag,
// each closing tag matching the innermost open element, nothing left open
// or after the last tag. Comments and CDATA sections are passed over.
// Every check fails with its fixed message; the reader shows it with its
// own caption. The walk keeps a fixed stack and allocates nothing, so no
// text can drive it into unbounded memory or recursion.

#include <array>
#include <cstdint>
#include <string>

#include "formats/xml/XmlScanner.h"

namespace logvane::formats::xml {

// How a reader wants the first tag treated.
struct XmlProlog {
  // true: the first tag must be "?xml" (else missingDeclaration).
  bool declarationRequired = false;
  const char* missingDeclaration = "Missing opening tag '<?xml>'";
  // Non-blank text before the first tag other than the UTF-8 byte order mark.
  const char* unknownBom = "Unknown BOM before opening tag";
};

// The prologs of the readers: GPX files must start with a declaration,
// KML files may.
XmlProlog GpxProlog();
XmlProlog KmlProlog();

enum class XmlEvent { Open, Close, End, Error };

inline constexpr int kXmlMaxDepth = 19;

class XmlWalker {
 public:
  // text must be writable and end in a zero byte; it is scanned in place.
  XmlWalker(char* text, const XmlProlog& prolog);

  // The next element event. Open and Close come for every element (a tag
  // ending in "/>" gives both); End once the text ended cleanly; Error
  // with error() set, after which the walk stays at Error.
  XmlEvent next();

  // The element of the last Open or Close (a closing tag's name without
  // its "/").
  const char* name() const { return name_; }
  // The attribute string of the last Open (null when the tag had none).
  char* attributes() const { return attributes_; }
  // The text before the last Close (null when there was none but blanks).
  char* text() const { return text_; }
  // Open elements after the event: 1 after opening the root, 0 after
  // closing it.
  int depth() const { return depth_; }
  // Byte offsets in the text of the last tag's "<" and just behind its ">".
  std::size_t tagBegin() const { return static_cast<std::size_t>(tagBegin_ - text0_); }
  std::size_t tagEnd() const { return static_cast<std::size_t>(cursor_ - text0_); }
  const std::string& error() const { return error_; }

 private:
  XmlEvent fail(std::string message);
  XmlEvent handle(int result, const XmlTag& tag);

  char* text0_;
  char* cursor_;
  XmlProlog prolog_;
  bool started_ = false;
  bool pendingClose_ = false;
  bool finished_ = false;
  std::array<const char*, kXmlMaxDepth> stack_{};
  int depth_ = 0;
  const char* name_ = nullptr;
  char* attributes_ = nullptr;
  char* text_ = nullptr;
  char* tagBegin_ = nullptr;
  std::string error_;
};

}  // namespace logvane::formats::xml
