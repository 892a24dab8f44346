#pragma once
// The main window, built from the shell's template in dialog units: the
// menu bar, the quick-download buttons, the instrument and status lines, the
// "&UTM" check box, "&Abort transfer", "E&xit" and the one list. Commands
// go to the handler the front end sets; the window decides nothing itself.

#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <functional>
#include <map>

#include "ui/qt/CellModel.h"

namespace logvane::ui::qt {

// Dialog units of a font: a horizontal unit is a quarter of the average
// character width, a vertical one an eighth of the character height.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  int x(int units) const;
  int y(int units) const;
  // Pixels to vertical dialog units, rounded down.
  int unitsFromPixelsY(int pixels) const;
  int baseX() const { return baseX_; }
  int baseY() const { return baseY_; }

 private:
  int baseX_;
  int baseY_;
};

class MainWindow final : public QMainWindow {
 public:
  MainWindow();

  using CommandHandler = std::function<void(int id)>;
  using UtmHandler = std::function<void(bool checked)>;
  // The close box: false keeps the window open.
  using CloseHandler = std::function<bool()>;
  void setHandlers(CommandHandler command, UtmHandler utm, CloseHandler close);
  void setCommandEnabled(int id, bool enabled);
  void setCommandChecked(int id, bool checked);

  // The window's height in dialog units (the list-size commands); the list
  // is 100 units less. The window can be resized and maximised by hand
  // beyond this, down to the template's width and the small list size;
  // the list and the text lines grow with it.
  void setHeightUnits(int height);
  int heightUnits() const { return heightUnits_; }
  const DialogUnits& units() const { return units_; }

  QLabel& instrumentLine() { return *instrument_; }
  QLabel& statusLine() { return *status_; }
  // Over the right part of the status line; hidden while no access runs.
  QProgressBar& progressBar() { return *progress_; }
  QTreeView& list() { return *list_; }
  CellModel& model() { return *model_; }
  QCheckBox& utmBox() { return *utm_; }
  QPushButton* button(int id) const;
  QAction* action(int id) const;

  // Column widths follow the font: width in characters × the average
  // character width, plus the cell's margins.
  void applyColumnWidths();
  int columnWidth(int widthChars) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMenus();
  void buildControls();
  void buildAccelerators();
  void place(QWidget& widget, int x, int y, int width, int height);
  // Stretches the list and the text lines to the form's size.
  void fitToForm();

  DialogUnits units_;
  QWidget* form_ = nullptr;
  QLabel* instrument_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QTreeView* list_ = nullptr;
  CellModel* model_ = nullptr;
  QCheckBox* utm_ = nullptr;
  std::map<int, QPushButton*> buttons_;
  std::map<int, QAction*> actions_;
  int heightUnits_ = 0;
  CommandHandler command_;
  UtmHandler utmHandler_;
  CloseHandler close_;
};

// Latin-1 bytes of the program to a Qt text and back.
QString FromLatin1(std::string_view text);
std::string ToLatin1(const QString& text);

}  // namespace logvane::ui::qt
