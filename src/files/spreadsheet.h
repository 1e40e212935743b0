#pragma once
// Spreadsheet export and import of the log grid, as ".xls" workbooks written by our
// own BIFF8 writer and read through FreeXL.
//
// Export: grid row 0 (the headings, bold) goes to sheet row 1, grid rows
// firstRow..lastRow to sheet rows 2.., grid column c to sheet column c - firstCol + 1.
// A text that reads as a number is stored as a number ("00001" -> 1), one that reads
// as a time of day as a time value shown hh:mm:ss; other texts as text.
// Import: sheet rows from 1 while column A is filled; the first column comes back
// as "00000", the second as "hh:mm:ss" (a plain number between 0 and 1 counts as a
// time of day), the others as their text.
#include <QString>

namespace rovozo {

class Dialogs;
struct MainForm;
class Grid;
struct MainForm;

namespace xls {
class Workbook;
}

class Spreadsheet {
public:
    Spreadsheet(MainForm& form, Dialogs& dialogs);

    // Exports grid `gridName` of `owner` to a new workbook at `path`. Never replaces an
    // existing file. `openAfterSaving` hands the file to the desktop's spreadsheet
    // program. Shows its own messages; returns whether the workbook was written.
    bool Save_ExcelFile(MainForm& owner, const QString& gridName, const QString& path, int firstRow, int firstCol,
                        int lastRow, int lastCol, bool openAfterSaving);

    enum class ClearFirst { No, Yes };
    // Imports sheet columns intStartExcelCol..intEndExcelCol (1 = A .. 26 = Z) into
    // grdList, from row 1 while the first of them is filled. The workbook is read and
    // checked whole first: a failure shows its message and leaves the grid unchanged.
    // With ClearFirst::Yes the grid's cells are cleared once the workbook has been
    // read. An import that ends at an empty cell while the sheet goes on below says
    // so. Formula cells give the results stored with them. Returns whether the
    // workbook was imported (false: nothing changed).
    bool Load_ExcelFile(const QString& strFileName, Grid& grdList, int intStartExcelCol, int intEndExcelCol,
                        ClearFirst clearFirst = ClearFirst::No);

    // The workbook Save_ExcelFile writes, without touching the disk.
    static void fillWorkbook(xls::Workbook& wb, const Grid& grid, int firstRow, int firstCol, int lastRow, int lastCol);

    // Largest workbook file the import reads; an export of a full grid is far smaller.
    static constexpr qint64 MaxWorkbookBytes = 128LL * 1024 * 1024;

private:
    void message(const QString& text, const QString& title, int icon);

    MainForm& form_;
    Dialogs& dialogs_;
};

}  // namespace rovozo
