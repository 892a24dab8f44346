#include "core/TrackLog.h"

namespace logvane::core {

std::int32_t GpsAltitudeMetres(std::int32_t decimetres) {
  if (decimetres >= 0) return (decimetres + 5) / 10;
  return -((5 - decimetres) / 10);
}

void ClearTrackLog(TrackLog& log) {
  log.points.clear();
  log.points.shrink_to_fit();
  log.source.logClass = 0;
  log.source.hasPressureAltitude = false;
  log.saved = false;
  log.rawIgc = RawIgcBuffer{};
  log.rawTopNav = RawTopNavLog{};
}

SourceKindTraits SourceKindTraitsFor(std::int32_t sourceKind, std::int32_t downloadResult) {
  const std::int32_t igcClass = downloadResult > 0 ? 8 : 9;
  switch (sourceKind) {
    case 1: return {1, true, false, false, false};
    case 2: return {2, true, false, false, false};
    case 3: return {3, false, false, false, true};
    case 4: return {4, false, false, false, false};
    case 5: return {igcClass, true, true, true, false};
    case 6: return {5, false, false, false, false};
    case 7: return {6, false, false, false, false};
    case 8: return {10, true, true, false, false};
    case 9: return {igcClass, true, true, true, false};
    case 10: return {11, true, false, false, false};
    case 11: return {igcClass, true, false, true, false};
    default: return {0, false, false, false, false};
  }
}

void AssignCut(std::string& field, std::string_view text, std::size_t max) {
  field.assign(text.substr(0, max));
}

}  // namespace logvane::core
