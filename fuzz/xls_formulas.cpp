// Fuzzes the reading of stored formula results: the input as a whole compound file
// and as a bare record stream, in both record dialects.
#include <cstddef>
#include <cstdint>

#include "files/xls_formulas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::size_t texts = 0;
    for (const auto& r : rovozo::xls::formulaResults(data, size)) texts += r.text.size();
    for (bool biff8 : {true, false})
        for (const auto& r : rovozo::xls::formulaResultsOfStream(data, size, biff8)) texts += r.text.size();
    (void)texts;
    return 0;
}
