#include "shell/BatchSave.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "formats/files/ReplacementFile.h"

namespace logvane::shell {

namespace {

bool NameTaken(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

void ShowFileWriteError(ui::MessageBoxes& ui, int error) {
  ui::ShowSystemError(ui, "File write error", error);
}

void ShowFileOpenError(ui::MessageBoxes& ui, int error) { ui::ShowSystemError(ui, "File open error", error); }

}  // namespace

std::string ReplaceDateToken(std::string_view path, const core::CalendarTime& date) {
  std::string result(path);
  const std::size_t at = result.find("$date");
  if (at != std::string::npos) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%d%02d%02d", date.year, date.month, date.day);
    result.replace(at, 5, digits);
  }
  return result;
}

bool NamesFolder(std::string_view path) { return !path.empty() && path.back() == '/'; }

std::string AutomaticIgcName(const core::CalendarTime& date, std::string_view maker,
                             std::string_view serial, std::int32_t flightNumber) {
  char name[96];
  std::snprintf(name, sizeof name, "%d-%02d-%02d-%.*s-%.*s-%02d.igc", date.year, date.month, date.day,
                static_cast<int>(maker.size()), maker.data(), static_cast<int>(serial.size()),
                serial.data(), flightNumber);
  return name;
}

PlaceResult PlaceFile(const std::string& path, std::string_view bytes, CreateMode mode) {
  if (mode == CreateMode::Exclusive && NameTaken(path)) return {PlaceStatus::Exists, EEXIST};
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), W_OK) != 0) {
    // A file the user may not write is not replaced behind its back.
    return {PlaceStatus::CreateFailed, errno};
  }
  formats::ReplacementFile file;
  if (const int error = file.open(path); error != 0) return {PlaceStatus::CreateFailed, error};
  if (const int error = file.write(bytes); error != 0) return {PlaceStatus::WriteFailed, error};
  const int error = mode == CreateMode::Replace ? file.replace() : file.placeIfFree();
  if (error == EEXIST && mode == CreateMode::Exclusive) return {PlaceStatus::Exists, error};
  if (error != 0) return {PlaceStatus::WriteFailed, error};
  return {};
}

JobFileStatus WriteJobFile(ui::MessageBoxes& ui, const std::string& path, std::string_view bytes,
                           bool overwrite) {
  CreateMode mode = overwrite ? CreateMode::Replace : CreateMode::Exclusive;
  for (;;) {
    const PlaceResult placed = PlaceFile(path, bytes, mode);
    switch (placed.status) {
      case PlaceStatus::Written:
        return JobFileStatus::Written;
      case PlaceStatus::CreateFailed:
        ui::ShowSystemError(ui, "Error opening file", placed.error);
        return JobFileStatus::OpenFailed;
      case PlaceStatus::WriteFailed:
        ShowFileWriteError(ui, placed.error);
        return JobFileStatus::WriteFailed;
      case PlaceStatus::Exists:
        break;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      ui::ShowSystemError(ui, "Error opening file", EISDIR);
      return JobFileStatus::OpenFailed;
    }
    const ui::Answer answer = ui.showMessage({"File already exists, overwrite ?", "File creation",
                                              ui::Buttons::OkCancel, ui::Icon::Question, 1});
    if (answer != ui::Answer::Ok) return JobFileStatus::Declined;
    mode = CreateMode::Replace;
  }
}

IgcSaveResult WriteIgcJobFile(ui::MessageBoxes& ui, std::string_view path,
                              const core::CalendarTime& date, std::string_view maker,
                              std::string_view serial, bool overwrite, std::string_view text) {
  const std::string base(path);
  const bool folder = NamesFolder(base);
  auto nameOf = [&](std::int32_t flightNumber) {
    return folder ? base + AutomaticIgcName(date, maker, serial, flightNumber) : base;
  };
  IgcSaveResult result;
  if (nameOf(1).size() >= kIgcPathLimit) {
    ui::ShowError(ui, "Too long file name", kSaveIgcCaption);
    result.status = IgcSaveStatus::TooLong;
    return result;
  }

  if (overwrite) {
    result.path = nameOf(1);
    result.flightNumber = 1;
    const PlaceResult placed = PlaceFile(result.path, text, CreateMode::Replace);
    if (placed.status == PlaceStatus::WriteFailed) {
      ShowFileWriteError(ui, placed.error);
      result.status = IgcSaveStatus::WriteFailed;
    } else if (placed.status != PlaceStatus::Written) {
      ShowFileOpenError(ui, placed.error);
      result.status = IgcSaveStatus::OpenFailed;
    }
    return result;
  }

  // The text is written once beside the first free name and then linked
  // to the first name that is still free. A file that cannot be made there
  // at all (a folder missing, not a folder, not writable) says why; only
  // names that are all taken leave no flight number.
  std::int32_t flightNumber = 1;
  while (flightNumber <= kMaxFlightNumber && NameTaken(nameOf(flightNumber))) ++flightNumber;
  formats::ReplacementFile file;
  if (flightNumber <= kMaxFlightNumber) {
    if (const int error = file.open(nameOf(flightNumber)); error != 0) {
      ShowFileOpenError(ui, error);
      result.status = IgcSaveStatus::OpenFailed;
      return result;
    }
    if (const int error = file.write(text); error != 0) {
      ShowFileWriteError(ui, error);
      result.status = IgcSaveStatus::WriteFailed;
      return result;
    }
  }
  for (; flightNumber <= kMaxFlightNumber; ++flightNumber) {
    const std::string name = nameOf(flightNumber);
    if (NameTaken(name)) continue;
    const int error = file.placeIfFree(name);
    if (error == 0) {
      result.path = name;
      result.flightNumber = flightNumber;
      return result;
    }
    if (error != EEXIST) {
      ShowFileWriteError(ui, error);
      result.status = IgcSaveStatus::WriteFailed;
      return result;
    }
  }
  ui::ShowError(ui, "No free flight number available", kSaveIgcCaption);
  result.status = IgcSaveStatus::NoFreeNumber;
  return result;
}

}  // namespace logvane::shell
