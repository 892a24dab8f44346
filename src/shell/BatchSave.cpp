#include "shell/BatchSave.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace logvane::shell {

namespace {

std::atomic<unsigned> g_temporaryCounter{0};

// A temporary file beside a target: written, flushed, then linked or
// renamed into place; removed when it is not.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  // 0 or an errno.
  int create(const std::string& target, mode_t keepMode, bool haveMode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string candidate = target + ".tmp" + std::to_string(::getpid()) + "-" +
                              std::to_string(g_temporaryCounter.fetch_add(1));
      const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        fd_ = fd;
        path_ = std::move(candidate);
        if (haveMode) ::fchmod(fd_, keepMode & 07777);
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  // Writes everything, flushes and closes; 0 or an errno.
  int writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    int error = 0;
    if (::fsync(fd_) != 0 && errno != EINVAL) error = errno;
    if (::close(std::exchange(fd_, -1)) != 0 && error == 0) error = errno;
    return error;
  }

  // Puts the file in place of target when that name is free; 0 or an errno
  // (EEXIST when it is taken).
  int linkTo(const std::string& target) {
    if (::link(path_.c_str(), target.c_str()) == 0) {
      ::unlink(path_.c_str());
      path_.clear();
      return 0;
    }
    const int error = errno;
    if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP) return error;
    // A file system without hard links.
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      path_.clear();
      return 0;
    }
    return errno;
  }

  // Puts the file in place of target, replacing what is there; 0 or an errno.
  int renameTo(const std::string& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return errno;
    path_.clear();
    return 0;
  }

 private:
  int fd_ = -1;
  std::string path_;
};

// Writes into a device or pipe where it is.
int WriteInPlace(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return -errno;
  int error = 0;
  while (error == 0 && !bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
  return error;
}

bool NameTaken(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

void ShowFileWriteError(ui::MessageBoxes& ui, int error) {
  ui::ShowSystemError(ui, "File write error", error);
}

}  // namespace

std::string ReplaceDateToken(std::string_view path, const core::CalendarTime& date) {
  std::string result(path);
  const std::size_t at = result.find("$date");
  if (at != std::string::npos) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%d%02d%02d", date.year, date.month, date.day);
    result.replace(at, 5, digits);
  }
  if (result.size() > kBatchPathMax) result.resize(kBatchPathMax);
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
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (mode == CreateMode::Exclusive && NameTaken(path)) return {PlaceStatus::Exists, EEXIST};
  std::string target = path;
  if (exists) {
    if (S_ISDIR(info.st_mode)) return {PlaceStatus::CreateFailed, EISDIR};
    if (!S_ISREG(info.st_mode)) {
      // A device or a pipe is written where it is.
      const int error = WriteInPlace(path, bytes);
      if (error < 0) return {PlaceStatus::CreateFailed, -error};
      if (error > 0) return {PlaceStatus::WriteFailed, error};
      return {};
    }
    // A link is followed: the file it names is replaced, the link stays.
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      std::error_code error;
      const std::filesystem::path resolved = std::filesystem::canonical(path, error);
      if (!error) target = resolved.string();
    }
    if (::access(target.c_str(), W_OK) != 0) return {PlaceStatus::CreateFailed, errno};
  }
  TemporaryFile temporary;
  if (const int error = temporary.create(target, info.st_mode, exists); error != 0) {
    return {PlaceStatus::CreateFailed, error};
  }
  if (const int error = temporary.writeAll(bytes); error != 0) return {PlaceStatus::WriteFailed, error};
  const int error = mode == CreateMode::Replace ? temporary.renameTo(target) : temporary.linkTo(target);
  if (error == EEXIST && mode == CreateMode::Exclusive) return {PlaceStatus::Exists, error};
  if (error != 0) return {PlaceStatus::CreateFailed, error};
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
      ui::ShowError(ui, "File open error", kSaveIgcCaption);
      result.status = IgcSaveStatus::OpenFailed;
    }
    return result;
  }

  // The text is written once beside the first name and then linked to the
  // first free name.
  const std::string first = nameOf(1);
  TemporaryFile temporary;
  bool made = temporary.create(first, 0, false) == 0;
  if (made) {
    if (const int error = temporary.writeAll(text); error != 0) {
      ShowFileWriteError(ui, error);
      result.status = IgcSaveStatus::WriteFailed;
      return result;
    }
  }
  for (std::int32_t flightNumber = 1; made && flightNumber <= kMaxFlightNumber; ++flightNumber) {
    const std::string name = nameOf(flightNumber);
    if (NameTaken(name)) continue;
    if (temporary.linkTo(name) == 0) {
      result.path = name;
      result.flightNumber = flightNumber;
      return result;
    }
  }
  ui::ShowError(ui, "No free flight number available", kSaveIgcCaption);
  result.status = IgcSaveStatus::NoFreeNumber;
  return result;
}

}  // namespace logvane::shell
