#include "ui/grid_table_model.h"

#include <algorithm>

namespace rovozo::ui {

GridTableModel::GridTableModel(Grid& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {
    fixed_ = std::clamp(grid_.fixedRows, 0, 1);
    rows_ = std::max(0, grid_.rows() - fixed_);
    cols_ = grid_.cols();
    grid_.gridObserver = [this](const Grid::Change& c) { gridChanged(c); };
}

GridTableModel::~GridTableModel() { grid_.gridObserver = nullptr; }

int GridTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int GridTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

Qt::Alignment GridTableModel::alignment(int col) const {
    if (col < 0 || col >= grid_.cols()) return Qt::AlignLeft | Qt::AlignVCenter;
    switch (grid_.colAlignment(col)) {
    case Grid::Align::Center: return Qt::AlignCenter;
    case Grid::Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QVariant GridTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int r = gridRow(index.row()), c = index.column();
    // The announced shape can only lag the grid inside a notification; never read past it.
    if (r >= grid_.rows() || c >= grid_.cols()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return grid_.textMatrix(r, c);
    case Qt::TextAlignmentRole: return QVariant::fromValue(alignment(c));
    default: return {};
    }
}

QVariant GridTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole) return gridRow(section);
        return {};
    }
    if (section < 0 || section >= grid_.cols()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return fixed_ > 0 && grid_.rows() > 0 ? grid_.textMatrix(0, section) : QString();
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignment(section));
    return {};
}

void GridTableModel::syncShape() {
    const int rows = std::max(0, grid_.rows() - fixed_);
    const int cols = grid_.cols();
    if (cols != cols_) {
        beginResetModel();
        rows_ = rows;
        cols_ = cols;
        endResetModel();
    } else if (rows > rows_) {
        // Appending is the common case (logger blocks): announce only the new rows.
        beginInsertRows(QModelIndex(), rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows(QModelIndex(), rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
    if (cols_ > 0) emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
    if (onShapeChanged) onShapeChanged();
}

void GridTableModel::gridChanged(const Grid::Change& change) {
    switch (change.kind) {
    case Grid::Change::Cell:
        if (change.row < fixed_) {
            emit headerDataChanged(Qt::Horizontal, change.col, change.col);
        } else if (tableRow(change.row) < rows_ && change.col < cols_) {
            const QModelIndex i = index(tableRow(change.row), change.col);
            emit dataChanged(i, i, {Qt::DisplayRole});
        }
        break;
    case Grid::Change::Shape: syncShape(); break;
    case Grid::Change::All:
        syncShape();
        if (rows_ > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
        break;
    case Grid::Change::TopRow:
        if (onTopRowChanged) onTopRowChanged(change.row);
        break;
    }
}

}  // namespace rovozo::ui
