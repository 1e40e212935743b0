#include "platform/file_name.h"

namespace rovozo {

bool isPlainFileName(const QString& fileName) {
    // "\" is an ordinary character on Linux, but a name typed with it means a folder
    // to whoever typed it.
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..")) return false;
    return !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\')) &&
           !fileName.contains(QChar(0));
}

}  // namespace rovozo
