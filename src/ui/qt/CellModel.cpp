#include "ui/qt/CellModel.h"

namespace logvane::ui::qt {

void CellModel::clear() {
  beginResetModel();
  columns_.clear();
  source_ = nullptr;
  rows_ = 0;
  endResetModel();
}

void CellModel::appendColumns(const std::vector<ListColumn>& columns) {
  if (columns.empty()) return;
  const int first = static_cast<int>(columns_.size());
  beginInsertColumns(QModelIndex(), first, first + static_cast<int>(columns.size()) - 1);
  columns_.insert(columns_.end(), columns.begin(), columns.end());
  endInsertColumns();
}

void CellModel::setRows(const CellTextSource* source, int count) {
  beginResetModel();
  source_ = source;
  rows_ = source != nullptr && count > 0 ? count : 0;
  endResetModel();
}

int CellModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int CellModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant CellModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || source_ == nullptr || index.row() >= rows_) return {};
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  char buffer[kCellBufferSize];
  const std::size_t n = source_->cellText(index.row(), index.column(), buffer, sizeof buffer);
  return QString::fromLatin1(buffer, static_cast<qsizetype>(n));
}

QVariant CellModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 ||
      section >= static_cast<int>(columns_.size())) {
    return {};
  }
  if (role == Qt::DisplayRole) {
    const std::string& name = columns_[static_cast<std::size_t>(section)].name;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  }
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags CellModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

}  // namespace logvane::ui::qt
