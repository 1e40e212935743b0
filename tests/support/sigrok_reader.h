#pragma once
// Reads a sigrok session file with Debian's sigrok-cli, the independent reader of the
// session tests: "--show" for the sample rate, the channels and the sample count, and
// "-O csv" for the samples.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace rovozo::test {

struct SigrokRead {
    bool ok = false;
    QString error;  // sigrok-cli's standard error when it fails
    std::uint64_t samplerate = 0;
    QStringList channels;
    std::uint64_t sampleCount = 0;
    std::vector<std::vector<double>> rows;  // one per sample, one value per channel
};

inline bool haveSigrokCli() { return !QStandardPaths::findExecutable(QStringLiteral("sigrok-cli")).isEmpty(); }

inline std::optional<QByteArray> runSigrokCli(const QStringList& args, QString* err) {
    QProcess p;
    p.start(QStringLiteral("sigrok-cli"), args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        if (err) *err = QStringLiteral("sigrok-cli did not finish");
        return std::nullopt;
    }
    const QByteArray errText = p.readAllStandardError();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (err) *err = QString::fromUtf8(errText);
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

// A CSV line of numbers ("1.5,nan,-2e-09"): its values, else nothing. sigrok-cli also
// prints per-channel lines ("CHA: 1.50 V DC") and the units line, which are not rows.
inline std::optional<std::vector<double>> numberRow(const QByteArray& line) {
    std::vector<double> values;
    for (const QByteArray& field : line.split(',')) {
        const std::string s = field.trimmed().toStdString();
        if (s.empty()) return std::nullopt;
        char* end = nullptr;
        const double v = std::strtod(s.c_str(), &end);
        if (end != s.c_str() + s.size()) return std::nullopt;
        values.push_back(v);
    }
    return values;
}

inline SigrokRead readSigrok(const QString& path) {
    SigrokRead r;
    const auto show = runSigrokCli({QStringLiteral("-i"), path, QStringLiteral("--show")}, &r.error);
    if (!show) return r;
    for (const QByteArray& raw : show->split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1String("Samplerate: ")))
            r.samplerate = line.mid(12).toULongLong();
        else if (line.startsWith(QLatin1String("Analog sample count: ")))
            r.sampleCount = line.mid(21).toULongLong();
        else if (line.startsWith(QLatin1String("- ")) && line.endsWith(QLatin1String(": analog")))
            r.channels << line.mid(2, line.size() - 2 - 8);
    }
    const auto csv = runSigrokCli({QStringLiteral("-i"), path, QStringLiteral("-O"), QStringLiteral("csv")}, &r.error);
    if (!csv) return r;
    for (const QByteArray& line : csv->split('\n')) {
        if (line.startsWith(';')) continue;
        if (auto row = numberRow(line); row && static_cast<qsizetype>(row->size()) == r.channels.size())
            r.rows.push_back(*row);
    }
    r.ok = true;
    return r;
}

}  // namespace rovozo::test
