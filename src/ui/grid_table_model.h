#pragma once
// A table model read straight from a Grid control model (no copy of the cells). The
// grid's fixed rows are the header; the grid reports every change through its
// gridObserver, which this model turns into the matching Qt notifications.
#include <QAbstractTableModel>

#include "platform/controls.h"
#include "ui/view_support.h"

namespace rovozo::ui {

class GridTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridTableModel(Grid& grid, QObject* parent = nullptr);
    ~GridTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Grid row of a table row and back.
    int gridRow(int tableRow) const { return tableRow + fixed_; }
    int tableRow(int gridRow) const { return gridRow - fixed_; }

    // Raised when the column shape (widths, alignments, count) changed or the grid
    // asks to show another first row.
    std::function<void()> onShapeChanged;
    std::function<void(int gridRow)> onTopRowChanged;

private:
    void gridChanged(const Grid::Change& change);
    void syncShape();
    Qt::Alignment alignment(int col) const;

    Grid& grid_;
    int fixed_ = 1;  // header rows shown
    int rows_ = 0;   // table rows announced to the views
    int cols_ = 0;
};

}  // namespace rovozo::ui
