#pragma once
// A modal dialog's form: the dialog's fields as text and the logic of its
// buttons, in the subsystem that owns the dialog. A front end binds the
// fields to controls and calls accept() when OK is pressed; a refusal's
// message is shown and the dialog stays open. Tests drive forms directly.
//
// A dialog joins the `Dialogs` interface of ui/Ui.h with one call taking
// its form, e.g. `virtual DialogResult runTrackList(protocols::flytec::TrackListForm&) = 0;`
// (the form type forward-declared there), implemented by ui/qt with its
// skin (ui/qt/Dialogs.h) and by ui/headless with HeadlessUi::runForm.

#include <optional>
#include <string_view>

#include "ui/Ui.h"

namespace logvane::ui {

// A screen position in pixels.
struct DialogPosition {
  int x = 0;
  int y = 0;
  friend bool operator==(const DialogPosition&, const DialogPosition&) = default;
};

class Form {
 public:
  virtual ~Form() = default;
  // The dialog's title, which names the dialog to a test's responder.
  virtual std::string_view dialogTitle() const = 0;
  // Checks the fields in order. Nothing: accepted (the form holds the
  // result); a message: refused, with the text and caption to show. A
  // refusal with an empty text (StayOpen) keeps the dialog open without
  // showing anything: a field that does not read, or a later step of the
  // OK button that the user cancelled or that told the user itself.
  virtual std::optional<Message> accept() = 0;

  // Where the dialog asks to be placed (a batch job's POSX and POSY); the
  // front end keeps it on the screen. Nothing: the toolkit decides.
  std::optional<DialogPosition> requestedPosition;
};

// The refusal that shows nothing.
inline Message StayOpen() { return Message{{}, {}, Buttons::Ok, Icon::None, 0}; }
inline bool ShowsNothing(const Message& refusal) { return refusal.text.empty(); }

}  // namespace logvane::ui
