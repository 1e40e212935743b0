#pragma once
// The one rule for the names of the files the program writes: a name is a plain
// file name, so a file never lands outside the folder it is meant for.
#include <QString>

namespace rovozo {

// True for a name without a folder separator ("/" or "\"), without NUL, and other
// than "", "." and "..". `fileName` is the whole name, extension included.
bool isPlainFileName(const QString& fileName);

}  // namespace rovozo
