// Fuzzes the Load button's readers: the first byte picks the kind of file (".txt",
// ".wfm" or ".trd"), the rest is the file, loaded into a fresh program context.
#include <cstddef>
#include <cstdint>

#include "file_fuzz_support.h"
#include "files/file_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    rovozo::fuzzing::FileHarness h;
    rovozo::MainForm& f = h.ctx->form;
    const int kind = data[0] % 3;
    const char* ext[] = {".txt", ".wfm", ".trd"};
    h.put(QString("in") + ext[kind], data + 1, size - 1);
    h.dialogs.choice = QString("/elsewhere/in.chosen") + ext[kind];
    if (kind == 1) {
        f.panScon.setVisible(true);
        h.ctx->files->cmdLoad_Click(0);
    } else {
        f.panScon.setVisible(false);
        f.panTrd.setVisible(kind == 2);
        h.ctx->files->cmdLoad_Click(1);
    }
    for (int r = 0; r < f.grdLog.rows(); ++r)
        for (int c = 0; c < f.grdLog.cols(); ++c) (void)f.grdLog.textMatrix(r, c).size();
    return 0;
}
