/*
 * Builds five small dialogs, each a skin over a form object that holds the values and does the
 * work. A constructor creates the widgets and wires the buttons; in the dialogs with editable
 * fields, load() copies the form into the widgets and store() copies the typed text back, as
 * Latin-1. The distance and coordinate dialogs also act while open: they store the fields, let the
 * form compute, load the outcome and then show a refusal if there is one. The Run functions keep
 * the dialog on the stack, so it is gone when they return and the values remain in the caller's
 * form.
 */
#include "ui/qt/SmallDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "shell/AboutBox.h"
#include "shell/PortDialog.h"
#include "shell/PositionDialogs.h"
#include "shell/WaypointEditor.h"
#include "ui/qt/FormDialog.h"
#include "ui/qt/MainWindow.h"

namespace logvane::ui::qt {

namespace {

// Lets the user pick a port from a list and type a number for one of their own. Both values go to
// the form together in store().
class ComPortDialog final : public FormDialog {
 public:
  ComPortDialog(QWidget* owner, shell::ComPortForm& form) : FormDialog(owner, form), form_(form) {
    using F = shell::ComPortForm;
    auto* grid = new QGridLayout;
    list_ = new QComboBox(this);
    list_->setObjectName(Name(F::kListControl));
    // Filled in the order of form.ports(), so the position in the box is the position in the
    // form's list. store() and load() rely on this when they exchange a bare index.
    for (const shell::PortChoice& port : form.ports()) list_->addItem(FromLatin1(port.text));
    list_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* listLabel = new QLabel(FromLatin1(F::listLabel()), this);
    listLabel->setBuddy(list_);
    grid->addWidget(listLabel, 0, 0);
    grid->addWidget(list_, 0, 1);
    user_ = addLineEdit(*grid, 1, F::userLabel().data(), Name(F::kUserControl), F::kUserLimit);
    // Lets digits or nothing be typed: "12" is accepted, the "a" of "12a" is not. It guards typing
    // only, since setText() in load() is not validated. The edit is its parent and deletes it.
    user_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), user_));
    body().addLayout(grid);
    addOkCancel("OK", "&Cancel", Name(F::kOkButton), Name(F::kCancelButton));
  }

 private:
  void store() override {
    // This is -1 when the list is empty or nothing is chosen, so the form has to cope with that
    // value.
    form_.selected = list_->currentIndex();
    form_.user = ToLatin1(user_->text());
  }
  void load() override {
    // An index of -1 leaves the box without a choice.
    list_->setCurrentIndex(form_.selected);
    user_->setText(FromLatin1(form_.user));
  }

  shell::ComPortForm& form_;
  QComboBox* list_;
  QLineEdit* user_;
};

// Shows fixed texts and one button. Nothing can be edited, so there is no store() or load(), and
// the form is read just once, while the dialog is built.
class AboutDialog final : public FormDialog {
 public:
  AboutDialog(QWidget* owner, shell::AboutForm& form) : FormDialog(owner, form) {
    using F = shell::AboutForm;
    addText(F::kVersionControl, form.versionText());
    addText(F::kPurposeControl, F::purposeText());
    addText(F::kPlatformControl, F::platformText());
    auto* details = new QPlainTextEdit(FromLatin1(F::detailsText()), this);
    details->setObjectName(Name(F::kDetailsControl));
    // Read-only rather than disabled, so the text can still be scrolled and selected for copying.
    details->setReadOnly(true);
    body().addWidget(details);
    addButton("OK", Name(F::kOkButton), [this] { pressOk(); }, true);
  }

 private:
  void addText(int controlId, std::string_view text) {
    auto* label = new QLabel(FromLatin1(text), this);
    label->setObjectName(Name(controlId));
    body().addWidget(label);
  }
};

// An edit of the grid without a label of its own.
QLineEdit* GridEdit(QWidget& dialog, QGridLayout& grid, int row, int column, int controlId, std::size_t limit) {
  auto* edit = new QLineEdit(&dialog);
  edit->setObjectName(Name(controlId));
  // Qt cuts longer text to this length, both when it is typed and when load() sets it, so a longer
  // value in the form would come back shortened by store().
  edit->setMaxLength(static_cast<int>(limit));
  grid.addWidget(edit, row, column);
  return edit;
}

// Pass 0 as controlId for a label that nothing looks up by name; it then gets no object name.
QLabel* GridLabel(QWidget& dialog, QGridLayout& grid, int row, int column, int controlId, std::string_view text) {
  auto* label = new QLabel(FromLatin1(text), &dialog);
  if (controlId != 0) label->setObjectName(Name(controlId));
  grid.addWidget(label, row, column);
  return label;
}

