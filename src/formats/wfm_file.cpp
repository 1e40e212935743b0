#include "formats/wfm_file.h"

#include <QFile>

#include "platform/safe_write.h"

namespace rovozo::wfm {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A valid file is at most RecordSize * len(" 255 \r\n") bytes; generous slack for other
// separators, but a bound so a wrong file choice cannot exhaust memory.
constexpr qint64 MaxFileSize = 64 * 1024;

}  // namespace

QByteArray format(const std::uint8_t* record) {
    QByteArray out;
    out.reserve(RecordSize * 7);
    for (int i = 0; i < RecordSize; ++i) {
        out.append(' ');
        out.append(QByteArray::number(record[i]));
        out.append(" \r\n");
    }
    return out;
}

bool writeFile(const QString& path, const std::uint8_t* record) {
    return writeWholeFile(path, format(record), nullptr) == WriteFailure::None;
}

ParseResult parse(const QByteArray& text) {
    ParseResult r;
    int count = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (true) {
        while (i < n && isSeparator(text[i])) ++i;
        if (i >= n) break;
        const qsizetype start = i;
        int value = 0;
        while (i < n && !isSeparator(text[i])) {
            const char c = text[i];
            if (c < '0' || c > '9') {
                r.error = QStringLiteral("value %1: \"%2\" is not a decimal number")
                              .arg(count + 1)
                              .arg(QString::fromLatin1(text.mid(start, std::min<qsizetype>(i - start + 1, 16))));
                return r;
            }
            if (value <= 255) value = value * 10 + (c - '0');  // stops growing once too big
            ++i;
        }
        if (value > 255) {
            r.error = QStringLiteral("value %1 is above 255").arg(count + 1);
            return r;
        }
        if (count >= RecordSize) {
            r.error = QStringLiteral("more than %1 values").arg(RecordSize);
            return r;
        }
        r.bytes[static_cast<size_t>(count++)] = static_cast<std::uint8_t>(value);
    }
    if (count < RecordSize) {
        r.error = QStringLiteral("only %1 of %2 values").arg(count).arg(RecordSize);
        return r;
    }
    r.ok = true;
    return r;
}

ParseResult readFile(const QString& path) {
    ParseResult r;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = file.errorString();
        return r;
    }
    if (file.size() > MaxFileSize) {
        r.error = QStringLiteral("the file is too large for a waveform record");
        return r;
    }
    const QByteArray text = file.read(MaxFileSize + 1);
    if (text.size() > MaxFileSize) {
        r.error = QStringLiteral("the file is too large for a waveform record");
        return r;
    }
    if (file.error() != QFileDevice::NoError) {
        r.error = file.errorString();
        return r;
    }
    return parse(text);
}

}  // namespace rovozo::wfm
