#include "formats/igc/IgcForms.h"

#include <cstdint>

namespace logvane::formats::igc {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsAlphaNumeric(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

ui::Message FormError(std::string text, const char* caption) {
  return ui::Message{std::move(text), caption, ui::Buttons::Ok, ui::Icon::Stop, 0};
}

}  // namespace

std::optional<ui::Message> CheckFlightNumber(const std::string& text, const char* caption, std::int32_t& number) {
  if (text.empty()) return FormError("Missing flight number", caption);
  const std::optional<std::int32_t> value = ParseFormInteger(text);
  if (!value) return FormError("Bad flight number input", caption);
  if (*value < 1 || *value > kMaxIgcFlightNumber) return FormError("Flight number out of range", caption);
  number = *value;
  return std::nullopt;
}

std::string ReadFormField(std::string_view text, std::size_t limit) {
  if (const std::size_t end = text.find_first_of("\r\n"); end != std::string_view::npos) {
    text = text.substr(0, end);
  }
  text = text.substr(0, limit);
  std::string field;
  field.reserve(text.size());
  for (char c : text) {
    if (c == ' ' && (field.empty() || field.back() == ' ')) continue;
    field += c;
  }
  if (!field.empty() && field.back() == ' ') field.pop_back();
  return field;
}

std::optional<std::int32_t> ParseFormInteger(std::string_view text) {
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  skipBlanks();
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
    skipBlanks();
  }
  std::int64_t value = 0;
  std::size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
    value = value * 10 + (text[i] - '0');
    if (value > INT32_MAX) return std::nullopt;
  }
  skipBlanks();
  if (digits == 0 || i != text.size()) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::string IgcFileChoice::proposedFileName(const core::CalendarTime& firstPointDate) const {
  return ProposedIgcFileName(saveMask, firstPointDate, "XLV", frSerial, flightNumber);
}

IgcFileInputs IgcFileChoice::encoderInputs(std::span<const core::TrackPoint> points,
                                           const core::TrackLogSource& source) const {
  IgcFileInputs in;
  in.points = points;
  in.logClass = source.logClass;
  in.pilot = pilot;
  in.gliderType = gliderType;
  in.gliderId = gliderId;
  in.competitionClass = competitionClass;
  in.site = site;
  in.instrument = source.productText;
  in.frSerial = frSerial;
  in.downloadTime = source.downloadTime;
  in.wantG = (saveMask & kIgcMaskSecurityRecord) != 0;
  in.wantEnl = addEnl;
  return in;
}

void IgcFileChoice::storeInto(IgcDialogSettings& settings) const {
  settings.pilotName = pilot;
  settings.flightNo = flightNumberText;
  settings.contestId = frSerial;
  settings.gliderType = gliderType;
  settings.gliderId = gliderId;
  settings.site = site;
  settings.competitionClass = competitionClass;
  settings.saveMask = saveMask;
  settings.addEnl = addEnl ? 1 : 0;
}

IgcFileForm::IgcFileForm(const IgcDialogSettings& settings)
    : pilot(settings.pilotName.substr(0, kPilotLimit)),
      flightNumber(settings.flightNo.substr(0, kFlightNumberLimit)),
      frSerial(settings.contestId.substr(0, kFrSerialLimit)),
      gliderType(settings.gliderType.substr(0, kTextLimit)),
      gliderId(settings.gliderId.substr(0, kTextLimit)),
      site(settings.site.substr(0, kTextLimit)),
      competitionClass(settings.competitionClass.substr(0, kTextLimit)),
      securityRecord((settings.saveMask & kIgcMaskSecurityRecord) != 0),
      addEnl(settings.addEnl != 0),
      longName_((settings.saveMask & kIgcMaskLongName) != 0),
      shortName_((settings.saveMask & kIgcMaskShortName) != 0) {}

void IgcFileForm::setLongName(bool checked) {
  longName_ = checked;
  if (checked) shortName_ = false;
}

void IgcFileForm::setShortName(bool checked) {
  shortName_ = checked;
  if (checked) longName_ = false;
}

IgcFileFormAnswer IgcFileForm::accept() const {
  IgcFileFormAnswer answer;
  IgcFileChoice& c = answer.choice;
  c.pilot = ReadFormField(pilot, kPilotLimit);
  if (c.pilot.empty()) {
    answer.message = FormError("Missing pilot name", kCaption);
    return answer;
  }
  c.flightNumberText = ReadFormField(flightNumber, kFlightNumberLimit);
  if ((answer.message = CheckFlightNumber(c.flightNumberText, kCaption, c.flightNumber))) return answer;
  c.frSerial = ReadFormField(frSerial, kFrSerialLimit);
  if (c.frSerial.empty()) {
    answer.message = FormError("Missing FR serial number", kCaption);
    return answer;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (i >= c.frSerial.size()) {
      answer.message = FormError("FR serial number string too short", kCaption);
      return answer;
    }
    if (!IsAlphaNumeric(c.frSerial[i])) {
      answer.message = FormError("FR serial number not alpha-numeric", kCaption);
      return answer;
    }
  }
  c.saveMask = (longName_ ? kIgcMaskLongName : 0) | (shortName_ ? kIgcMaskShortName : 0) |
               (securityRecord ? kIgcMaskSecurityRecord : 0);
  c.addEnl = addEnl;
  c.gliderType = ReadFormField(gliderType, kTextLimit);
  c.gliderId = ReadFormField(gliderId, kTextLimit);
  c.site = ReadFormField(site, kTextLimit);
  c.competitionClass = ReadFormField(competitionClass, kTextLimit);
  return answer;
}

std::string RawIgcChoice::proposedFileName(const core::RawIgcBuffer& raw,
                                           const core::TrackLogSource& source) const {
  core::CalendarTime date;
  core::GpsTimeToCalendar(raw.startTime, date);
  return ProposedIgcFileName(saveMask, date, source.igcManufacturer, source.frSerial, flightNumber);
}

void RawIgcChoice::storeInto(IgcDialogSettings& settings) const {
  settings.flightNo = flightNumberText;
  settings.saveMask = saveMask;
}

RawIgcSaveForm::RawIgcSaveForm(const IgcDialogSettings& settings)
    : flightNumber(settings.flightNo.substr(0, kFlightNumberLimit)),
      settingsMask_(settings.saveMask),
      longName_((settings.saveMask & kIgcMaskLongName) != 0),
      shortName_((settings.saveMask & kIgcMaskShortName) != 0) {}

void RawIgcSaveForm::setLongName(bool checked) {
  longName_ = checked;
  if (checked) shortName_ = false;
}

void RawIgcSaveForm::setShortName(bool checked) {
  shortName_ = checked;
  if (checked) longName_ = false;
}

RawIgcFormAnswer RawIgcSaveForm::accept() const {
  RawIgcFormAnswer answer;
  RawIgcChoice& c = answer.choice;
  c.flightNumberText = ReadFormField(flightNumber, kFlightNumberLimit);
  if ((answer.message = CheckFlightNumber(c.flightNumberText, kCaption, c.flightNumber))) return answer;
  c.saveMask = (settingsMask_ & ~(kIgcMaskLongName | kIgcMaskShortName)) |
               (longName_ ? kIgcMaskLongName : 0) | (shortName_ ? kIgcMaskShortName : 0);
  return answer;
}

}  // namespace logvane::formats::igc
