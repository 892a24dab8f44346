#pragma once
// The KML track file: a Document of one or more Folders, each holding the
// flight statistics as text, a placemark per optimised distance and the
// track placemark, whose FsInfo metadata carries the time offsets and
// pressure altitudes of every position and, for a track that came from an
// instrument, the SHA-1 signature ("hash") the reader checks.
//
// Every text in the file is valid UTF-8 and escaped for XML: the
// description (Latin-1) is converted and its "<" and ">" become entities
// inside its CDATA section; the instrument name is converted and escaped.

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/FlightStatistics.h"
#include "formats/files/KmlTextBuffer.h"
#include "formats/kml/KmlSignature.h"

namespace logvane::formats::kml {

inline constexpr std::int32_t kKmlProgramVersion = 443;

inline constexpr std::string_view kKmlFileHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Document>\r\n<open>1</open>\r\n";
inline constexpr std::string_view kKmlFileFooter = "</Document>\r\n";

// What a folder needs beside the record.
struct KmlFolderContext {
  std::string_view productText;  // the track log's instrument text (Latin-1)
  std::uint32_t loopFlightGap = 0;  // metres, for the loop flights' headings
  KmlSignatureKey key = DefaultKmlSignatureKey();
};

// Appends one folder for the record (its points, statistics and
// distances) with the description (Latin-1, may be empty). May replace
// the record's times (see the .cpp) and clear its timesAreUtc. Returns 0,
// -1 when the buffer cannot grow, -2 when the description cannot be
// converted.
int WriteKmlTrackFolder(KmlTextBuffer& text, analysis::FlightStatistics& record, std::string_view description,
                        const KmlFolderContext& context);

// The instrument value as the folder writes it: at most 79 bytes of
// escaped UTF-8 from the normalised product text.
std::string KmlInstrumentValue(std::string_view productText);

}  // namespace logvane::formats::kml
