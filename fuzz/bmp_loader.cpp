// Fuzz target: a picture file opened in the capture window (File > Open).
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

#include "capture/capture.h"
#include "file_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_bmp_loader";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    rovozo::fuzzing::FileHarness h;
    h.dialogs.choice = h.put("picture.bmp", data, size);
    h.ctx->capture->mnuOpen_Click();
    if (auto* w = h.ctx->capture->existingWindow()) (void)w->picture().sizeInBytes();
    return 0;
}