// The three labels of a position's fields, set for the mode.
struct PositionLabelWidgets {
  // Borrowed pointers: the dialog is the Qt parent of the labels and deletes them. They must be
  // assigned before show() is called.
  QLabel* zone;
  QLabel* first;
  QLabel* second;
  void show(const shell::PositionLabels& labels) const {
    zone->setText(FromLatin1(labels.zone));
    first->setText(FromLatin1(labels.first));
    second->setText(FromLatin1(labels.second));
  }
};

// The three edits of a position: zone, latitude or easting, longitude or
// northing.
struct PositionEdits {
  // Borrowed like the labels above; the parent dialog deletes the edits.
  QLineEdit* zone;
  QLineEdit* first;
  QLineEdit* second;
  shell::PositionFields text() const {
    // Filled by position, so the order here must match that of the fields in PositionFields.
    return {ToLatin1(zone->text()), ToLatin1(first->text()), ToLatin1(second->text())};
  }
  void show(const shell::PositionFields& fields, bool zoneEnabled) const {
    // A disabled zone edit is still filled here and still read by text(), so its content survives
    // a round through the form while the user cannot change it.
    zone->setEnabled(zoneEnabled);
    zone->setText(FromLatin1(fields.zone));
    first->setText(FromLatin1(fields.first));
    second->setText(FromLatin1(fields.second));
  }
};

// Shows two positions side by side, From in column 1 and To in column 2, sharing the row labels of
// column 0. Each user action passes through act(), which keeps form and widgets in step.
class DistanceDialog final : public FormDialog {
 public:
  DistanceDialog(QWidget* owner, shell::DistanceForm& form) : FormDialog(owner, form), form_(form) {
    using F = shell::DistanceForm;
    auto* grid = new QGridLayout;
    // List() takes two rows, the label in row 0 and the box in row 1, which is why the comments
    // start in row 2 and the position fields in row 3.
    fromList_ = List(*grid, 0, 1, F::kFromList, "&From");
    toList_ = List(*grid, 0, 2, F::kToList, "&To");
    fromComment_ = GridLabel(*this, *grid, 2, 1, F::kFromComment, "");
    toComment_ = GridLabel(*this, *grid, 2, 2, F::kToComment, "");
    // Created empty, because their wording depends on the form's mode; load() fills them in.
    labels_ = {GridLabel(*this, *grid, 3, 0, F::kZoneLabel, ""), GridLabel(*this, *grid, 4, 0, F::kFirstLabel, ""),
               GridLabel(*this, *grid, 5, 0, F::kSecondLabel, "")};
    from_ = {GridEdit(*this, *grid, 3, 1, F::kFromZone, F::kFieldLimit),
             GridEdit(*this, *grid, 4, 1, F::kFromFirst, F::kFieldLimit),
             GridEdit(*this, *grid, 5, 1, F::kFromSecond, F::kFieldLimit)};
    to_ = {GridEdit(*this, *grid, 3, 2, F::kToZone, F::kFieldLimit), GridEdit(*this, *grid, 4, 2, F::kToFirst, F::kFieldLimit),
           GridEdit(*this, *grid, 5, 2, F::kToSecond, F::kFieldLimit)};
    // A label can have one buddy, so a shortcut in these labels leads to the From column; the To
    // column is reached with Tab or the mouse.
    labels_.zone->setBuddy(from_.zone);
    labels_.first->setBuddy(from_.first);
    labels_.second->setBuddy(from_.second);
    utm_ = new QCheckBox(QStringLiteral("&UTM"), this);
    utm_->setObjectName(Name(F::kUtmBox));
    grid->addWidget(utm_, 6, 1);
    GridLabel(*this, *grid, 7, 0, 0, F::resultLabel());
    result_ = GridLabel(*this, *grid, 7, 1, F::kResult, "");
    body().addLayout(grid);
    // activated fires on a user's choice only, not on setCurrentIndex(). With currentIndexChanged,
    // the load() inside act() would trigger another action.
    connect(fromList_, &QComboBox::activated, this, [this](int index) { act([this, index] { return form_.chooseFrom(index); }); });
    connect(toList_, &QComboBox::activated, this, [this](int index) { act([this, index] { return form_.chooseTo(index); }); });
    // clicked for the same reason: setChecked() in load() does not emit it, whereas toggled would
    // start act() again.
    connect(utm_, &QCheckBox::clicked, this, [this](bool checked) { act([this, checked] { return form_.setUtm(checked); }); });
    addButton("&Calculate", Name(F::kCalculateButton), [this] { act([this] { return form_.calculate(); }); });
    addButton("E&xit", Name(F::kExitButton), [this] { pressOk(); }, true);
  }

