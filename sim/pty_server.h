#pragma once
// Serves the virtual instrument on a pseudo-terminal, as a serial instrument would on
// its cable. Commands are answered only while the slave side's line speed (as the
// program set it with termios) equals the instrument's own baud rate; with pacing
// the answer leaves at the wire rate of 10 bits per byte. Runs on the Qt event loop.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include "sim/command_framer.h"
#include "sim/instrument.h"

class QSocketNotifier;

namespace rovozo::sim {

struct PtyOptions {
    int baud = 9600;    // the instrument's rate: 1200, 2400, 4800 or 9600
    bool pace = false;  // deliver bytes at the wire rate
};

class PtyServer : public QObject {
    Q_OBJECT
public:
    PtyServer(Instrument& instrument, PtyOptions options, QObject* parent = nullptr);
    ~PtyServer() override;

    // Creates the pty (raw mode, the instrument's speed preset) and starts serving.
    bool open(QString* error = nullptr);
    QString slavePath() const { return slavePath_; }

    // Unplugged: bytes still on their way are lost and commands go unanswered until
    // plug(). (The Unplug fault sends half of its answer first.)
    void unplug();
    void plug();
    bool plugged() const { return plugged_; }
    // Closes the pty (the program's port sees the line drop) and opens a fresh one;
    // the new path is slavePath().
    bool hangup(QString* error = nullptr);

    void setBaud(int baud) { options_.baud = baud; }
    int baud() const { return options_.baud; }
    // The line speed the slave side is set to, 0 when unknown.
    int lineBaud() const;

    static bool supportedBaud(int baud);

    int commandsAnswered() const { return answered_; }
    int commandsIgnored() const { return ignored_; }  // wrong line speed or unplugged

signals:
    void commandReceived(const QByteArray& command, bool answered);

private:
    void closeFds();
    void onReadable();
    void onWritable();
    void handleCommand(const QByteArray& command);
    void queue(const QByteArray& bytes);
    void pump();

    Instrument& instrument_;
    PtyOptions options_;
    int master_ = -1;
    int slave_ = -1;  // held open so that the master never sees a hang-up between clients
    QString slavePath_;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    CommandFramer framer_;
    QByteArray outbox_;
    QTimer paceTimer_;
    QElapsedTimer paceClock_;
    qint64 pacedBytes_ = 0;  // bytes written since paceClock_ started
    bool plugged_ = true;
    int generation_ = 0;  // late answers from before a hang-up or unplug are dropped
    int answered_ = 0, ignored_ = 0;
};

}  // namespace rovozo::sim
