#include "ui/qt/StatisticsDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "analysis/FlightStatisticsForm.h"
#include "ui/qt/Barogram.h"
#include "ui/qt/Dialogs.h"
#include "ui/qt/MainWindow.h"

namespace logvane::ui::qt {

namespace {

// The boxes and the clipboard of the dialog itself, on the GUI thread.
class DialogSeams final : public MessageBoxes, public Clipboard {
 public:
  explicit DialogSeams(QWidget& owner) : owner_(owner) {}
  Answer showMessage(const Message& message) override { return RunMessageBox(&owner_, message); }
  bool setClipboardText(std::string_view text) override {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    clipboard->setText(FromLatin1(text));
    return true;
  }

 private:
  QWidget& owner_;
};

QTableWidget* DistanceTable(QWidget* parent, const char* name, int rows) {
  auto* table = new QTableWidget(rows, 5, parent);
  table->setObjectName(QString::fromLatin1(name));
  table->setHorizontalHeaderLabels({"Pos.", "Time", "Latitude", "Longitude", "Distance (km)"});
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->setMinimumHeight(table->horizontalHeader()->height() + 24 * rows + 4);
  return table;
}

void SetRow(QTableWidget& table, int row, const analysis::DistanceRow& r) {
  table.setVerticalHeaderItem(row, new QTableWidgetItem(FromLatin1(r.letter)));
  const std::string* cells[] = {&r.position, &r.time, &r.latitude, &r.longitude, &r.distance};
  for (int c = 0; c < 5; ++c) table.setItem(row, c, new QTableWidgetItem(FromLatin1(*cells[c])));
}

class StatisticsDialog final : public QDialog {
 public:
  StatisticsDialog(QWidget* owner, analysis::FlightStatisticsForm& form)
      : QDialog(owner), form_(form), seams_(*this) {
    setWindowTitle(FromLatin1(form.dialogTitle()));
    auto* layout = new QVBoxLayout(this);  // owned by the dialog, as are all widgets below

    const analysis::SummaryFields& s = form.summary();
    auto* figures = new QGridLayout;
    const struct {
      const char* label;
      std::string first;
      std::string second;
    } rows[] = {{"Date (UTC)", s.date, ""},
                {"Start / Finish (UTC)", s.start, s.finish},
                {"Duration (hh:mm:ss)", s.duration, ""},
                {"Max./ min. height", s.maxHeight, s.minHeight},
                {"Max. mean/top speed", s.maxMeanSpeed, s.topSpeed},
                {"Total distance", s.totalDistance, ""}};
    int line = 0;
    for (const auto& row : rows) {
      figures->addWidget(new QLabel(FromLatin1(row.label), this), line, 0);
      figures->addWidget(new QLabel(FromLatin1(row.first), this), line, 1);
      figures->addWidget(new QLabel(FromLatin1(row.second), this), line, 2);
      ++line;
    }
    layout->addLayout(figures);

    layout->addWidget(new QLabel(QStringLiteral("Greatest distance between any two points:"), this));
    twoPoints_ = DistanceTable(this, kTwoPointTableName, 2);
    layout->addWidget(twoPoints_);
    layout->addWidget(new QLabel(QStringLiteral("Greatest distance using 5 points:"), this));
    fivePoints_ = DistanceTable(this, kFivePointTableName, 6);
    layout->addWidget(fivePoints_);

    exact_ = new QCheckBox(FromLatin1(analysis::kExactCheckText), this);
    exact_->setObjectName(QString::fromLatin1(kExactCheckName));
    connect(exact_, &QCheckBox::toggled, this, [this](bool on) {
      form_.setExact(on);
      refresh();
    });
    exactResult_ = new QLabel(this);
    exactResult_->setObjectName(QString::fromLatin1(kExactResultName));
    auto* exactRow = new QHBoxLayout;
    exactRow->addWidget(exact_);
    exactRow->addWidget(exactResult_, 1);
    layout->addLayout(exactRow);

    barogram_ = new BarogramView(this);
    barogram_->setObjectName(QString::fromLatin1(kBarogramName));
    layout->addWidget(barogram_);

    status_ = new QLabel(this);
    status_->setObjectName(QString::fromLatin1(kStatusName));
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(new QLabel(QStringLiteral("Status"), this));
    statusRow->addWidget(status_, 1);
    layout->addLayout(statusRow);

    auto* descriptionLabel = new QLabel(QStringLiteral("&Log description (max. 8000 chars.):"), this);
    description_ = new QPlainTextEdit(this);
    description_->setObjectName(QString::fromLatin1(kDescriptionName));
    descriptionLabel->setBuddy(description_);
    layout->addWidget(descriptionLabel);
    layout->addWidget(description_);

    auto* buttons = new QHBoxLayout;
    addButton(*buttons, "&Save", kSaveButtonName, [this] {
      storeDescription();
      form_.save(seams_);
    });
    addButton(*buttons, "&Halt computation", kHaltButtonName, [this] {
      form_.halt();
      refresh();
    });
    addButton(*buttons, "&Copy to Clipboard", kCopyButtonName, [this] {
      form_.copyToClipboard(seams_, seams_);
      refresh();
    });
    addButton(*buttons, "E&xit", kExitButtonName, [this] { reject(); });
    layout->addLayout(buttons);

    barogram_->setBarogram(form_.barogram());
    refresh();
    // The worker's texts come in through the form; the dialog looks for
    // them while it is open.
    auto* timer = new QTimer(this);
    timer->setInterval(50);
    connect(timer, &QTimer::timeout, this, [this] { refresh(); });
    timer->start();
  }

