#pragma once
// Texts going into and coming out of XML files. The program holds its
// texts (names, comments, instrument names) as Latin-1 bytes; in files
// declared UTF-8 they are written as UTF-8 with the characters that could
// break or add to the document escaped, and read back the other way.

#include <string>
#include <string_view>

namespace logvane::formats::xml {

// Appends the Latin-1 text as UTF-8 with "&", "<", ">", double and single
// quotes written as entities: safe inside element text and in attribute
// values of either quote.
void AppendXmlEscaped(std::string& out, std::string_view latin1);
std::string XmlEscaped(std::string_view latin1);

// Turns element text read from a UTF-8 file back into Latin-1, in place:
// two-byte UTF-8 sequences (Utf8ToLatin1), then the five predefined
// entities and numeric character references ("&#233;", "&#xE9;"); a
// reference beyond U+00FF becomes "?", an unknown entity stays as it is.
// Nothing is expanded beyond that.
void XmlTextToLatin1(char* text);

}  // namespace logvane::formats::xml
