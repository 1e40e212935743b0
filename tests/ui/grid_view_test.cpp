// The log grid's table model reads the Grid model directly and follows its changes.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>

#include <gtest/gtest.h>

#include "ui/grid_table_model.h"

namespace rovozo::ui {
namespace {

class GridViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid.setCols(4);
        grid.setRows(13);
        const char* headings[4] = {"  R/No", "Time", "Reading", "    Remarks"};
        for (int c = 0; c < 4; ++c) grid.setTextMatrix(0, c, headings[c]);
        model = std::make_unique<GridTableModel>(grid);
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    QString cell(int tableRow, int col) { return model->data(model->index(tableRow, col), Qt::DisplayRole).toString(); }
    Grid grid;
    std::unique_ptr<GridTableModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(GridViewTest, HeadingRowIsTheHeader) {
    EXPECT_EQ(model->rowCount(), 12);
    EXPECT_EQ(model->columnCount(), 4);
    EXPECT_EQ(model->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "    Remarks");
    QSignalSpy header(model.get(), &QAbstractItemModel::headerDataChanged);
    grid.setTextMatrix(0, 1, "Clock");
    EXPECT_EQ(header.count(), 1);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Clock");
}

TEST_F(GridViewTest, CellChangeNotifiesThatCellOnly) {
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    grid.setTextMatrix(5, 2, "1.234V");
    ASSERT_EQ(changed.count(), 1);
    const auto topLeft = changed[0][0].value<QModelIndex>();
    const auto bottomRight = changed[0][1].value<QModelIndex>();
    EXPECT_EQ(topLeft, bottomRight);
    EXPECT_EQ(topLeft.row(), 4);
    EXPECT_EQ(topLeft.column(), 2);
    EXPECT_EQ(cell(4, 2), "1.234V");
}

TEST_F(GridViewTest, SeventeenThousandRowsAppendAndShrinkBack) {
    tester.reset();  // it re-checks the whole model on every change
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    QTableView view;
    view.setModel(model.get());
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.resize(400, 300);
    // Logger blocks grow the grid a row at a time and fill each row.
    for (int r = 13; r <= 17001; ++r) {
        grid.setRows(r + 1);
        grid.setTextMatrix(r, 0, QString::number(r));
        grid.setTextMatrix(r, 2, QStringLiteral("%1mV").arg(r % 1000));
    }
    EXPECT_EQ(model->rowCount(), 17001);
    EXPECT_EQ(inserted.count(), 17001 - 13 + 1);
    EXPECT_EQ(reset.count(), 0);  // appending never resets the view
    EXPECT_EQ(cell(17000, 0), "17001");
    EXPECT_EQ(cell(17000, 2), "1mV");
    grid.setTopRow(17001);
    // Clear: back to 13 rows, all cells empty, header kept by the caller.
    grid.setRows(13);
    grid.clear();
    EXPECT_EQ(model->rowCount(), 12);
    EXPECT_EQ(cell(11, 0), "");
    EXPECT_EQ(view.model()->rowCount(), 12);
}

TEST_F(GridViewTest, TopRowScrollsTheView) {
    int shownRow = -1;
    model->onTopRowChanged = [&](int gridRow) { shownRow = gridRow; };
    grid.setTopRow(7);
    EXPECT_EQ(shownRow, 7);
    EXPECT_EQ(model->tableRow(7), 6);
}

TEST_F(GridViewTest, ColumnChangeResetsAndAlignmentIsReported) {
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    grid.setColAlignment(2, Grid::Align::Right);
    EXPECT_EQ(model->data(model->index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);
    grid.setCols(5);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model->columnCount(), 5);
}

TEST_F(GridViewTest, ReadsNothingOutsideTheGrid) {
    grid.setRows(0);
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(model->data(model->index(3, 1), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model->headerData(9, Qt::Horizontal, Qt::DisplayRole).isValid());
}

}  // namespace
}  // namespace rovozo::ui