  void reject() override {
    storeDescription();
    form_.exit();
    QDialog::reject();
  }

 private:
  void addButton(QHBoxLayout& row, const char* text, const char* name, std::function<void()> pressed) {
    auto* button = new QPushButton(FromLatin1(text), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [pressed = std::move(pressed)] { pressed(); });
    row.addWidget(button);
  }

  void storeDescription() {
    std::string text = ToLatin1(description_->toPlainText());
    if (text.size() > analysis::kDescriptionLimit) text.resize(analysis::kDescriptionLimit);
    form_.description = std::move(text);
  }

  void refresh() {
    const analysis::StatisticsSnapshot shown = form_.snapshot();
    if (shown.version == version_) return;
    const bool finished = shown.done && !doneShown_;
    version_ = shown.version;
    status_->setText(FromLatin1(shown.status));
    exactResult_->setText(FromLatin1(shown.exactLine));
    for (int r = 0; r < 2; ++r) SetRow(*twoPoints_, r, shown.twoPoints[static_cast<std::size_t>(r)]);
    for (int r = 0; r < 5; ++r) SetRow(*fivePoints_, r, shown.fivePoints[static_cast<std::size_t>(r)]);
    SetRow(*fivePoints_, 5, {"Sum", "", "", "", "", shown.fivePointSum});
    if (finished) {
      doneShown_ = true;
      barogram_->setBarogram(form_.barogram());
    }
  }

  analysis::FlightStatisticsForm& form_;
  DialogSeams seams_;
  QTableWidget* twoPoints_;
  QTableWidget* fivePoints_;
  QCheckBox* exact_;
  QLabel* exactResult_;
  BarogramView* barogram_;
  QLabel* status_;
  QPlainTextEdit* description_;
  std::uint64_t version_ = ~std::uint64_t{0};
  bool doneShown_ = false;
};

}  // namespace

DialogResult RunFlightStatisticsDialog(QWidget* owner, analysis::FlightStatisticsForm& form) {
  StatisticsDialog dialog(owner, form);
  dialog.exec();
  return DialogResult::Ok;
}

}  // namespace logvane::ui::qt
