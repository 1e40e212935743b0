#include "cli/cli_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/safe_write.h"

namespace rovozo::cli {

namespace {

bool writeStdout(std::FILE* f, const QByteArray& bytes) {
    if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), f) != static_cast<size_t>(bytes.size()))
        return false;
    return std::fflush(f) == 0;
}

}  // namespace

bool Output::open(const QString& path, Mode mode, const QByteArray& heading) {
    path_ = path;
    mode_ = mode;
    heading_ = heading;
    if (!toStandardOutput() || heading_.isEmpty()) return true;
    if (writeStdout(stdout_, heading_)) return true;
    why_ = QStringLiteral("cannot write to standard output");
    return false;
}

bool Output::write(const QByteArray& bytes) {
    if (toStandardOutput()) {
        if (writeStdout(stdout_, bytes)) return wrote_ = true;
        why_ = QStringLiteral("cannot write to standard output");
        return false;
    }
    if (!file_.isOpen()) {
        file_.setFileName(mode_ == Mode::Staged ? partPath() : path_);
        // Unbuffered: every line is on the disk when write() returns.
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            why_ = QStringLiteral("cannot create %1: %2").arg(file_.fileName(), file_.errorString());
            return false;
        }
        if (file_.write(heading_) != heading_.size()) return writeFailed();
    }
    if (file_.write(bytes) != bytes.size()) return writeFailed();
    return wrote_ = true;
}

bool Output::writeFailed() {
    why_ = QStringLiteral("cannot write %1: %2").arg(file_.fileName(), file_.errorString());
    return false;
}

bool Output::finish() {
    if (toStandardOutput() || mode_ != Mode::Staged || !file_.isOpen()) return true;
    file_.close();
    // rename() replaces the target in one step: no moment without a whole file.
    if (std::rename(QFile::encodeName(partPath()).constData(), QFile::encodeName(path_).constData()) != 0) {
        why_ = QStringLiteral("cannot rename %1 to %2: %3")
                   .arg(partPath(), path_, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

void Output::discardPart() {
    if (toStandardOutput() || mode_ != Mode::Staged || !file_.isOpen()) return;
    file_.close();
    QFile::remove(partPath());
}

void printText(std::FILE* f, const QString& text) {
    const QByteArray b = text.toLocal8Bit();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), f);
    std::fflush(f);
}

bool writeWhole(std::FILE* standardOutput, const QString& path, const QByteArray& bytes, QString* why) {
    if (path == QLatin1String("-")) {
        if (writeStdout(standardOutput, bytes)) return true;
        if (why) *why = QStringLiteral("cannot write to standard output");
        return false;
    }
    return writeWholeFile(path, bytes, why) == WriteFailure::None;
}

}  // namespace rovozo::cli
