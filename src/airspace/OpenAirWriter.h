#pragma once
// The OpenAir writer: airspaces as OpenAir text, lines ended by CR LF and
// positions as degrees, minutes, seconds and tenths ("47:30:00.0 N").

#include <cstddef>
#include <cstdint>
#include <string>

#include "airspace/Ctr.h"
#include "ui/Ui.h"

namespace logvane::airspace {

enum class OpenAirMode {
  SelectedCtrs,  // every selected airspace from the first one on, as a file
  EditTemplate,  // the first airspace alone, with the edit dialog's comments
};

// Appends the text to out (CR LF line ends): in file mode the airspaces of
// list whose selected flag is set, from index first on; as a template the
// airspace at first.
void AppendOpenAirText(const CtrList& list, std::size_t first, OpenAirMode mode, std::string& out);

// The text in a buffer of its own: its length in bytes (0 when nothing was
// selected), or -1 after "File buffer memory allocation error" (caption
// "Make CTR file buffer").
std::int64_t WriteOpenAirText(ui::MessageBoxes& ui, const CtrList& list, std::size_t first, OpenAirMode mode,
                              std::string& out);

// The template of a new airspace in the edit dialog.
inline constexpr const char* kNewCtrTemplate =
    "*Airspace name\r\nAN Put airspace name here\r\n*Airspace floor (Remark)\r\nAL Put floor remark "
    "here\r\n*Airspace ceiling\r\nAH Put ceiling remark here\r\n*Use records V, DP, DA, DB or DC\r\n*Pos. "
    "formats: DD.dd... or DD:MM.mm... or DD:MM:SS.s\r\n";

}  // namespace logvane::airspace
