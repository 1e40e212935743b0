#include "files/spreadsheet.h"

#include "form/main_form.h"
#include "platform/services.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "formats/cell_text.h"
#include "files/file_commands.h"
#include "platform/safe_write.h"
#include "files/xls_reader.h"
#include "formats/table_workbook.h"
#include "formats/xls_writer.h"

namespace rovozo {

namespace {

// One imported cell as the grid's text: `role` 0 = record number, 1 = time, 2 = other.
QString importText(const xls::CellValue& v, int role) {
    using K = xls::CellValue::Kind;
    switch (v.kind) {
    case K::Empty: return {};
    case K::Number:
        if (role == 0) return celltext::recordNumber(v.number);
        // A time typed without a time format is stored as a plain fraction of a day.
        if (role == 1)
            if (auto t = celltext::dayFractionAsTime(v.number)) return *t;
        return celltext::generalNumber(v.number);
    case K::Text:
        if (role == 0) return celltext::asRecordNumber(v.text);
        if (role == 1) return celltext::asTimeOfDay(v.text);
        return v.text;
    case K::Time:
    case K::DateTime: return role == 1 ? celltext::asTimeOfDay(v.text) : v.text;
    case K::Date: return role == 1 ? QStringLiteral("00:00:00") : v.text;
    }
    return {};
}

}  // namespace

Spreadsheet::Spreadsheet(MainForm& form, Dialogs& dialogs) : form_(form), dialogs_(dialogs) {}

void Spreadsheet::message(const QString& text, const QString& title, int icon) {
    dialogs_.message(text, title, static_cast<MsgIcon>(icon), MsgButtons::Ok);
}

void Spreadsheet::fillWorkbook(xls::Workbook& wb, const Grid& grid, int firstRow, int firstCol, int lastRow,
                               int lastCol) {
    // Headings in sheet row 1, then rows firstRow..lastRow.
    xls::fillWorkbook(wb, lastRow - firstRow + 2, lastCol - firstCol + 1, [&](int row, int col) {
        return grid.textMatrix(row == 0 ? 0 : firstRow + row - 1, firstCol + col);
    });
}

bool Spreadsheet::Save_ExcelFile(MainForm& owner, const QString& gridName, const QString& path, int firstRow,
                                 int firstCol, int lastRow, int lastCol, bool openAfterSaving) {
    const QString appTitle = owner.frmMain.caption();
    Grid* grid = gridName == owner.grdLog.name ? &owner.grdLog : nullptr;
    if (!grid) {
        message(QStringLiteral("Can not find the file"), QStringLiteral("Error !!"), int(MsgIcon::None));
        return false;
    }
    if (QFileInfo::exists(path)) {
        message(path + QStringLiteral(" is Exist."), QStringLiteral("INFORMATION"), int(MsgIcon::Information));
        return false;
    }
    if (grid->rows() < 2 || grid->cols() < 1 || grid->textMatrix(1, 0).isEmpty()) {
        message(QStringLiteral("None Data. Please check again!! "), appTitle, int(MsgIcon::None));
        return false;
    }
    // Numbered like the traditional file errors: 9 range, 52 bad name, 75 access, 61 write.
    auto failure = [&](int number, const QString& why) {
        message(why, QString::number(number), int(MsgIcon::None));
        return false;
    };
    if (firstCol < 0 || lastCol >= grid->cols() || firstCol > lastCol || firstRow < 1 || lastRow >= grid->rows() ||
        firstRow > lastRow + 1)
        return failure(9, QStringLiteral("The rows or columns to export lie outside the grid."));
    if (lastRow - firstRow + 2 > xls::MaxRows || lastCol - firstCol + 1 > xls::MaxCols)
        return failure(9, QStringLiteral("The grid has more rows or columns than a workbook holds (%1 rows, %2 "
                                         "columns).")
                              .arg(xls::MaxRows)
                              .arg(xls::MaxCols));
    QString name = QFileInfo(path).fileName();
    if (path.contains(QChar(0)) || name.isEmpty()) return failure(52, QStringLiteral("Bad file name: ") + path);
    QByteArray bytes;
    try {
        xls::Workbook wb;
        fillWorkbook(wb, *grid, firstRow, firstCol, lastRow, lastCol);
        bytes = wb.toBytes();
    } catch (const xls::XlsError& e) {
        return failure(9, QString::fromUtf8(e.what()));
    }
    QString why;
    switch (writeWholeFile(path, bytes, &why)) {
    case WriteFailure::None: break;
    case WriteFailure::Create: return failure(75, why);
    case WriteFailure::Write: return failure(61, why);
    }
    message(QStringLiteral("Complete Excel file: ") + path, appTitle, int(MsgIcon::None));
    if (openAfterSaving) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return true;
}

bool Spreadsheet::Load_ExcelFile(const QString& strFileName, Grid& grdList, int intStartExcelCol, int intEndExcelCol,
                                 ClearFirst clearFirst) {
    QFileInfo info(strFileName);
    if (!info.exists() || !info.isFile()) {
        message(strFileName + QStringLiteral("\r\n 파일이 존재하지 않습니다."), QStringLiteral("파일 찾기"),
                int(MsgIcon::Exclamation));
        return false;
    }
    Window& owner = form_.frmMain;
    owner.setBusyPointer(true);
    auto fail = [&](const QString& why) {
        owner.setBusyPointer(false);
        message(why, QStringLiteral("Error!!"), int(MsgIcon::Critical));
        return false;
    };
    if (intStartExcelCol < 1 || intEndExcelCol > 26 || intStartExcelCol > intEndExcelCol)
        return fail(QStringLiteral("The columns to import must lie between A and Z."));
    if (info.size() > MaxWorkbookBytes)
        return fail(QStringLiteral("%1 is too large for a logger workbook.").arg(strFileName));
    // The whole sheet is read and checked before the grid changes, so a workbook that
    // cannot be imported leaves the grid as it was.
    xls::Reader book;
    if (!book.open(strFileName)) return fail(book.error());
    const unsigned firstCol = static_cast<unsigned>(intStartExcelCol - 1);
    auto columnA = [&](int n) { return book.cell(static_cast<unsigned>(n - 1), firstCol); };
    int rowsToImport = 0;
    while (columnA(rowsToImport + 1).kind != xls::CellValue::Kind::Empty) {
        if (++rowsToImport > FileCommands::MaxLoadedRows)
            return fail(QStringLiteral("%1 has more rows than the log grid holds (%2); nothing was loaded.")
                            .arg(strFileName)
                            .arg(FileCommands::MaxLoadedRows));
    }

    if (clearFirst == ClearFirst::Yes) grdList.clear();
    grdList.setRows(15);
    for (int n = 1; n <= rowsToImport; ++n) {
        if (celltext::leadingNumber(grdList.tag) == 0.0) {
            // First import into this grid: it takes the imported columns.
            grdList.clear();
            grdList.setCols(intEndExcelCol - intStartExcelCol + 1);
            grdList.setRows(2);
            grdList.tag = QStringLiteral("1");
        }
        if (grdList.rows() <= n) grdList.setRows(n + 1);
        for (int col = intStartExcelCol; col <= intEndExcelCol; ++col) {
            int gridCol = col - intStartExcelCol;
            if (gridCol >= grdList.cols()) break;
            auto v = book.cell(static_cast<unsigned>(n - 1), static_cast<unsigned>(col - 1));
            grdList.setTextMatrix(n - 1, gridCol, importText(v, std::min(col - intStartExcelCol, 2)));
        }
    }
    owner.setBusyPointer(false);

    // Column A ended the import; say so when the sheet goes on below that row.
    const auto last = book.lastFilledRow();
    if (!last || *last < static_cast<unsigned>(rowsToImport)) return true;
    const int stopRow = rowsToImport + 1;
    const QString cause = columnA(stopRow).formula ? QStringLiteral("holds a formula without a stored result")
                                                   : QStringLiteral("is empty");
    const QString cell = QChar(u'A' + intStartExcelCol - 1) + QString::number(stopRow);
    message(QStringLiteral("The import stopped early at row %1 of the sheet: its cell %2 %3. The sheet goes on "
                           "down to row %4, which was not imported; %5 rows were imported.")
                .arg(QString::number(stopRow), cell, cause, QString::number(*last + 1), QString::number(rowsToImport)),
            owner.caption(), int(MsgIcon::Exclamation));
    return true;
}

}  // namespace rovozo
