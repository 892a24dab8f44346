#include "ui/qt/Dialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <vector>

#include "formats/files/TrackChoiceForm.h"
#include "formats/waypoints/WaypointFields.h"
#include "protocols/flytec/TrackListForm.h"
#include "shell/AnalysisDialogs.h"
#include "shell/BatchRun.h"
#include "shell/IgcDialogs.h"
#include "shell/TrackDialogs.h"
#include "ui/qt/FormDialog.h"
#include "ui/qt/MainWindow.h"

namespace logvane::ui::qt {

namespace {

QMessageBox::Icon IconOf(Icon icon) {
  switch (icon) {
    case Icon::Stop:
      return QMessageBox::Critical;
    case Icon::Warning:
      return QMessageBox::Warning;
    case Icon::Question:
      return QMessageBox::Question;
    case Icon::Information:
      return QMessageBox::Information;
    case Icon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

std::vector<QMessageBox::StandardButton> ButtonsOf(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok:
      return {QMessageBox::Ok};
    case Buttons::OkCancel:
      return {QMessageBox::Ok, QMessageBox::Cancel};
    case Buttons::YesNo:
      return {QMessageBox::Yes, QMessageBox::No};
    case Buttons::YesNoCancel:
      return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case Buttons::RetryCancel:
      return {QMessageBox::Retry, QMessageBox::Cancel};
  }
  return {QMessageBox::Ok};
}

Answer AnswerOf(int button, const Message& message) {
  switch (button) {
    case QMessageBox::Ok:
      return Answer::Ok;
    case QMessageBox::Cancel:
      return Answer::Cancel;
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    case QMessageBox::Retry:
      return Answer::Retry;
    default:
      // Closed another way: the box's escape answer.
      return message.buttons == Buttons::Ok ? Answer::Ok
             : message.buttons == Buttons::YesNo ? Answer::No
                                                 : Answer::Cancel;
  }
}

// Rows of a list, several selectable, in list order.
QListWidget* MultiSelectionList(QWidget& parent, int controlId, const std::vector<std::string>& rows) {
  auto* list = new QListWidget(&parent);
  list->setObjectName(Name(controlId));
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (const std::string& row : rows) list->addItem(FromLatin1(row));
  return list;
}

std::vector<int> SelectedRows(const QListWidget& list) {
  std::vector<int> rows;
  for (int row = 0; row < list.count(); ++row) {
    if (list.item(row)->isSelected()) rows.push_back(row);
  }
  return rows;
}

void SelectRows(QListWidget& list, const std::vector<int>& rows) {
  list.clearSelection();
  for (const int row : rows) {
    if (QListWidgetItem* item = list.item(row)) item->setSelected(true);
  }
  if (!rows.empty() && list.item(rows.front()) != nullptr) {
    list.setCurrentRow(rows.front(), QItemSelectionModel::NoUpdate);
  }
}

// The track list as a table under the headings of the entries' fields,
// several rows selectable, in list order; wide enough for every field.
QTreeWidget* TrackTable(QWidget& parent, const protocols::flytec::TrackListForm& form) {
  using protocols::flytec::TrackListForm;
  auto* table = new QTreeWidget(&parent);
  table->setObjectName(Name(TrackListForm::kListControl));
  table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setRootIsDecorated(false);
  table->setItemsExpandable(false);
  table->setAllColumnsShowFocus(true);
  table->setUniformRowHeights(true);
  QStringList headings;
  for (const std::string_view heading : TrackListForm::kColumnHeadings) headings << FromLatin1(heading);
  table->setHeaderLabels(headings);
  table->header()->setSectionsClickable(false);
  table->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (int row = 0; row < static_cast<int>(form.rows().size()); ++row) {
    QStringList cells;
    for (const std::string& field : form.rowFields(row)) cells << FromLatin1(field);
    table->addTopLevelItem(new QTreeWidgetItem(cells));  // owned by the table
  }
  int width = 2 * table->frameWidth() + table->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  for (int column = 0; column < table->columnCount(); ++column) {
    table->resizeColumnToContents(column);
    table->setColumnWidth(column, table->columnWidth(column) + table->fontMetrics().averageCharWidth() * 2);
    width += table->columnWidth(column);
  }
  table->setMinimumWidth(width);
  return table;
}

std::vector<int> SelectedRows(const QTreeWidget& table) {
  std::vector<int> rows;
  for (int row = 0; row < table.topLevelItemCount(); ++row) {
    if (table.topLevelItem(row)->isSelected()) rows.push_back(row);
  }
  return rows;
}

void SelectRows(QTreeWidget& table, const std::vector<int>& rows) {
  table.clearSelection();
  for (const int row : rows) {
    if (QTreeWidgetItem* item = table.topLevelItem(row)) item->setSelected(true);
  }
  if (!rows.empty() && table.topLevelItem(rows.front()) != nullptr) {
    table.setCurrentItem(table.topLevelItem(rows.front()), 0, QItemSelectionModel::NoUpdate);
  }
}

class TrackListDialog final : public FormDialog {
 public:
  TrackListDialog(QWidget* owner, protocols::flytec::TrackListForm& form) : FormDialog(owner, form), form_(form) {
    list_ = TrackTable(*this, form);
    body().addWidget(list_);
    addButton("OK", kOkButtonName, [this] { pressOk(); }, true);
    addButton("&All", Name(protocols::flytec::TrackListForm::kAllButton), [this] {
      form_.selectAll();
      load();
      pressOk();
    });
    addButton("Cancel", kCancelButtonName, [this] { reject(); });
  }

 private:
  void store() override { form_.selectedRows = SelectedRows(*list_); }
  void load() override { SelectRows(*list_, form_.selectedRows); }

  protocols::flytec::TrackListForm& form_;
  QTreeWidget* list_;
};

class TrackChoiceDialog final : public FormDialog {
 public:
  TrackChoiceDialog(QWidget* owner, formats::TrackChoiceForm& form) : FormDialog(owner, form), form_(form) {
    using F = formats::TrackChoiceForm;
    body().addWidget(new QLabel(FromLatin1(F::kPrompt), this));
    body().addWidget(new QLabel(FromLatin1(F::kColumnHeading), this));
    list_ = new QListWidget(this);
    list_->setObjectName(QString::fromLatin1(kTrackChoiceListName));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const std::string& row : form.rows()) list_->addItem(FromLatin1(row));
    body().addWidget(list_);
    addOkCancel();
  }

 private:
  void store() override {
    const std::vector<int> rows = SelectedRows(*list_);
    form_.selectedRow = rows.empty() ? -1 : rows.front();
  }
  void load() override {
    SelectRows(*list_, form_.selectedRow >= 0 ? std::vector<int>{form_.selectedRow} : std::vector<int>{});
  }

  formats::TrackChoiceForm& form_;
  QListWidget* list_;
};

class SplitLogDialog final : public FormDialog {
 public:
  SplitLogDialog(QWidget* owner, shell::SplitLogForm& form) : FormDialog(owner, form), form_(form) {
    body().addWidget(new QLabel(FromLatin1(shell::SplitLogForm::text1()), this));
    body().addWidget(new QLabel(FromLatin1(shell::SplitLogForm::text2()), this));
    list_ = MultiSelectionList(*this, shell::SplitLogForm::kListControl, form.lines());
    body().addWidget(list_);
    addOkCancel();
  }

