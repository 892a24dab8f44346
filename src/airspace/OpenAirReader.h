#pragma once
// The OpenAir reader: airspaces from the text of an OpenAir file.
//
// Records: AN opens an airspace; AH and AL give its ceiling and floor
// texts; DP, V X= with DA, DB or DC, and V D= give its outline; TO and TC
// close it, DY drops it (after a notice). AC, AT, SB, SP and the records
// of the extended format (AY, AF, AG, AI, AX, AR, AA) are passed over; an
// AC that comes after the current airspace's first segment closes it, as
// the next airspace's block begins there. Outside an airspace every line
// but AN is passed over. The first error ends the reading and nothing is
// kept.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "airspace/Ctr.h"
#include "formats/files/WholeFile.h"
#include "ui/Ui.h"

namespace logvane::airspace {

// The notice of a dropped airspace: shows the text with the check box
// "&Skip further notifications" and gives the box's state when OK ends it.
using CtrNotice = std::function<bool(const std::string& text)>;

struct OpenAirParse {
  // The number of AN records that opened an airspace (dropped ones
  // included), or -1.
  std::int32_t count = 0;
  std::string error;  // the message, with its line number where it has one
  std::int32_t line = 0;  // the line the error was found on
};

// Reads the text (it ends at its size or at a zero byte) into list, which
// is replaced; on an error list is left empty.
OpenAirParse ParseOpenAirText(std::string_view text, const CtrNotice& notice, CtrList& list);

// The same, showing an error with the caption "Parsing CTR buffer" (stop
// icon). The count, or -1.
std::int32_t ReadOpenAirText(ui::MessageBoxes& ui, const CtrNotice& notice, std::string_view text,
                             CtrList& list);

// "CTR at line %d:  DY record (not implemented)"
std::string DroppedCtrNoticeText(std::int32_t sourceLine);

inline constexpr const char* kParsingCaption = "Parsing CTR buffer";

// What reading an OpenAir file reports at each step.
inline constexpr formats::FileReadTexts kCtrFileTexts{"Error opening file", "Error opening CTR file",
                                                      "Reading CTR file", "File buffer memory allocation",
                                                      "CTR file read error"};

inline constexpr const char* kCtrNoticeTitle = "CTR error notification";

}  // namespace logvane::airspace
