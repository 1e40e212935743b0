#pragma once
// The virtual instrument as a separate process (rovozo-sim, path in ROVOZO_SIM_BIN):
// started with options, it serves a pty whose path it prints first; control lines
// on its stdin inject faults and answer "ok ..." on its stdout.
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace rovozo::test {

class SimProcess {
public:
    ~SimProcess() { stop(); }

    // Starts the simulator; false when it is not available or printed no path.
    bool start(const QStringList& args) {
        const QString bin = qEnvironmentVariable("ROVOZO_SIM_BIN");
        if (bin.isEmpty() || !QFileInfo(bin).isExecutable()) return false;
        proc_.setProcessChannelMode(QProcess::SeparateChannels);
        proc_.start(bin, args);
        if (!proc_.waitForStarted(5000)) return false;
        path_ = readLine();
        return path_.startsWith(QLatin1String("/dev/"));
    }
    QString path() const { return path_; }
    // Sends one control line and returns the simulator's reply line.
    QString control(const QString& line) {
        proc_.write((line + QLatin1Char('\n')).toLocal8Bit());
        proc_.waitForBytesWritten(5000);
        return readLine();
    }
    void stop() {
        if (proc_.state() == QProcess::NotRunning) return;
        proc_.write("quit\n");
        proc_.closeWriteChannel();
        if (!proc_.waitForFinished(3000)) {
            proc_.kill();
            proc_.waitForFinished(3000);
        }
    }

private:
    QString readLine() {
        while (!proc_.canReadLine()) {
            if (!proc_.waitForReadyRead(5000)) return {};
        }
        return QString::fromLocal8Bit(proc_.readLine()).trimmed();
    }

    QProcess proc_;
    QString path_;
};

}  // namespace rovozo::test