 private:
  // Called from the constructor, so it depends on form_ being initialised before the constructor's
  // body. The entries follow form_.ids(), and so the index handed to chooseFrom() or chooseTo()
  // counts in that list.
  QComboBox* List(QGridLayout& grid, int row, int column, int controlId, const char* label) {
    auto* list = new QComboBox(this);
    list->setObjectName(Name(controlId));
    for (const std::string& id : form_.ids()) list->addItem(FromLatin1(id));
    QLabel* text = GridLabel(*this, grid, row, column, 0, label);
    text->setBuddy(list);
    grid.addWidget(list, row + 1, column);
    return list;
  }
  // A list or a button: the fields typed so far go to the form, the form
  // acts, and what it shows comes back, with its message if any.
  void act(const std::function<std::optional<Message>()>& action) {
    // Must come first, because load() overwrites every edit: without it, whatever was typed since
    // the last action would be lost and the form would compute with old values.
    store();
    const std::optional<Message> refusal = action();
    load();
    // Comes after load(), so that the dialog already shows the form's present state behind the
    // message. An empty optional means that the form had no objection.
    showRefusal(refusal);
  }
  // Takes only the typed positions. The chosen list entries and the UTM mode reach the form
  // through their own actions.
  void store() override {
    form_.from = from_.text();
    form_.to = to_.text();
  }
  void load() override {
    fromList_->setCurrentIndex(form_.fromIndex);
    toList_->setCurrentIndex(form_.toIndex);
    fromComment_->setText(FromLatin1(form_.fromComment));
    toComment_->setText(FromLatin1(form_.toComment));
    // Fetched once and used for both positions, so From and To agree in wording and in whether the
    // zone can be edited.
    const shell::PositionLabels labels = form_.labels();
    labels_.show(labels);
    from_.show(form_.from, labels.zoneEnabled);
    to_.show(form_.to, labels.zoneEnabled);
    utm_->setChecked(form_.utm());
    result_->setText(FromLatin1(form_.result));
  }

  shell::DistanceForm& form_;
  QComboBox* fromList_;
  QComboBox* toList_;
  QLabel* fromComment_;
  QLabel* toComment_;
  PositionLabelWidgets labels_{};
  PositionEdits from_{};
  PositionEdits to_{};
  QCheckBox* utm_;
  QLabel* result_;
};

// Holds both notations of one position in five edits and converts in either direction, with a
// button for each.
class CoordinateDialog final : public FormDialog {
 public:
  CoordinateDialog(QWidget* owner, shell::CoordinateForm& form) : FormDialog(owner, form), form_(form) {
    using F = shell::CoordinateForm;
    auto* grid = new QGridLayout;
    zone_ = addLineEdit(*grid, 0, "Zone", Name(F::kZoneControl), F::kFieldLimit);
    easting_ = addLineEdit(*grid, 1, "Easting", Name(F::kEastingControl), F::kFieldLimit);
    northing_ = addLineEdit(*grid, 2, "Northing", Name(F::kNorthingControl), F::kFieldLimit);
    latitude_ = addLineEdit(*grid, 3, "Latitude", Name(F::kLatitudeControl), F::kFieldLimit);
    longitude_ = addLineEdit(*grid, 4, "Longitude", Name(F::kLongitudeControl), F::kFieldLimit);
    body().addLayout(grid);
    body().addWidget(new QLabel(FromLatin1(F::note()), this));
    // The buttons pass the conversion as a pointer to a member function, so a further conversion
    // with the same signature needs just another button.
    addButton("To &degrees", Name(F::kToDegreesButton), [this] { act(&shell::CoordinateForm::toDegrees); });
    addButton("To &UTM/UPS", Name(F::kToUtmButton), [this] { act(&shell::CoordinateForm::toUtm); });
    addButton("E&xit", Name(F::kExitButton), [this] { pressOk(); }, true);
  }

 private:
  // Hands all five fields over, not just those of the source notation, because load() rewrites all
  // five: a field left out of store() would fall back to its older value. The message comes last,
  // over the updated fields.
  void act(std::optional<Message> (shell::CoordinateForm::*conversion)()) {
    store();
    const std::optional<Message> refusal = (form_.*conversion)();
    load();
    showRefusal(refusal);
  }
  void store() override {
    form_.zone = ToLatin1(zone_->text());
    form_.easting = ToLatin1(easting_->text());
    form_.northing = ToLatin1(northing_->text());
    form_.latitude = ToLatin1(latitude_->text());
    form_.longitude = ToLatin1(longitude_->text());
  }
  void load() override {
    zone_->setText(FromLatin1(form_.zone));
    easting_->setText(FromLatin1(form_.easting));
    northing_->setText(FromLatin1(form_.northing));
    latitude_->setText(FromLatin1(form_.latitude));
    longitude_->setText(FromLatin1(form_.longitude));
  }

  shell::CoordinateForm& form_;
  QLineEdit* zone_;
  QLineEdit* easting_;
  QLineEdit* northing_;
  QLineEdit* latitude_;
  QLineEdit* longitude_;
};

