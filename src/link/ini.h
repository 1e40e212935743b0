#pragma once
// The program's INI file: one value read or written at a time, as the settings have
// always been kept. Sections and keys are matched without regard to case; names may
// contain blanks ("System ID").
#include <QString>

namespace rovozo::ini {

// Largest INI file read; the program's own is a few hundred bytes. A larger file, or
// anything at the path that is not an ordinary file, counts as one that cannot be read.
constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;

// True for an existing ordinary file; false for an empty path or on any error.
bool FileExist(const QString& path);

// The value, at most 1023 characters and cut at the first NUL; empty when the file,
// section or key is missing or the file cannot be read.
QString GetIni(const QString& section, const QString& key, const QString& file);

// True when the file can be read as INI text: an ordinary file of at most
// MaxFileBytes that the reader accepts.
bool IniReadable(const QString& file);

// True when the file holds `key` in `section` (an empty value counts).
bool HasIni(const QString& section, const QString& key, const QString& file);

// Writes one value, creating file, section and key as needed. The file is replaced
// in one step (temporary file in the same folder, then rename), so a failed write
// leaves the previous file intact. Line breaks in the value become blanks, so a value
// can never add lines of its own. Returns false when nothing was written, also when
// an existing file could not be read (it is then left alone rather than replaced by
// a file holding just this value).
bool PutIni(const QString& section, const QString& key, const QString& value, const QString& file);

}  // namespace rovozo::ini
