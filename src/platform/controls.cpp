#include "platform/controls.h"

namespace rovozo {

void OptionButton::setValue(bool v) {
    if (!v) {
        setQuiet(false);
        return;
    }
    if (value_) return;
    if (group) {
        for (OptionButton* b : group->members())
            if (b != this) b->setQuiet(false);
    }
    setQuiet(true);
    if (onClick) onClick();
}

void Grid::setRows(int n) {
    if (n < 0) throw ControlError("row count out of range");
    if (n == rows_) return;
    cells_.resize(static_cast<size_t>(n) * cols_);
    rows_ = n;
    if (top_ >= rows_) top_ = rows_ > 0 ? rows_ - 1 : 0;
    if (gridObserver) gridObserver({Change::Shape});
}

void Grid::setCols(int n) {
    if (n < 0) throw ControlError("column count out of range");
    if (n == cols_) return;
    std::vector<QString> cells(static_cast<size_t>(rows_) * n);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < std::min(n, cols_); ++c)
            cells[static_cast<size_t>(r) * n + c] = std::move(cells_[static_cast<size_t>(r) * cols_ + c]);
    cells_ = std::move(cells);
    cols_ = n;
    widths_.resize(n, 1000);
    aligns_.resize(n, Align::General);
    if (gridObserver) gridObserver({Change::Shape});
}

void Grid::clear() {
    for (auto& c : cells_) c.clear();
    if (gridObserver) gridObserver({Change::All});
}

}  // namespace rovozo
