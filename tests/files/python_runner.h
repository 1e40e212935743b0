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
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            continue;
        }
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return exe;
    }
    return std::nullopt;
}

// Prints the first sheet of the workbook named by argv[1] as JSON: {"name": sheet name,
// "cells": rows of [xlrd cell type, value, bold, number format]}.
inline const char* const XlrdDump = R"(
import sys, json, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
out = []
for r in range(s.nrows):
    row = []
    for c in range(s.ncols):
        cell = s.cell(r, c)
        xf = b.xf_list[cell.xf_index]
        row.append([cell.ctype, cell.value, bool(b.font_list[xf.font_index].bold),
                    b.format_map[xf.format_key].format_str])
    out.append(row)
print(json.dumps({"name": s.name, "cells": out}))
)";

inline PythonOutput runPython(const QString& exe, const QString& code, const QStringList& args) {
    QProcess p;
    p.start(exe, QStringList{QStringLiteral("-c"), code} + args);
    PythonOutput r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

}  // namespace rovozo::test
