#include "cmdline/BatchJob.h"

namespace logvane::cmdline {

const GpsCodeInfo* FindGpsCode(std::int32_t code) {
  for (const GpsCodeInfo& info : kGpsCodes) {
    if (info.code == code) return &info;
  }
  return nullptr;
}

std::optional<core::ProtocolType> TrackLogProtocol(const BatchJob& job) {
  if (job.gpsCode == kGpsGarmin && job.usb) return core::ProtocolType::GarminUsb;
  const GpsCodeInfo* info = FindGpsCode(job.gpsCode);
  if (info == nullptr) return std::nullopt;
  return info->trackLogProtocol;
}

std::string JobDescription(const BatchJob& job) {
  std::string_view keyword;
  switch (job.jobType) {
    case kJobKmlLog: keyword = "KML_LOG"; break;
    case kJobOziLog: keyword = "OZI_LOG"; break;
    case kJobIgcLog: keyword = "IGC_LOG"; break;
    case kJobMpsLog: keyword = "MPS_LOG"; break;
    case kJobGpxLog: keyword = "GPX_LOG"; break;
    case kJobReadOziWaypoints: keyword = "RD_WPT"; break;
    case kJobWriteWaypoints: keyword = "WR_WPT"; break;
    case kJobWriteWaypoints2: keyword = "WR_WPT2"; break;
    case kJobIgcToKml: keyword = "IGC2KML"; break;
    case kJobDatToKml: keyword = "DAT2KML"; break;
    case kJobOpenFile: keyword = "LOGFILE"; break;
    case kJobWriteCtr: keyword = "WR_CTR"; break;
    case kJobReadGeoWaypoints: keyword = "RD_GEO_WPT"; break;
    case kJobCompetition:
      return job.competitionFormat == 1 ? "COMP_LOG=IGC" : "COMP_LOG=KML";
    case kJobUserName:
      return "USERNAME=" + job.pilotName;
    default:
      return "no job";
  }
  std::string text(keyword);
  text += '=';
  text += job.filePath;
  return text;
}

}  // namespace logvane::cmdline
