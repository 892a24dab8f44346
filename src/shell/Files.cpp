#include "shell/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "shell/TextReaders.h"

namespace logvane::shell {

namespace {

// The dialog part shared by both variants: runs it, completes the name and
// remembers the folder. 0 with the path in fileName, or -1.
int RunDialog(ui::Ui& ui, ui::FileDialogKind kind, const FileDialogTexts& dialog,
              std::string& fileName, std::string* directorySetting) {
  ui::FileDialogRequest request;
  request.kind = kind;
  request.title = dialog.title;
  request.filters = FilterList(dialog);
  request.selectedFilter = 0;
  if (directorySetting != nullptr) request.directory = *directorySetting;
  if (kind == ui::FileDialogKind::Save) request.fileName = fileName;
  const ui::FileDialogResult result = ui.runFileDialog(request);
  if (result.status == ui::FileDialogStatus::Cancelled) return -1;
  if (result.status == ui::FileDialogStatus::Failed || result.path.empty()) {
    ui::ShowError(ui,
                  kind == ui::FileDialogKind::Open ? "GetOpenFileName() failed"
                                                   : "GetSaveFileName() failed",
                  "Unexpected error");
    return -1;
  }
  std::string path = result.path;
  if (result.filter == 0 && !HasFileExtension(path)) {
    if (path.size() > kLongestNameForExtension) {
      ui::ShowError(ui, "Too long file name", "Error opening file");
      return -1;
    }
    path += dialog.extension;
  }
  if (directorySetting != nullptr) *directorySetting = SplitPath(path).directory;
  fileName = std::move(path);
  return 0;
}

}  // namespace

bool HasFileExtension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.find('.') != std::string_view::npos;
}

int OutputFile::commit() {
  if (!file_.isOpen()) return EBADF;
  const int error = replace_ ? file_.replace() : file_.placeIfFree();
  file_.discard();
  return error;
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

InputFile::~InputFile() { close(); }

int InputFile::open(const std::string& path) {
  close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  fd_ = fd;
  path_ = path;
  return 0;
}

std::int64_t InputFile::size() const {
  struct stat info {};
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  if (::fstat(fd_, &info) != 0) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

int InputFile::readAll(std::string& out) {
  if (fd_ < 0) return EBADF;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

void InputFile::close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  path_.clear();
}

int CreateNewFile(ui::MessageBoxes& ui, const std::string& fileName, OutputFile& file) {
  file.discard();
  OutputFile created;
  struct stat info {};
  const bool exists = ::stat(fileName.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) {
    ui::ShowSystemError(ui, "Error opening file", errno);
    return -1;
  }
  if (exists) {
    if (S_ISDIR(info.st_mode)) {
      ui::ShowSystemError(ui, "Error opening file", EISDIR);
      return -1;
    }
    const ui::Answer answer = ui.showMessage({"File already exists, overwrite ?", "File creation",
                                              ui::Buttons::OkCancel, ui::Icon::Question, 1});
    if (answer != ui::Answer::Ok) return -1;
    if (::access(fileName.c_str(), W_OK) != 0) {
      ui::ShowSystemError(ui, "Error opening file", errno);
      return -1;
    }
    created.replace_ = true;
  }
  if (const int error = created.file_.open(fileName); error != 0) {
    ui::ShowSystemError(ui, "Error opening file", error);
    return -1;
  }
  file = std::move(created);
  return 0;
}

std::vector<ui::FileFilter> FilterList(const FileDialogTexts& dialog) {
  return {
      ui::FileFilter{dialog.typeName + " (*" + dialog.extension + ")", "*" + dialog.extension},
      ui::FileFilter{"All Files", "*.*"},
  };
}

int OpenFileWithDialog(ui::Ui& ui, const FileDialogTexts& dialog, std::string& fileName,
                       std::string* directorySetting, InputFile& file) {
  std::string path;
  if (RunDialog(ui, ui::FileDialogKind::Open, dialog, path, directorySetting) != 0) return -1;
  fileName = path;
  if (const int error = file.open(path); error != 0) {
    ui::ShowSystemError(ui, "Error opening file", error);
    return -1;
  }
  return 0;
}

int SaveFileWithDialog(ui::Ui& ui, const FileDialogTexts& dialog, std::string& fileName,
                       std::string* directorySetting, OutputFile& file) {
  std::string path = fileName;
  if (RunDialog(ui, ui::FileDialogKind::Save, dialog, path, directorySetting) != 0) return -1;
  fileName = path;
  return CreateNewFile(ui, path, file);
}

}  // namespace logvane::shell
