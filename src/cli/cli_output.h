#pragma once
// Where a command's data goes: standard output for "-", else a file written so that
// what arrived is never lost and a good file is never replaced by a half-written one.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>

namespace rovozo::cli {

class Output {
public:
    enum class Mode {
        Stream,  // lines reach the file as they are written
        Staged,  // lines go to PATH.part; finish() renames it to PATH
    };
    explicit Output(std::FILE* standardOutput) : stdout_(standardOutput) {}

    // Where the data will go. `heading` goes first: at once to standard output, with
    // the first data into a file, which is created (or emptied) only then, so that a
    // run that brings nothing leaves an existing file as it was.
    bool open(const QString& path, Mode mode, const QByteArray& heading = {});
    bool write(const QByteArray& bytes);
    // Staged: renames the part file into place (replacing PATH). Nothing to do otherwise.
    bool finish();
    // Removes the part file (its rows went into another form of the file).
    void discardPart();

    bool wroteData() const { return wrote_; }
    bool toStandardOutput() const { return path_ == QLatin1String("-"); }
    QString path() const { return path_; }
    QString partPath() const { return path_ + QStringLiteral(".part"); }
    // What went wrong, after a failed call.
    QString why() const { return why_; }

private:
    bool writeFailed();

    std::FILE* stdout_;
    QString path_;
    Mode mode_ = Mode::Stream;
    QByteArray heading_;
    QFile file_;
    bool wrote_ = false;
    QString why_;
};

// Text in the local encoding, flushed at once (messages, help, short answers).
void printText(std::FILE* f, const QString& text);

// A whole file at once; "-" writes to `standardOutput`. An existing file is replaced
// only by a complete new one.
bool writeWhole(std::FILE* standardOutput, const QString& path, const QByteArray& bytes, QString* why);

}  // namespace rovozo::cli
