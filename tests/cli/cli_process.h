#pragma once
// rovozo-cli (path in ROVOZO_CLI_BIN) as a separate process, watched from the event
// loop so that stand-ins in the test process keep answering meanwhile. Its output is
// collected; when() runs an action once, as soon as standard output or error first
// holds a text (that is how a fault is injected in the middle of a run); a generous
// watchdog kills a run that never ends, which the test then reports.
#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "support/device_link.h"

namespace rovozo::test {

// The name a run opens a pseudo-terminal by: a link of the test's own, so that no lock
// another process left on the pty's number stands in its way (see DeviceLinks).
inline QString privateName(const QString& pty) {
    static DeviceLinks links;
    return links.to(pty);
}

class CliProcess {
public:
    static constexpr int WatchdogMs = 60000;

    static QString binary() { return qEnvironmentVariable("ROVOZO_CLI_BIN"); }

    // `through` runs the program through another one (its command and options first).
    void start(const QStringList& args, const QString& workingDirectory = QString(), const QStringList& through = {}) {
        QObject::connect(&proc_, &QProcess::readyReadStandardOutput, [this] {
            out += QString::fromUtf8(proc_.readAllStandardOutput());
            check();
        });
        QObject::connect(&proc_, &QProcess::readyReadStandardError, [this] {
            err += QString::fromUtf8(proc_.readAllStandardError());
            check();
        });
        QObject::connect(&proc_, &QProcess::finished, [this](int code, QProcess::ExitStatus status) {
            ended = status == QProcess::NormalExit;
            rc = code;
            done = true;
        });
        QObject::connect(&proc_, &QProcess::errorOccurred, [this](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart) return;
            err += QStringLiteral("(the program did not start: %1)").arg(proc_.errorString());
            done = true;
        });
        watchdog_.setSingleShot(true);
        QObject::connect(&watchdog_, &QTimer::timeout, [this] { proc_.kill(); });
        if (!workingDirectory.isEmpty()) proc_.setWorkingDirectory(workingDirectory);
        if (through.isEmpty())
            proc_.start(binary(), args);
        else
            proc_.start(through.first(), through.mid(1) + QStringList{binary()} + args);
        watchdog_.start(WatchdogMs);
    }

    void when(const QString& text, std::function<void()> action) { triggers_.push_back({text, std::move(action)}); }
    // Called whenever more output has come.
    std::function<void()> onOutput;
    void terminate() { proc_.terminate(); }  // SIGTERM
    void kill() { proc_.kill(); }            // SIGKILL
    qint64 pid() const { return proc_.processId(); }

    // Runs the event loop until every process has finished (or its watchdog killed it).
    static void waitAll(const std::vector<CliProcess*>& runs) {
        auto allDone = [&] {
            for (const CliProcess* r : runs)
                if (!r->done) return false;
            return true;
        };
        while (!allDone()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        for (CliProcess* r : runs) {
            r->out += QString::fromUtf8(r->proc_.readAllStandardOutput());
            r->err += QString::fromUtf8(r->proc_.readAllStandardError());
        }
    }
    void wait() { waitAll({this}); }

    bool done = false;
    bool ended = false;  // finished by itself (not killed by a signal)
    int rc = -1;
    QString out, err;

private:
    struct Trigger {
        QString text;
        std::function<void()> action;
    };
    void check() {
        if (onOutput) onOutput();
        for (Trigger& t : triggers_) {
            if (!t.action || !(out.contains(t.text) || err.contains(t.text))) continue;
            auto action = std::move(t.action);
            t.action = nullptr;
            action();
        }
    }

    QProcess proc_;
    QTimer watchdog_;
    std::vector<Trigger> triggers_;
};

}  // namespace rovozo::test
