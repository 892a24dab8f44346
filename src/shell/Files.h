#pragma once
// Files the commands write and read, and the common open and save
// dialogs with their filter lists.
//
// An OutputFile writes to a temporary file beside its target; commit()
// puts it in place. Until then (and when the writing fails) the old file,
// if any, stays as it was; an OutputFile destroyed without commit removes
// its temporary file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/files/ReplacementFile.h"
#include "ui/Ui.h"

namespace logvane::shell {

class OutputFile {
 public:
  bool isOpen() const { return file_.isOpen(); }
  // The file written: the chosen name with its links followed.
  const std::string& path() const { return file_.path(); }

  // Appends the bytes; 0, or the errno of the failure (which sticks).
  int write(std::string_view bytes) { return file_.write(bytes); }
  // Syncs the file and puts it in place of the target: over an existing
  // file only when it was allowed to replace one. 0 or an errno; either
  // way the OutputFile is closed.
  int commit();
  // Closes and removes the temporary file.
  void discard() { file_.discard(); }

 private:
  friend int CreateNewFile(ui::MessageBoxes& ui, const std::string& fileName, OutputFile& file);
  formats::ReplacementFile file_;
  bool replace_ = false;
};

class InputFile {
 public:
  InputFile() = default;
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Opens for reading; 0 or an errno.
  int open(const std::string& path);
  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // The size in bytes, or -1 with errno set.
  std::int64_t size() const;
  // Reads the rest of the file; 0 or an errno.
  int readAll(std::string& out);
  void close();

 private:
  int fd_ = -1;
  std::string path_;
};

// Creates the file for writing when it does not exist. When it exists:
// "File already exists, overwrite ?" (caption "File creation", OK/Cancel,
// question icon, Cancel preselected); OK replaces it (from commit() on),
// Cancel gives -1. Other failures: the system-error report "Error opening
// file", -1. Gives 0 and the open file.
int CreateNewFile(ui::MessageBoxes& ui, const std::string& fileName, OutputFile& file);

// True when the file name part of path holds a dot.
bool HasFileExtension(std::string_view path);

// The longest name a file dialog's extension is added to.
inline constexpr std::size_t kLongestNameForExtension = 256;

// What a file command asks its dialog for: "Save debug buffer", "Log
// files", ".log".
struct FileDialogTexts {
  std::string title;
  std::string typeName;
  std::string extension;  // with its dot
};

// The filter list of a file dialog: "<type> (*<ext>)" with "*<ext>", then
// "All Files" with "*.*".
std::vector<ui::FileFilter> FilterList(const FileDialogTexts& dialog);

// The open dialog, starting with an empty name in *directorySetting (the
// platform's default folder when null), the first filter preselected.
// Cancel gives -1 silently; a failing dialog "GetOpenFileName() failed"
// (caption "Unexpected error"), -1. With the first filter in use, a name
// without an extension gets the extension ("Too long file name", caption
// "Error opening file", when the name is longer than 256 characters). The
// chosen folder goes into *directorySetting. Then the file is opened for
// reading (failure: the system-error report "Error opening file", -1).
// fileName receives the chosen path.
int OpenFileWithDialog(ui::Ui& ui, const FileDialogTexts& dialog, std::string& fileName,
                       std::string* directorySetting, InputFile& file);

// The same with the save dialog ("GetSaveFileName() failed"), proposing
// the name fileName holds (none when empty), the file being created by
// CreateNewFile.
int SaveFileWithDialog(ui::Ui& ui, const FileDialogTexts& dialog, std::string& fileName,
                       std::string* directorySetting, OutputFile& file);

}  // namespace logvane::shell