 private:
  void store() override { form_.selectedLines = SelectedRows(*list_); }
  void load() override { SelectRows(*list_, form_.selectedLines); }

  shell::SplitLogForm& form_;
  QListWidget* list_;
};

class TrackGapTimeDialog final : public FormDialog {
 public:
  TrackGapTimeDialog(QWidget* owner, shell::TrackGapTimeForm& form) : FormDialog(owner, form), form_(form) {
    auto* grid = new QGridLayout;
    minutes_ = addLineEdit(*grid, 0, "Minutes", Name(shell::TrackGapTimeForm::kMinutesControl), 0);
    body().addLayout(grid);
    addOkCancel();
  }

 private:
  void store() override { form_.minutes = ToLatin1(minutes_->text()); }
  void load() override { minutes_->setText(FromLatin1(form_.minutes)); }

  shell::TrackGapTimeForm& form_;
  QLineEdit* minutes_;
};

class LoopFlightGapDialog final : public FormDialog {
 public:
  LoopFlightGapDialog(QWidget* owner, shell::LoopFlightGapForm& form) : FormDialog(owner, form), form_(form) {
    body().addWidget(new QLabel(FromLatin1(shell::LoopFlightGapForm::prompt()), this));
    auto* grid = new QGridLayout;
    gap_ = addLineEdit(*grid, 0, "Gap (m)", QString::fromLatin1(kLoopFlightGapName),
                       shell::LoopFlightGapForm::kReadLimit);
    body().addLayout(grid);
    // A refusal puts the gap in force back into the field.
    addButton("OK", kOkButtonName, [this] {
      pressOk();
      load();
    }, true);
    addButton("Cancel", kCancelButtonName, [this] { reject(); });
  }

