#include "ui/qt/OlcDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "analysis/OlcForm.h"
#include "ui/qt/Dialogs.h"
#include "ui/qt/FormDialog.h"
#include "ui/qt/MainWindow.h"

namespace logvane::ui::qt {

namespace {

class DialogBoxes final : public MessageBoxes {
 public:
  explicit DialogBoxes(QWidget& owner) : owner_(owner) {}
  Answer showMessage(const Message& message) override { return RunMessageBox(&owner_, message); }

 private:
  QWidget& owner_;
};

QString Name(const char* base, int index, const char* suffix = "") {
  return QString::fromLatin1(base) + QString::number(index) + QString::fromLatin1(suffix);
}

class OlcDialog final : public FormDialog {
 public:
  OlcDialog(QWidget* owner, analysis::OlcForm& form) : FormDialog(owner, form), form_(form), boxes_(*this) {
    auto* fields = new QGridLayout;
    constexpr std::size_t kText = analysis::OlcForm::kTextLimit;
    int row = 0;
    firstName_ = addLineEdit(*fields, row++, "&First name", kOlcFirstNameName, kText);
    lastName_ = addLineEdit(*fields, row++, "&Last name", kOlcLastNameName, kText);
    birthDate_ = addLineEdit(*fields, row++, "&Birth date (dd.mm.yy)", kOlcBirthDateName, kText);
    class_ = addList(*fields, row++, "&Class", kOlcClassName);
    for (const analysis::OlcGliderClass& c : analysis::OlcGliderClasses()) class_->addItem(FromLatin1(c.text));
    gliderType_ = addLineEdit(*fields, row++, "Glider &type", kOlcGliderTypeName, kText);
    callSign_ = addLineEdit(*fields, row++, "Call si&gn", kOlcCallSignName, kText);
    startPlace_ = addLineEdit(*fields, row++, "Start &place", kOlcStartPlaceName, kText);
    region_ = addList(*fields, row++, "&Region", kOlcRegionName);
    for (const analysis::OlcRegion& r : analysis::OlcRegions()) region_->addItem(FromLatin1(r.text));
    flightNumber_ = addLineEdit(*fields, row++, "Flight &number (1-35)", kOlcFlightNumberName,
                                analysis::OlcForm::kFlightNumberLimit);
    longFileName_ = new QCheckBox(QStringLiteral("Long file&name"), this);
    longFileName_->setObjectName(QString::fromLatin1(kOlcLongFileNameName));
    addEnl_ = new QCheckBox(QStringLiteral("Add ENL from track depth"), this);
    addEnl_->setObjectName(QString::fromLatin1(kOlcAddEnlName));
    fields->addWidget(longFileName_, row, 0);
    fields->addWidget(addEnl_, row, 1);
    body().addLayout(fields);

    auto* content = new QWidget;
    auto* sections = new QVBoxLayout(content);
    const analysis::OlcSnapshot shown = form.snapshot();
    for (int s = 0; s < 5; ++s) {
      auto* box = new QGroupBox(FromLatin1(shown.sections[static_cast<std::size_t>(s)].title), content);
      auto* boxLayout = new QVBoxLayout(box);
      auto* table = new QTableWidget(0, 5, box);
      table->setObjectName(Name(kOlcSectionName, s));
      table->setHorizontalHeaderLabels({"Pos.", "Time", "Latitude", "Longitude", "Distance"});
      table->setEditTriggers(QAbstractItemView::NoEditTriggers);
      table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
      // Tall enough for the section's rows: A, B; A to E; A to C; A to E.
      const int rows = s == 0 ? 2 : s == 2 ? 3 : 5;
      table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      table->setFixedHeight(table->horizontalHeader()->sizeHint().height() +
                            rows * table->verticalHeader()->defaultSectionSize() + 2 * table->frameWidth());
      auto* lines = new QLabel(box);
      lines->setObjectName(Name(kOlcSectionName, s, "Lines"));
      boxLayout->addWidget(table);
      boxLayout->addWidget(lines);
      sections->addWidget(box);
      tables_[s] = table;
      lines_[s] = lines;
    }
    auto* finalRow = new QHBoxLayout;
    finalRow->addWidget(new QLabel(QStringLiteral("Final result"), content));
    finalResult_ = new QLabel(content);
    finalResult_->setObjectName(QString::fromLatin1(kOlcFinalResultName));
    finalRow->addWidget(finalResult_, 1);
    sections->addLayout(finalRow);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setMinimumSize(720, 420);
    body().addWidget(scroll);

    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(new QLabel(QStringLiteral("Status"), this));
    status_ = new QLabel(this);
    status_->setObjectName(QString::fromLatin1(kOlcStatusName));
    statusRow->addWidget(status_, 1);
    progress_ = new QLabel(QStringLiteral(" "), this);
    progress_->setObjectName(QString::fromLatin1(kOlcProgressName));
    statusRow->addWidget(progress_);
    body().addLayout(statusRow);

    addButton("&Halt", kOlcHaltButtonName, [this] { form_.halt(); });
    addButton("Save &OLC only", kOlcSaveOlcButtonName, [this] { save(false); });
    addButton("&Save with IGC", kOlcSaveWithIgcButtonName, [this] { save(true); });
    addButton("E&xit", kOlcExitButtonName, [this] { reject(); });

    refresh();
    // The worker's texts come in through the form; the dialog looks for
    // them while it is open, and shows the progress every 500 ms.
    auto* texts = new QTimer(this);
    texts->setInterval(50);
    connect(texts, &QTimer::timeout, this, [this] { refresh(); });
    texts->start();
    auto* progress = new QTimer(this);
    progress->setInterval(500);
    connect(progress, &QTimer::timeout, this, [this] { progress_->setText(FromLatin1(form_.progressText())); });
    progress->start();
  }

