#pragma once
// The results a spreadsheet program stores with each formula cell of an ".xls"
// workbook (BIFF FORMULA records, with the STRING record that carries a text
// result). FreeXL skips formula cells; this fills them in with what the program
// showed when it saved the file. Plain C++ over bytes, no Qt: it runs in the reader's
// child process, and every length it reads is checked against the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rovozo::xls {

struct FormulaResult {
    enum class Type { Number, Text, Empty };
    std::uint32_t row = 0;
    std::uint16_t col = 0;
    Type type = Type::Empty;
    double number = 0.0;  // Number
    std::string text;     // Text, UTF-8; a boolean is "TRUE" / "FALSE", an error "#DIV/0!" etc.
};

// Longest text result taken; the rest of a longer one is dropped.
constexpr std::size_t MaxFormulaTextChars = 32767;

// The formula results of the first worksheet of the compound file `data` (its
// "Workbook" stream, BIFF8, or "Book", BIFF5), in file order. A file that is not a
// compound file or whose streams do not hold together gives what could be read
// before the damage, often nothing.
std::vector<FormulaResult> formulaResults(const unsigned char* data, std::size_t size);

// The same for a bare workbook stream (the records themselves). `biff8` selects
// 16-bit text; BIFF5 text is taken as Latin-1.
std::vector<FormulaResult> formulaResultsOfStream(const unsigned char* stream, std::size_t size, bool biff8);

}  // namespace rovozo::xls
