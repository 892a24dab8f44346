#include "formats/files/WholeFile.h"

#include "formats/files/ReplacementFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>

namespace logvane::formats {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

std::int32_t ReadWholeFile(ui::MessageBoxes& ui, const std::string& path, const FileReadTexts& texts,
                           std::string& text) {
  namespace fs = std::filesystem;
  text.clear();
  errno = 0;
  FilePtr file(std::fopen(path.c_str(), "rb"));
  std::error_code ec;
  if (file && fs::is_directory(path, ec)) {
    // A folder opens for reading here but is no file.
    file.reset();
    errno = EISDIR;
  }
  if (!file) {
    ui::ShowSystemError(ui, texts.openFailed, ErrnoOr(ENOENT));
    return -1;
  }
  // The size of what was opened; devices and pipes have none.
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) {
    ui::ShowSystemError(ui, texts.sizeFailed != nullptr ? texts.sizeFailed : texts.openFailed,
                        ec.value());
    return -1;
  }
  if (size == 0) {
    ui::ShowError(ui, "File is empty", texts.emptyCaption);
    return -1;
  }
  // Texts, counts and lengths are signed 32-bit values.
  if (size > static_cast<std::uintmax_t>(INT32_MAX)) {
    ui::ShowSystemError(ui, texts.memoryFailed, ENOMEM);
    return -1;
  }
  try {
    text.resize(static_cast<std::size_t>(size));
  } catch (const std::exception&) {
    ui::ShowSystemError(ui, texts.memoryFailed, ENOMEM);
    return -1;
  }
  errno = 0;
  const std::size_t got = std::fread(text.data(), 1, text.size(), file.get());
  if (got != text.size()) {
    // The read failed, or the file shrank while it was read.
    const int error = std::ferror(file.get()) ? ErrnoOr(EIO) : EIO;
    std::string().swap(text);
    ui::ShowSystemError(ui, texts.readFailed, error);
    return -1;
  }
  return 0;
}

std::int32_t WriteFileReplacing(ui::MessageBoxes& ui, const std::string& path, std::string_view bytes) {
  bool opened = false;
  const int error = ReplaceFileContents(path, bytes, kNewFileMode, &opened);
  if (error == 0) return 0;
  ui::ShowSystemError(ui, opened ? "File write error" : "Error opening file", error);
  return -1;
}

}  // namespace logvane::formats
