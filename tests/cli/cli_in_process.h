#pragma once
// Runs rovozo-cli in the test's own process with standard output and error captured,
// and reads back what it wrote.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>

#include "cli/cli_app.h"

namespace rovozo::test {

// Everything written to `f` since it was opened; closes it.
inline QByteArray readBack(std::FILE* f) {
    std::rewind(f);
    QByteArray text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, static_cast<qsizetype>(n));
    std::fclose(f);
    return text;
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct CliRun {
    int rc;
    QString err;
    QByteArray out;
};

inline CliRun runCli(const cli::Options& o) {
    std::FILE* err = std::tmpfile();
    std::FILE* out = std::tmpfile();
    const int rc = cli::run(o, out, err);
    const QByteArray e = readBack(err);
    return {rc, QString::fromUtf8(e), readBack(out)};
}

}  // namespace rovozo::test
