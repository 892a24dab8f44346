#include "ui/qt/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenuBar>
#include <QShortcut>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "shell/Commands.h"

namespace logvane::ui::qt {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The template's font: 8 points of the system's sans-serif face.
QFont DialogFont() {
  QFont font = QApplication::font();
  font.setPointSize(8);
  return font;
}

}  // namespace

QString FromLatin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToLatin1(const QString& text) { return text.toLatin1().toStdString(); }

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const double average =
      metrics.horizontalAdvance(FromLatin1(kAlphabet)) / static_cast<double>(kAlphabet.size());
  baseX_ = std::max(1, static_cast<int>(std::lround(average)));
  baseY_ = std::max(1, metrics.height());
}

int DialogUnits::x(int units) const { return (units * baseX_ + 2) / 4; }
int DialogUnits::y(int units) const { return (units * baseY_ + 4) / 8; }
int DialogUnits::unitsFromPixelsY(int pixels) const { return pixels * 8 / baseY_; }

MainWindow::MainWindow() : units_(DialogFont()) {
  setFont(DialogFont());
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(FromLatin1(shell::kInitialTitle));
  form_ = new QWidget(this);  // owned by the window, as are all widgets below
  form_->installEventFilter(this);
  setCentralWidget(form_);
  buildMenus();
  buildControls();
  progress_ = new QProgressBar(form_);
  progress_->setObjectName(QStringLiteral("progress"));
  progress_->hide();
  buildAccelerators();
  setHeightUnits(shell::kDefaultWindowHeight);
}

void MainWindow::setHandlers(CommandHandler command, UtmHandler utm, CloseHandler close) {
  command_ = std::move(command);
  utmHandler_ = std::move(utm);
  close_ = std::move(close);
}

void MainWindow::buildMenus() {
  for (const shell::Menu& menu : shell::MenuBar()) {
    QMenu* popup = menuBar()->addMenu(FromLatin1(menu.title));
    for (const shell::MenuItem& item : menu.items) {
      QAction* action = popup->addAction(FromLatin1(item.text));
      const int id = item.id;
      action->setData(id);
      action->setEnabled(false);
      for (const int toggle : shell::ToggleCommands()) {
        if (toggle == id) action->setCheckable(true);
      }
      connect(action, &QAction::triggered, this, [this, id] {
        if (command_) command_(id);
      });
      actions_[id] = action;
    }
  }
}

void MainWindow::place(QWidget& widget, int x, int y, int width, int height) {
  widget.setGeometry(units_.x(x), units_.y(y), units_.x(width), units_.y(height));
}

void MainWindow::buildControls() {
  for (const shell::ControlTemplate& c : shell::MainWindowControls()) {
    QString text = FromLatin1(c.text);
    text.remove(QLatin1Char('\r'));
    QWidget* widget = nullptr;
    switch (c.kind) {
      case shell::ControlKind::StaticText: {
        auto* label = new QLabel(text, form_);
        label->setTextFormat(Qt::PlainText);
        if (c.id == shell::control::kInstrumentLine) instrument_ = label;
        if (c.id == shell::control::kStatusLine) status_ = label;
        if (c.id == shell::control::kSelectLabel) {
          label->setTextFormat(Qt::AutoText);  // shows the mnemonic
          label->setText(text);
        }
        widget = label;
        break;
      }
      case shell::ControlKind::ListView: {
        list_ = new QTreeView(form_);
        model_ = new CellModel(list_);
        list_->setModel(model_);
        list_->setRootIsDecorated(false);
        list_->setItemsExpandable(false);
        list_->setUniformRowHeights(true);  // rows are never measured one by one
        list_->setAllColumnsShowFocus(true);
        list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list_->setSelectionBehavior(QAbstractItemView::SelectRows);
        list_->setSortingEnabled(false);
        list_->header()->setSectionsClickable(false);
        list_->header()->setStretchLastSection(false);
        list_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        widget = list_;
        break;
      }
      case shell::ControlKind::PushButton: {
        auto* button = new QPushButton(text, form_);
        button->setEnabled(false);
        button->setAutoDefault(false);
        const int id = c.id;
        connect(button, &QPushButton::clicked, this, [this, id] {
          if (command_) command_(id);
        });
        buttons_[id] = button;
        widget = button;
        break;
      }
      case shell::ControlKind::CheckBox: {
        utm_ = new QCheckBox(text, form_);
        connect(utm_, &QCheckBox::clicked, this, [this](bool checked) {
          if (utmHandler_) utmHandler_(checked);
        });
        widget = utm_;
        break;
      }
    }
    widget->setObjectName(QString::number(c.id));
    place(*widget, c.x, c.y, c.width, c.height);
  }
  for (QObject* child : form_->children()) {
    auto* label = qobject_cast<QLabel*>(child);
    if (label != nullptr && label->objectName() == QString::number(shell::control::kSelectLabel)) {
      label->setBuddy(list_);
    }
  }
}

