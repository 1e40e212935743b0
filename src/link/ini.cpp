#include "link/ini.h"

#include "platform/safe_write.h"

#include <QFile>
#include <QFileInfo>

// UTF-8 is stored as it is (no wide-character conversion); the packaged header keeps
// its template bodies behind SI_IMPLEMENTATION.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <string>

namespace rovozo::ini {

namespace {

constexpr int MaxValueLength = 1023;

enum class Load { Ok, Missing, Failed };

Load loadIni(const QString& file, CSimpleIniA& ini) {
    ini.SetUnicode(true);
    ini.SetMultiKey(false);
    ini.SetMultiLine(false);
    ini.SetSpaces(false);  // key=value, as the file has always been written
    const QFileInfo info(file);
    if (!info.exists()) return Load::Missing;
    // A folder, pipe or device of that name could make the read wait or never end.
    if (!info.isFile() || info.size() > MaxFileBytes) return Load::Failed;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return Load::Failed;
    const QByteArray data = f.read(MaxFileBytes + 1);
    if (f.error() != QFileDevice::NoError || data.size() > MaxFileBytes) return Load::Failed;
    return ini.LoadData(data.constData(), static_cast<size_t>(data.size())) == SI_OK ? Load::Ok : Load::Failed;
}

std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }

QString singleLine(QString value) {
    for (QChar& c : value)
        if (c == QChar('\r') || c == QChar('\n') || c == QChar(u'\0')) c = QChar(' ');
    return value;
}

}  // namespace

bool FileExist(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

QString GetIni(const QString& section, const QString& key, const QString& file) {
    CSimpleIniA ini;
    if (loadIni(file, ini) != Load::Ok) return {};
    const char* v = ini.GetValue(utf8(section).c_str(), utf8(key).c_str(), "");
    QString value = QString::fromUtf8(v ? v : "");
    const qsizetype nul = value.indexOf(QChar(u'\0'));
    if (nul >= 0) value.truncate(nul);
    if (value.size() > MaxValueLength) value.truncate(MaxValueLength);
    return value;
}

bool IniReadable(const QString& file) {
    CSimpleIniA ini;
    return loadIni(file, ini) == Load::Ok;
}

bool HasIni(const QString& section, const QString& key, const QString& file) {
    CSimpleIniA ini;
    return loadIni(file, ini) == Load::Ok && ini.GetValue(utf8(section).c_str(), utf8(key).c_str()) != nullptr;
}

bool PutIni(const QString& section, const QString& key, const QString& value, const QString& file) {
    if (file.isEmpty()) return false;
    CSimpleIniA ini;
    if (loadIni(file, ini) == Load::Failed) return false;
    if (ini.SetValue(utf8(section).c_str(), utf8(key).c_str(), utf8(singleLine(value)).c_str()) < 0) return false;
    std::string text;
    if (ini.Save(text) != SI_OK) return false;
    return writeWholeFile(file, QByteArray(text.data(), static_cast<qsizetype>(text.size())), nullptr) ==
           WriteFailure::None;
}

}  // namespace rovozo::ini
