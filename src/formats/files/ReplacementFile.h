#pragma once
// The one way a file is written in place of another: the bytes go to a
// temporary file beside the real target, are synced to disk, and the
// temporary file is then renamed over the target (or linked to a name that
// is still free); the folder is synced last, and only then does the file
// count as written. Until then the old file stays as it was.
//
// - A target that is a symbolic link is followed: the file it names is
//   replaced and the link stays a link (a dangling link gets its file).
// - A replaced file keeps its permission bits (and its owner where the
//   system allows); a new file gets newFileMode less the umask.
// - An existing device or pipe is written where it is: it cannot be
//   replaced.

#include <string>
#include <string_view>

namespace logvane::formats {

// The permission bits of a new file unless a writer asks for others.
inline constexpr unsigned kNewFileMode = 0666;

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&& other) noexcept;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();

  // Starts the file that is to take the place of target. 0 or an errno
  // (EISDIR for a folder); nothing is left behind on failure.
  int open(const std::string& target, unsigned newFileMode = kNewFileMode);

  bool isOpen() const { return fd_ >= 0; }
  // The file the bytes are for: the target with its links followed.
  const std::string& path() const { return path_; }

  // Appends the bytes; 0, or the errno of the failure (which sticks).
  int write(std::string_view bytes);

  // Puts the file in place of the target, replacing whatever file is
  // there. 0 or an errno; either way the ReplacementFile is finished.
  int replace();

  // Puts the file under name (a name in the target's folder; the target
  // itself when empty) only when nothing has that name, links included.
  // EEXIST when it is taken: the written file is kept, so another name may
  // be tried. Any other result finishes the ReplacementFile.
  int placeIfFree(const std::string& name = {});

  // Drops the temporary file; the target stays as it was.
  void discard();

 private:
  // Syncs and closes the written file once; 0 or an errno.
  int finishWriting();
  int fd_ = -1;
  int error_ = 0;
  bool closed_ = false;
  std::string path_;
  std::string temporary_;  // empty when written in place
};

// open, write and replace in one call; 0 or the errno of the step that
// failed, with opened telling whether the file could be started.
int ReplaceFileContents(const std::string& target, std::string_view bytes,
                        unsigned newFileMode = kNewFileMode, bool* opened = nullptr);

}  // namespace logvane::formats
