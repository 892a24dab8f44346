#pragma once
// The two IGC save dialogs as forms: "IGC File Format" (the headers and
// options of a file written from the track log) and "Save IGC track log
// from GPS" (the instrument's own IGC text). The fields and their checks
// are the IGC format's forms; the Save button goes on with the shell's
// save step (file name, overwrite question, writing) while the dialog is
// open, and the dialog stays open when that step does not write.

#include <functional>
#include <optional>
#include <string_view>

#include "formats/igc/IgcForms.h"
#include "ui/Form.h"

namespace logvane::shell {

// What the Save button does once the fields passed their checks: true when
// the file was written (the dialog closes), false to keep the dialog open
// (the user cancelled a later question, or was told what failed).
template <class Choice>
using IgcSaveStep = std::function<bool(const Choice& choice)>;

// "IGC File Format": the fields of formats::igc::IgcFileForm, and the save.
class IgcFileFormatForm final : public ui::Form {
 public:
  IgcFileFormatForm(const formats::igc::IgcDialogSettings& settings,
                    IgcSaveStep<formats::igc::IgcFileChoice> save);

  std::string_view dialogTitle() const override { return "IGC File Format"; }

  formats::igc::IgcFileForm fields;

  // "&Save": the field checks (caption "Checking IGC parameters"), then
  // the save step.
  std::optional<ui::Message> accept() override;

 private:
  IgcSaveStep<formats::igc::IgcFileChoice> save_;
};

// "Save IGC track log from GPS".
class SaveRawIgcForm final : public ui::Form {
 public:
  SaveRawIgcForm(const formats::igc::IgcDialogSettings& settings, IgcSaveStep<formats::igc::RawIgcChoice> save);

  std::string_view dialogTitle() const override { return "Save IGC track log from GPS"; }

  formats::igc::RawIgcSaveForm fields;

  // "&Save": the flight number checks (caption "IGC file parameter
  // check"), then the save step.
  std::optional<ui::Message> accept() override;

 private:
  IgcSaveStep<formats::igc::RawIgcChoice> save_;
};

}  // namespace logvane::shell