 private:
  void store() override { form_.gap = ToLatin1(gap_->text()); }
  void load() override { gap_->setText(FromLatin1(form_.gap)); }

  shell::LoopFlightGapForm& form_;
  QLineEdit* gap_;
};

class NewTrackLogDialog final : public FormDialog {
 public:
  NewTrackLogDialog(QWidget* owner, shell::NewTrackLogForm& form) : FormDialog(owner, form), form_(form) {
    using F = shell::NewTrackLogForm;
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Current track log"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("New track log"), this), 0, 2);
    const struct {
      const char* label;
      int current;
      const std::string& currentText;
      int incoming;
      const std::string& incomingText;
    } rows[] = {
        {"First position", F::kCurrentFirstControl, form.texts.current.first, F::kNewFirstControl,
         form.texts.incoming.first},
        {"Last position", F::kCurrentLastControl, form.texts.current.last, F::kNewLastControl,
         form.texts.incoming.last},
        {"Duration", F::kCurrentDurationControl, form.texts.current.duration, F::kNewDurationControl,
         form.texts.incoming.duration},
    };
    int line = 1;
    for (const auto& row : rows) {
      grid->addWidget(new QLabel(FromLatin1(row.label), this), line, 0);
      grid->addWidget(Field(row.current, row.currentText), line, 1);
      grid->addWidget(Field(row.incoming, row.incomingText), line, 2);
      ++line;
    }
    body().addLayout(grid);
    addButton(core::kOverwriteButtonText, Name(F::kOverwriteButton),
              [this] { choose(shell::NewTrackLogChoice::Overwrite); });
    addButton(core::kAppendButtonText, Name(F::kAppendButton),
              [this] { choose(shell::NewTrackLogChoice::Append); });
    addButton(core::kCancelButtonText, Name(F::kCancelButton), [this] {
      form_.choice = shell::NewTrackLogChoice::Cancel;
      reject();
    });
  }

 private:
  QLineEdit* Field(int controlId, const std::string& text) {
    auto* field = new QLineEdit(FromLatin1(text), this);
    field->setObjectName(Name(controlId));
    field->setReadOnly(true);
    // Room for a whole date and time.
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00  00:00:00")) +
                           2 * field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8);
    return field;
  }
  void choose(shell::NewTrackLogChoice choice) {
    form_.choice = choice;
    pressOk();
  }

  shell::NewTrackLogForm& form_;
};

class ModifyWaypointIdDialog final : public FormDialog {
 public:
  using F = formats::waypoints::ModifyWaypointIdForm;
  using A = formats::waypoints::IdAnswer;
  ModifyWaypointIdDialog(QWidget* owner, F& form) : FormDialog(owner, form), form_(form) {
    body().addWidget(new QLabel(FromLatin1(form.idText), this));
    body().addWidget(new QLabel(FromLatin1(F::kQuestion), this));
    addButton(F::kYesText, QString::fromLatin1(kModifyIdYesName), [this] { choose(A::Yes); }, true);
    addButton(F::kYesToAllText, QString::fromLatin1(kModifyIdYesToAllName), [this] { choose(A::YesToAll); });
    addButton(F::kNoText, QString::fromLatin1(kModifyIdNoName), [this] { choose(A::No); });
    addButton(F::kCancelText, QString::fromLatin1(kCancelButtonName), [this] {
      form_.answer = A::Cancel;
      reject();
    });
  }

