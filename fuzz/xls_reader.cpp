// Fuzzes the workbook import: the input is written as an ".xls" file and loaded
// into the log grid of a fresh program context.
#include <cstddef>
#include <cstdint>

#include "file_fuzz_support.h"
#include "files/spreadsheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rovozo::fuzzing::FileHarness h;
    QString path = h.put("in.xls", data, size);
    rovozo::Grid& g = h.ctx->form.grdLog;
    h.ctx->spreadsheet->Load_ExcelFile(path, g, 1, 4);
    // Whatever happened, the grid is consistent and every cell can be read.
    for (int r = 0; r < g.rows(); ++r)
        for (int c = 0; c < g.cols(); ++c) (void)g.textMatrix(r, c).size();
    return 0;
}