void MainWindow::buildAccelerators() {
  for (const shell::Accelerator& a : shell::Accelerators()) {
    Qt::KeyboardModifiers modifiers = Qt::ControlModifier;
    if (a.alt) modifiers |= Qt::AltModifier;
    if (a.shift) modifiers |= Qt::ShiftModifier;
    auto* shortcut =
        new QShortcut(QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(a.key))), this);
    const int id = a.id;
    connect(shortcut, &QShortcut::activated, this, [this, id] {
      if (command_) command_(id);
    });
  }
}

void MainWindow::setCommandEnabled(int id, bool enabled) {
  // Commands are disabled only where their part of the program is missing.
  const QString tip = enabled ? QString() : FromLatin1(shell::kMissingPartTip);
  if (QAction* a = action(id)) {
    a->setEnabled(enabled);
    a->setStatusTip(tip);
    a->setToolTip(enabled ? QString() : tip);
  }
  if (QPushButton* b = button(id)) {
    b->setEnabled(enabled);
    b->setStatusTip(tip);
    b->setToolTip(tip);
  }
}

void MainWindow::setCommandChecked(int id, bool checked) {
  if (QAction* a = action(id)) {
    a->setCheckable(true);
    a->setChecked(checked);
  }
}

QPushButton* MainWindow::button(int id) const {
  const auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second;
}

QAction* MainWindow::action(int id) const {
  const auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void MainWindow::setHeightUnits(int height) {
  heightUnits_ = height;
  // The window may be made larger by hand; the template's width and the
  // small list size are the least it takes.
  const int menu = menuBar()->sizeHint().height();
  setMinimumSize(units_.x(shell::kWindowWidth), units_.y(shell::kSmallWindowHeight) + menu);
  if (isMaximized() || isFullScreen()) showNormal();
  resize(units_.x(shell::kWindowWidth), units_.y(height) + menu);
  form_->resize(units_.x(shell::kWindowWidth), units_.y(height));
  fitToForm();
}

void MainWindow::fitToForm() {
  // The list and the two text lines take what the window gives beyond the
  // template's size; at that size they are where the template puts them.
  const int extraWidth = std::max(0, form_->width() - units_.x(shell::kWindowWidth));
  const int extraHeight = form_->height() - units_.y(heightUnits_);
  for (const shell::ControlTemplate& c : shell::MainWindowControls()) {
    if (c.kind == shell::ControlKind::ListView) {
      list_->setGeometry(units_.x(c.x), units_.y(c.y), units_.x(c.width) + extraWidth,
                         std::max(1, units_.y(heightUnits_ - shell::kListHeightMargin) + extraHeight));
    } else if (c.id == shell::control::kInstrumentLine || c.id == shell::control::kStatusLine) {
      QLabel* line = c.id == shell::control::kInstrumentLine ? instrument_ : status_;
      line->setGeometry(units_.x(c.x), units_.y(c.y), units_.x(c.width) + extraWidth, units_.y(c.height));
      if (line == status_) {
        const int width = line->width() * 2 / 5;
        progress_->setGeometry(line->x() + line->width() - width, line->y(), width, line->height());
      }
    }
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_ && event->type() == QEvent::Resize) fitToForm();
  return QMainWindow::eventFilter(watched, event);
}

int MainWindow::columnWidth(int widthChars) const {
  // The average width of the letters, as the dialog units use it, and the
  // margins the view draws around a cell's text.
  const int margin = 2 * (list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1);
  return widthChars * units_.baseX() + margin;
}

void MainWindow::applyColumnWidths() {
  for (std::size_t i = 0; i < model_->columns().size(); ++i) {
    list_->header()->resizeSection(static_cast<int>(i),
                                   columnWidth(model_->columns()[i].widthChars));
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (close_ && !close_()) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace logvane::ui::qt