 private:
  void choose(A answer) {
    form_.answer = answer;
    pressOk();
  }

  F& form_;
};

class RotateTrackDialog final : public FormDialog {
 public:
  RotateTrackDialog(QWidget* owner, shell::RotateTrackForm& form) : FormDialog(owner, form), form_(form) {
    using F = shell::RotateTrackForm;
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Start position"), this), 0, 0, 1, 2);
    startLatitude_ = addLineEdit(*grid, 1, "Latitude", Name(F::kStartLatitudeControl), F::kFieldLimit);
    startLongitude_ = addLineEdit(*grid, 2, "Longitude", Name(F::kStartLongitudeControl), F::kFieldLimit);
    grid->addWidget(new QLabel(QStringLiteral("End position"), this), 3, 0, 1, 2);
    endLatitude_ = addLineEdit(*grid, 4, "Latitude", Name(F::kEndLatitudeControl), F::kFieldLimit);
    endLongitude_ = addLineEdit(*grid, 5, "Longitude", Name(F::kEndLongitudeControl), F::kFieldLimit);
    body().addLayout(grid);
    addOkCancel();
  }

 private:
  void store() override {
    form_.startLatitude = ToLatin1(startLatitude_->text());
    form_.startLongitude = ToLatin1(startLongitude_->text());
    form_.endLatitude = ToLatin1(endLatitude_->text());
    form_.endLongitude = ToLatin1(endLongitude_->text());
  }
  void load() override {
    startLatitude_->setText(FromLatin1(form_.startLatitude));
    startLongitude_->setText(FromLatin1(form_.startLongitude));
    endLatitude_->setText(FromLatin1(form_.endLatitude));
    endLongitude_->setText(FromLatin1(form_.endLongitude));
  }

  shell::RotateTrackForm& form_;
  QLineEdit* startLatitude_;
  QLineEdit* startLongitude_;
  QLineEdit* endLatitude_;
  QLineEdit* endLongitude_;
};

class OwnerNameDialog final : public FormDialog {
 public:
  OwnerNameDialog(QWidget* owner, shell::OwnerNameForm& form) : FormDialog(owner, form), form_(form) {
    auto* grid = new QGridLayout;
    name_ = addLineEdit(*grid, 0, shell::OwnerNameForm::prompt().data(), Name(shell::OwnerNameForm::kNameControl),
                        form.length());
    body().addLayout(grid);
    addOkCancel("OK", "Cancel", Name(1014), Name(1015));
  }

 private:
  void store() override { form_.name = ToLatin1(name_->text()); }
  void load() override { name_->setText(FromLatin1(form_.name)); }

