#pragma once
// Writes a whole file so that an existing file is replaced only by a complete new
// one. Writes unbuffered and checks every byte count: with a buffered QSaveFile a
// short write (disk full, file-size limit) can go unnoticed and the truncated file
// would be committed over the good one. Only an ordinary file (or a link to one) is
// replaced: a device, a pipe or a folder of that name is refused.
#include <QByteArray>
#include <QString>

namespace rovozo {

enum class WriteFailure { None, Create, Write };

// On failure, *why says what went wrong and the previous file (if any) is untouched.
WriteFailure writeWholeFile(const QString& path, const QByteArray& bytes, QString* why);

}  // namespace rovozo
