#include "formats/files/ReplacementFile.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

namespace logvane::formats {

namespace {

std::atomic<unsigned> g_temporaryCounter{0};

// The longest chain of links followed before giving up (as the kernel).
constexpr int kMaxLinks = 40;
constexpr std::size_t kMaxNameLength = NAME_MAX;

std::string ParentFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The name a chain of symbolic links ends at; a name that does not exist
// (or a dangling link's file) is where it would be created. 0 or an errno.
int FollowLinks(const std::string& target, std::string& resolved) {
  resolved = target;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat info {};
    if (::lstat(resolved.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(info.st_mode)) return 0;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(resolved.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) >= link.size()) return ENAMETOOLONG;
    link.resize(static_cast<std::size_t>(n));
    if (link.empty()) return ENOENT;
    if (link.front() != '/') {
      const std::size_t slash = resolved.rfind('/');
      link = (slash == std::string::npos ? std::string() : resolved.substr(0, slash + 1)) + link;
    }
    resolved = std::move(link);
  }
  return ELOOP;
}

// A new temporary file in the folder of path, named after it; the name is
// cut so that it stays a valid file name. The descriptor, or -1 and errno.
int OpenTemporary(const std::string& path, unsigned mode, std::string& temporary) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string suffix = ".tmp" + std::to_string(::getpid()) + "-" +
                               std::to_string(g_temporaryCounter.fetch_add(1));
    const std::size_t keep = std::min(name.size(), kMaxNameLength - suffix.size());
    temporary = folder + name.substr(0, keep) + suffix;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          static_cast<mode_t>(mode & 07777));
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Makes a rename or link in the folder of path durable. 0 or an errno; a
// folder that may be written but not read cannot be synced and is let be.
int SyncFolder(const std::string& path) {
  const int fd = ::open(ParentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return (errno == EACCES || errno == EPERM) ? 0 : errno;
  int error = 0;
  if (::fsync(fd) != 0 && errno != EINVAL) error = errno;
  ::close(fd);
  return error;
}

bool NameTaken(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

}  // namespace

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      error_(std::exchange(other.error_, 0)),
      closed_(std::exchange(other.closed_, false)),
      path_(std::move(other.path_)),
      temporary_(std::move(other.temporary_)) {
  other.temporary_.clear();
}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept {
  if (this != &other) {
    discard();
    fd_ = std::exchange(other.fd_, -1);
    error_ = std::exchange(other.error_, 0);
    closed_ = std::exchange(other.closed_, false);
    path_ = std::move(other.path_);
    temporary_ = std::move(other.temporary_);
    other.temporary_.clear();
  }
  return *this;
}

ReplacementFile::~ReplacementFile() { discard(); }

int ReplacementFile::open(const std::string& target, unsigned newFileMode) {
  discard();
  std::string resolved;
  if (const int error = FollowLinks(target, resolved); error != 0) return error;
  struct stat info {};
  const bool exists = ::stat(resolved.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return errno;
  if (exists && S_ISDIR(info.st_mode)) return EISDIR;
  int fd = -1;
  std::string temporary;
  if (exists && !S_ISREG(info.st_mode)) {
    // A device or a pipe cannot be replaced; it is written where it is.
    fd = ::open(resolved.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return errno;
  } else {
    fd = OpenTemporary(resolved, exists ? 0600u : newFileMode, temporary);
    if (fd < 0) return errno;
    if (exists) {
      // The owner first: a change of owner clears set-id bits.
      if (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) {
        [[maybe_unused]] const int ignored = ::fchown(fd, info.st_uid, info.st_gid);
      }
      if (::fchmod(fd, info.st_mode & 07777) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return error;
      }
    }
  }
  fd_ = fd;
  error_ = 0;
  closed_ = false;
  path_ = std::move(resolved);
  temporary_ = std::move(temporary);
  return 0;
}

int ReplacementFile::write(std::string_view bytes) {
  if (fd_ < 0) return error_ != 0 ? error_ : EBADF;
  while (error_ == 0 && !bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno != EINTR) error_ = errno;
      continue;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return error_;
}

int ReplacementFile::finishWriting() {
  if (closed_) return error_;
  if (fd_ < 0) return error_ != 0 ? error_ : EBADF;
  // Pipes and terminals cannot be synced (EINVAL); their bytes are gone.
  if (error_ == 0 && ::fsync(fd_) != 0 && errno != EINVAL) error_ = errno;
  if (::close(std::exchange(fd_, -1)) != 0 && error_ == 0) error_ = errno;
  closed_ = true;
  return error_;
}

int ReplacementFile::replace() {
  int error = finishWriting();
  if (error == 0 && !temporary_.empty()) {
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
      error = errno;
    } else {
      temporary_.clear();
      error = SyncFolder(path_);
    }
  }
  discard();
  return error;
}

int ReplacementFile::placeIfFree(const std::string& name) {
  const std::string& place = name.empty() ? path_ : name;
  int error = finishWriting();
  if (error == 0 && temporary_.empty()) {
    error = place == path_ ? 0 : EEXIST;  // written where it is
  } else if (error == 0) {
    if (::link(temporary_.c_str(), place.c_str()) == 0) {
      ::unlink(temporary_.c_str());
      temporary_.clear();
    } else if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP) {
      // A file system without hard links.
      if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, place.c_str(), RENAME_NOREPLACE) == 0) {
        temporary_.clear();
      } else if (errno != EINVAL) {
        error = errno;
      } else if (NameTaken(place)) {
        error = EEXIST;
      } else if (::rename(temporary_.c_str(), place.c_str()) == 0) {
        temporary_.clear();
      } else {
        error = errno;
      }
    } else {
      error = errno;
    }
    if (error == 0) error = SyncFolder(place);
  }
  if (error == EEXIST && !temporary_.empty()) return error;  // another name may be tried
  discard();
  return error;
}

void ReplacementFile::discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  closed_ = false;
  error_ = 0;
}

int ReplaceFileContents(const std::string& target, std::string_view bytes, unsigned newFileMode,
                        bool* opened) {
  ReplacementFile file;
  const int error = file.open(target, newFileMode);
  if (opened != nullptr) *opened = error == 0;
  if (error != 0) return error;
  if (const int written = file.write(bytes); written != 0) return written;
  return file.replace();
}

}  // namespace logvane::formats