  shell::OwnerNameForm& form_;
  QLineEdit* name_;
};

// The two name boxes exclude each other: each click goes through the form.
struct NameBoxes {
  QCheckBox* longName;
  QCheckBox* shortName;
};

template <class Fields>
NameBoxes AddNameBoxes(QWidget& dialog, QVBoxLayout& body, Fields& fields, const char* longText,
                       const char* shortText) {
  NameBoxes boxes{new QCheckBox(FromLatin1(longText), &dialog), new QCheckBox(FromLatin1(shortText), &dialog)};
  boxes.longName->setObjectName(QStringLiteral("longName"));
  boxes.shortName->setObjectName(QStringLiteral("shortName"));
  QObject::connect(boxes.longName, &QCheckBox::clicked, &dialog, [&fields, boxes](bool checked) {
    fields.setLongName(checked);
    boxes.shortName->setChecked(fields.shortName());
  });
  QObject::connect(boxes.shortName, &QCheckBox::clicked, &dialog, [&fields, boxes](bool checked) {
    fields.setShortName(checked);
    boxes.longName->setChecked(fields.longName());
  });
  body.addWidget(boxes.longName);
  body.addWidget(boxes.shortName);
  return boxes;
}

template <class Fields>
void StoreNameBoxes(const NameBoxes& boxes, Fields& fields) {
  if (boxes.longName->isChecked() != fields.longName()) fields.setLongName(boxes.longName->isChecked());
  if (boxes.shortName->isChecked() != fields.shortName()) fields.setShortName(boxes.shortName->isChecked());
}

template <class Fields>
void LoadNameBoxes(const NameBoxes& boxes, const Fields& fields) {
  boxes.longName->setChecked(fields.longName());
  boxes.shortName->setChecked(fields.shortName());
}

class IgcFileFormatDialog final : public FormDialog {
 public:
  IgcFileFormatDialog(QWidget* owner, shell::IgcFileFormatForm& form) : FormDialog(owner, form), form_(form) {
    using F = formats::igc::IgcFileForm;
    auto* grid = new QGridLayout;
    pilot_ = addLineEdit(*grid, 0, "&Pilot", QStringLiteral("pilot"), F::kPilotLimit);
    flightNumber_ =
        addLineEdit(*grid, 1, "&Flight # (1-35)", QStringLiteral("flightNumber"), F::kFlightNumberLimit);
    frSerial_ = addLineEdit(*grid, 2, "FR serial no.", QStringLiteral("frSerial"), F::kFrSerialLimit);
    grid->addWidget(new QLabel(QStringLiteral("3 alpha/num"), this), 2, 2);
    gliderType_ = addLineEdit(*grid, 3, "&Glider Type", QStringLiteral("gliderType"), F::kTextLimit);
    gliderId_ = addLineEdit(*grid, 4, "Glider &ID", QStringLiteral("gliderId"), F::kTextLimit);
    site_ = addLineEdit(*grid, 5, "&Site", QStringLiteral("site"), F::kTextLimit);
    class_ = addLineEdit(*grid, 6, "&Class", QStringLiteral("competitionClass"), F::kTextLimit);
    body().addLayout(grid);
    names_ = AddNameBoxes(*this, body(), form.fields, "Save with IGC long file name",
                          "Save with IGC short file name");
    security_ = new QCheckBox(QStringLiteral("Save with G Security record"), this);
    security_->setObjectName(QStringLiteral("securityRecord"));
    enl_ = new QCheckBox(QStringLiteral("Add ENL from trk depth"), this);
    enl_->setObjectName(QStringLiteral("addEnl"));
    body().addWidget(security_);
    body().addWidget(enl_);
    addOkCancel("&Save", "Cancel");
  }

 private:
  void store() override {
    formats::igc::IgcFileForm& f = form_.fields;
    f.pilot = ToLatin1(pilot_->text());
    f.flightNumber = ToLatin1(flightNumber_->text());
    f.frSerial = ToLatin1(frSerial_->text());
    f.gliderType = ToLatin1(gliderType_->text());
    f.gliderId = ToLatin1(gliderId_->text());
    f.site = ToLatin1(site_->text());
    f.competitionClass = ToLatin1(class_->text());
    StoreNameBoxes(names_, f);
    f.securityRecord = security_->isChecked();
    f.addEnl = enl_->isChecked();
  }
  void load() override {
    const formats::igc::IgcFileForm& f = form_.fields;
    pilot_->setText(FromLatin1(f.pilot));
    flightNumber_->setText(FromLatin1(f.flightNumber));
    frSerial_->setText(FromLatin1(f.frSerial));
    gliderType_->setText(FromLatin1(f.gliderType));
    gliderId_->setText(FromLatin1(f.gliderId));
    site_->setText(FromLatin1(f.site));
    class_->setText(FromLatin1(f.competitionClass));
    LoadNameBoxes(names_, f);
    security_->setChecked(f.securityRecord);
    enl_->setChecked(f.addEnl);
  }