  void reject() override {
    form_.exit();
    FormDialog::reject();
  }

 protected:
  void load() override {
    firstName_->setText(FromLatin1(form_.firstName));
    lastName_->setText(FromLatin1(form_.lastName));
    birthDate_->setText(FromLatin1(form_.birthDate));
    class_->setCurrentIndex(form_.classIndex);
    gliderType_->setText(FromLatin1(form_.gliderType));
    callSign_->setText(FromLatin1(form_.callSign));
    startPlace_->setText(FromLatin1(form_.startPlace));
    region_->setCurrentIndex(form_.regionIndex);
    flightNumber_->setText(FromLatin1(form_.flightNumber));
    longFileName_->setChecked(form_.longFileName);
    addEnl_->setChecked(form_.addEnl);
  }

  void store() override {
    form_.firstName = ToLatin1(firstName_->text());
    form_.lastName = ToLatin1(lastName_->text());
    form_.birthDate = ToLatin1(birthDate_->text());
    form_.classIndex = class_->currentIndex();
    form_.gliderType = ToLatin1(gliderType_->text());
    form_.callSign = ToLatin1(callSign_->text());
    form_.startPlace = ToLatin1(startPlace_->text());
    form_.regionIndex = region_->currentIndex();
    form_.flightNumber = ToLatin1(flightNumber_->text());
    form_.longFileName = longFileName_->isChecked();
    form_.addEnl = addEnl_->isChecked();
  }

 private:
  QComboBox* addList(QGridLayout& grid, int row, const char* label, const char* name) {
    auto* list = new QComboBox(this);
    list->setObjectName(QString::fromLatin1(name));
    auto* text = new QLabel(FromLatin1(label), this);
    text->setBuddy(list);
    grid.addWidget(text, row, 0);
    grid.addWidget(list, row, 1);
    return list;
  }

  void save(bool withIgc) {
    store();
    form_.save(withIgc, boxes_);
  }

  void refresh() {
    const analysis::OlcSnapshot shown = form_.snapshot();
    if (shown.version == version_) return;
    version_ = shown.version;
    status_->setText(FromLatin1(shown.status));
    for (std::size_t s = 0; s < shown.sections.size(); ++s) {
      const analysis::OlcSectionView& section = shown.sections[s];
      QTableWidget& table = *tables_[s];
      table.setRowCount(static_cast<int>(section.rows.size()));
      for (std::size_t r = 0; r < section.rows.size(); ++r) {
        const analysis::DistanceRow& row = section.rows[r];
        const auto at = static_cast<int>(r);
        table.setVerticalHeaderItem(at, new QTableWidgetItem(FromLatin1(row.letter)));
        const std::string* cells[] = {&row.position, &row.time, &row.latitude, &row.longitude, &row.distance};
        for (int c = 0; c < 5; ++c) table.setItem(at, c, new QTableWidgetItem(FromLatin1(*cells[c])));
      }
      std::string text;
      for (const std::string& line : section.lines) text += (text.empty() ? "" : "\n") + line;
      lines_[s]->setText(FromLatin1(text));
    }
    finalResult_->setText(FromLatin1(shown.finalResult));
  }

  analysis::OlcForm& form_;
  DialogBoxes boxes_;
  QLineEdit* firstName_;
  QLineEdit* lastName_;
  QLineEdit* birthDate_;
  QLineEdit* callSign_;
  QLineEdit* gliderType_;
  QLineEdit* startPlace_;
  QLineEdit* flightNumber_;
  QComboBox* class_;
  QComboBox* region_;
  QCheckBox* longFileName_;
  QCheckBox* addEnl_;
  QTableWidget* tables_[5] = {};
  QLabel* lines_[5] = {};
  QLabel* finalResult_;
  QLabel* status_;
  QLabel* progress_;
  std::uint64_t version_ = ~std::uint64_t{0};
};

}  // namespace

DialogResult RunOlcDialog(QWidget* owner, analysis::OlcForm& form) {
  OlcDialog dialog(owner, form);
  dialog.run();
  return DialogResult::Ok;
}

}  // namespace logvane::ui::qt