// Edits one waypoint. The position is shown in the form's current mode, degrees or UTM, with
// labels to match.
class WaypointEditorDialog final : public FormDialog {
 public:
  WaypointEditorDialog(QWidget* owner, shell::WaypointEditorForm& form) : FormDialog(owner, form), form_(form) {
    using F = shell::WaypointEditorForm;
    auto* grid = new QGridLayout;
    id_ = addLineEdit(*grid, 0, "Waypoint &ID", Name(F::kIdControl), F::kIdLimit);
    // Rows 1 to 3 lie between the ID in row 0 and the height in row 4, so the position needs
    // exactly these three. The ID 0 leaves the labels without object names.
    labels_ = {GridLabel(*this, *grid, 1, 0, 0, ""), GridLabel(*this, *grid, 2, 0, 0, ""),
               GridLabel(*this, *grid, 3, 0, 0, "")};
    position_ = {GridEdit(*this, *grid, 1, 1, F::kZoneControl, F::kFieldLimit),
                 GridEdit(*this, *grid, 2, 1, F::kFirstControl, F::kFieldLimit),
                 GridEdit(*this, *grid, 3, 1, F::kSecondControl, F::kFieldLimit)};
    labels_.zone->setBuddy(position_.zone);
    labels_.first->setBuddy(position_.first);
    labels_.second->setBuddy(position_.second);
    height_ = addLineEdit(*grid, 4, "&Height (m)", Name(F::kHeightControl), F::kFieldLimit);
    comment_ = addLineEdit(*grid, 5, "&Comment", Name(F::kCommentControl), F::kCommentLimit);
    timestamp_ = addLineEdit(*grid, 6, "&Timestamp", Name(F::kTimestampControl), F::kFieldLimit);
    symbol_ = addLineEdit(*grid, 7, "&Symbol", Name(F::kSymbolControl), F::kFieldLimit);
    utm_ = new QCheckBox(QStringLiteral("UTM"), this);
    utm_->setObjectName(Name(F::kUtmBox));
    grid->addWidget(utm_, 8, 1);
    body().addLayout(grid);
    body().addWidget(new QLabel(FromLatin1(F::note()), this));
    // clicked reports the user's click only, so the setChecked() in load() does not come back
    // here.
    connect(utm_, &QCheckBox::clicked, this, [this](bool checked) {
      form_.setUtm(checked);
      load();
    });
    addOkCancel("OK", "Cancel", Name(F::kOkButton), Name(F::kCancelButton));
  }

 private:
  // Copies plain text without checking it. The UTM mode is not taken from the box here, because
  // the click handler has already passed it on.
  void store() override {
    form_.id = ToLatin1(id_->text());
    form_.position = position_.text();
    form_.height = ToLatin1(height_->text());
    form_.comment = ToLatin1(comment_->text());
    form_.timestamp = ToLatin1(timestamp_->text());
    form_.symbol = ToLatin1(symbol_->text());
  }
  void load() override {
    // The labels depend on the mode held by the form, so they are asked for anew on each load and
    // tell whether the zone edit is enabled.
    const shell::PositionLabels labels = form_.labels();
    labels_.show(labels);
    position_.show(form_.position, labels.zoneEnabled);
    utm_->setChecked(form_.utm());
    id_->setText(FromLatin1(form_.id));
    height_->setText(FromLatin1(form_.height));
    comment_->setText(FromLatin1(form_.comment));
    timestamp_->setText(FromLatin1(form_.timestamp));
    symbol_->setText(FromLatin1(form_.symbol));
  }

  shell::WaypointEditorForm& form_;
  QLineEdit* id_;
  PositionLabelWidgets labels_{};
  PositionEdits position_{};
  QLineEdit* height_;
  QLineEdit* comment_;
  QLineEdit* timestamp_;
  QLineEdit* symbol_;
  QCheckBox* utm_;
};

}  // namespace

// The form is held by reference while the dialog runs and must outlive this call. The result says
// how the dialog ended; the values are read from the form. The functions below follow the same
// pattern.
DialogResult RunComPortDialog(QWidget* owner, shell::ComPortForm& form) { return ComPortDialog(owner, form).run(); }

DialogResult RunAboutDialog(QWidget* owner, shell::AboutForm& form) { return AboutDialog(owner, form).run(); }

DialogResult RunDistanceDialog(QWidget* owner, shell::DistanceForm& form) {
  return DistanceDialog(owner, form).run();
}

DialogResult RunCoordinateDialog(QWidget* owner, shell::CoordinateForm& form) {
  return CoordinateDialog(owner, form).run();
}

DialogResult RunWaypointEditorDialog(QWidget* owner, shell::WaypointEditorForm& form) {
  return WaypointEditorDialog(owner, form).run();
}

}  // namespace logvane::ui::qt