  shell::IgcFileFormatForm& form_;
  QLineEdit* pilot_;
  QLineEdit* flightNumber_;
  QLineEdit* frSerial_;
  QLineEdit* gliderType_;
  QLineEdit* gliderId_;
  QLineEdit* site_;
  QLineEdit* class_;
  NameBoxes names_{};
  QCheckBox* security_;
  QCheckBox* enl_;
};

class SaveRawIgcDialog final : public FormDialog {
 public:
  SaveRawIgcDialog(QWidget* owner, shell::SaveRawIgcForm& form) : FormDialog(owner, form), form_(form) {
    auto* grid = new QGridLayout;
    flightNumber_ = addLineEdit(*grid, 0, "&Flight # (1-35)", QStringLiteral("flightNumber"),
                                formats::igc::RawIgcSaveForm::kFlightNumberLimit);
    body().addLayout(grid);
    names_ = AddNameBoxes(*this, body(), form.fields, "Save with IGC &long file name",
                          "Save with IGC &short file name");
    addOkCancel("&Save", "&Cancel");
  }

 private:
  void store() override {
    form_.fields.flightNumber = ToLatin1(flightNumber_->text());
    StoreNameBoxes(names_, form_.fields);
  }
  void load() override {
    flightNumber_->setText(FromLatin1(form_.fields.flightNumber));
    LoadNameBoxes(names_, form_.fields);
  }

  shell::SaveRawIgcForm& form_;
  QLineEdit* flightNumber_;
  NameBoxes names_{};
};

}  // namespace

Answer RunMessageBox(QWidget* owner, const Message& message) {
  QMessageBox box(IconOf(message.icon), FromLatin1(message.caption), FromLatin1(message.text),
                  QMessageBox::NoButton, owner);
  const std::vector<QMessageBox::StandardButton> buttons = ButtonsOf(message.buttons);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    QAbstractButton* button = box.addButton(buttons[i]);
    if (i < message.buttonLabels.size() && button != nullptr) button->setText(FromLatin1(message.buttonLabels[i]));
  }
  const std::size_t preselected =
      std::min(static_cast<std::size_t>(std::max(message.defaultButton, 0)), buttons.size() - 1);
  box.setDefaultButton(buttons[preselected]);
  return AnswerOf(box.exec(), message);
}

DialogResult RunTrackListDialog(QWidget* owner, protocols::flytec::TrackListForm& form) {
  return TrackListDialog(owner, form).run();
}

DialogResult RunSplitLogDialog(QWidget* owner, shell::SplitLogForm& form) {
  return SplitLogDialog(owner, form).run();
}

DialogResult RunTrackGapTimeDialog(QWidget* owner, shell::TrackGapTimeForm& form) {
  return TrackGapTimeDialog(owner, form).run();
}

DialogResult RunNewTrackLogDialog(QWidget* owner, shell::NewTrackLogForm& form) {
  return NewTrackLogDialog(owner, form).run();
}

DialogResult RunRotateTrackDialog(QWidget* owner, shell::RotateTrackForm& form) {
  return RotateTrackDialog(owner, form).run();
}

DialogResult RunOwnerNameDialog(QWidget* owner, shell::OwnerNameForm& form) {
  return OwnerNameDialog(owner, form).run();
}

DialogResult RunIgcFileFormatDialog(QWidget* owner, shell::IgcFileFormatForm& form) {
  return IgcFileFormatDialog(owner, form).run();
}

DialogResult RunModifyWaypointIdDialog(QWidget* owner, formats::waypoints::ModifyWaypointIdForm& form) {
  return ModifyWaypointIdDialog(owner, form).run();
}

DialogResult RunLoopFlightGapDialog(QWidget* owner, shell::LoopFlightGapForm& form) {
  return LoopFlightGapDialog(owner, form).run();
}

DialogResult RunTrackChoiceDialog(QWidget* owner, formats::TrackChoiceForm& form) {
  return TrackChoiceDialog(owner, form).run();
}

DialogResult RunSaveRawIgcDialog(QWidget* owner, shell::SaveRawIgcForm& form) {
  return SaveRawIgcDialog(owner, form).run();
}

}  // namespace logvane::ui::qt
