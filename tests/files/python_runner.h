#pragma once
// Runs a Python 3 snippet that needs a given module, for checks against independent
// spreadsheet readers and writers. The system interpreter is preferred, since the
// Debian modules are installed for it.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace rovozo::test {

struct PythonOutput {
    int exitCode = -1;
    QByteArray out, err;
};

// The interpreter that can import `module`, or nothing.
inline std::optional<QString> pythonWith(const QString& module) {
    for (const QString& exe : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(exe, {QStringLiteral("-c"), QStringLiteral("import ") + module});
        if (!p.waitForFinished(60000)) { p.kill(); p.waitForFinished(); continue; }
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return exe;
    }
    return std::nullopt;
}

inline PythonOutput runPython(const QString& exe, const QString& code, const QStringList& args) {
    QProcess p;
    p.start(exe, QStringList{QStringLiteral("-c"), code} + args);
    PythonOutput r;
    if (!p.waitForFinished(120000)) { p.kill(); p.waitForFinished(); return r; }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

}  // namespace rovozo::test
