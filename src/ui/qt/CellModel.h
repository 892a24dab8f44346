#pragma once
// The list's model: the columns and the number of rows, and nothing else.
// Each cell's text is asked of the shell's cell text source when the view
// draws it, so a list of 100 000 points costs no copy and shows at once.

#include <QAbstractTableModel>
#include <vector>

#include "ui/ListView.h"

namespace logvane::ui::qt {

class CellModel final : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  void clear();
  void appendColumns(const std::vector<ListColumn>& columns);
  void setRows(const CellTextSource* source, int count);
  const std::vector<ListColumn>& columns() const { return columns_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::vector<ListColumn> columns_;
  const CellTextSource* source_ = nullptr;
  int rows_ = 0;
};

}  // namespace logvane::ui::qt
