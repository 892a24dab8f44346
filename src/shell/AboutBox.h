#pragma once
// "About Logvane" (resource 111) as a form: the version line, two lines
// about the program and a read-only field naming what it talks to and
// what it writes. OK (1025) closes it.

#include <optional>
#include <string>
#include <string_view>

#include "ui/Form.h"

namespace logvane::shell {

class AboutForm final : public ui::Form {
 public:
  static constexpr int kVersionControl = 1026;
  static constexpr int kPurposeControl = 1027;
  static constexpr int kPlatformControl = 1029;
  static constexpr int kDetailsControl = 1260;
  static constexpr int kOkButton = 1025;

  // "Version 4.43" for the program version 443.
  explicit AboutForm(int programVersion);

  std::string_view dialogTitle() const override { return "About Logvane"; }
  const std::string& versionText() const { return version_; }
  static std::string_view purposeText();
  static std::string_view platformText();
  static std::string_view detailsText();

  std::optional<ui::Message> accept() override { return std::nullopt; }

 private:
  std::string version_;
};

}  // namespace logvane::shell
