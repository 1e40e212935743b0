#pragma once
// A context on a scripted serial link: every command the program frames is
// recorded, and the script's answer (a whole frame, or nothing for a dead link) is
// there to read at once. A wait that finds no answer fires the answer timer.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>
#include <vector>

#include "app/window_program.h"
#include "files/file_commands.h"
#include "link/command_channel.h"
#include "logger/log_frames.h"
#include "logger/logger_control.h"
#include "logger/logger_modes.h"
#include "logger/meter_controls.h"
#include "logger/sampling.h"
#include "logger/trend_plot.h"
#include "platform/codepage.h"
#include "replies/label_tables.h"
#include "sim/instrument.h"
#include "support/fakes.h"

// Readable failure output for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace rovozo::test {

class ScriptedPort : public SerialPort {
public:
    bool open(const QString&, int) override {
        opened = true;
        return true;
    }
    void close() override { opened = false; }
    bool isOpen() const override { return opened; }
    bool write(const QByteArray& bytes) override {
        QByteArray text = bytes;
        if (text.startsWith('\x02')) text.remove(0, 1);
        if (text.endsWith('\x03')) text.chop(1);
        const QString cmd = QString::fromLatin1(text);
        sent.push_back(cmd);
        if (answer) inbox += answer(cmd);
        return true;
    }
    qint64 bytesAvailable() const override { return inbox.size(); }
    QByteArray readAll() override {
        QByteArray b = inbox;
        inbox.clear();
        return b;
    }
    // The answer frame to a command; empty for no answer at all.
    std::function<QByteArray(const QString&)> answer;
    QStringList sent;
    QByteArray inbox;
    bool opened = true;
};

// Frames as the instrument sends them.
inline QByteArray frame(const QByteArray& body) { return '\x02' + body + '\x03'; }
inline QByteArray ack() { return frame("\x06"); }
inline QByteArray enq() { return frame("\x05"); }

// One 24-byte logger record; reading is 8 bytes, unit bytes included.
inline QByteArray record(const QByteArray& number, const QByteArray& time, const QByteArray& reading) {
    QByteArray r = number.leftJustified(5, ' ', true) + ' ' + time.leftJustified(8, ' ', true) + ' ' +
                   reading.leftJustified(8, ' ', true) + ' ';
    return r;
}
inline QByteArray reading(int n) {
    return record(QByteArray::number(n).rightJustified(5, '0'), "12:00:00", "001.234\x95");
}
inline QByteArray lgd(const QByteArray& records) { return frame("lgd " + records); }
inline QByteArray block(int first, int count, bool endAfter = false) {
    QByteArray r;
    for (int k = 0; k < count; ++k) r += reading(first + k);
    if (endAfter) r += record(QByteArray::number(first + count).rightJustified(5, '0'), "--EOD---", "        ");
    return lgd(r);
}

struct LoggerFixture {
    FakeServices fakes;
    ScriptedPort port;
    WindowProgram ctx{fakes.services(&port)};
    MainForm& f = ctx.form;

    LoggerFixture() {
        ctx.link.ComPort = "1";
        ctx.link.BaudRate = "9600";
        ctx.link.ComWait = 800;
        // No answer waiting: the answer time-out ends the exchange.
        fakes.wait.step = [this] { ctx.form.tmrCom.tick(); };
        fakes.wait.maxSteps = 10;
        // As at start-up: the lists fill while RxUpdate holds their handlers back.
        ctx.ch.RxUpdate = true;
        ctx.labels->initList();
        ctx.ch.RxUpdate = false;
        ctx.log.LogRow = 1;
        port.sent.clear();
        fakes.beeper.count = 0;
    }

    // Puts a frame into RxBuf as the router leaves it for dspLog.
    void load(const QByteArray& bytes) {
        const int n = std::min<int>(bytes.size(), ChannelState::RxBufSize);
        for (int k = 0; k < n; ++k) ctx.ch.RxBuf[k] = static_cast<std::uint8_t>(bytes[k]);
        ctx.ch.RxCnt = n;
    }
    void dspLog(const QByteArray& bytes) {
        load(bytes);
        ctx.logFrames->dspLog();
    }
    QString cell(int r, int c) const { return ctx.form.grdLog.textMatrix(r, c); }
    // Mode shown as the instrument would set it: selected while a reply is routed.
    void selectMode(int mode) {
        ctx.ch.RxUpdate = true;
        f.cmbDmod.setListIndex(mode);
        ctx.loggerModes->setSubPan(mode);
        ctx.ch.RxUpdate = false;
    }
};

// The same context answered by the virtual instrument's protocol engine: every
// command the program frames gets the instrument's own answer, at once.
struct SimLoggerFixture : LoggerFixture {
    static sim::InstrumentOptions simOptions() {
        sim::InstrumentOptions o;
        o.manualClock = true;
        o.readingEveryStatus = true;  // while logging, every status query brings a reading
        return o;
    }
    sim::Instrument instrument{simOptions()};

    SimLoggerFixture() {
        port.answer = [this](const QString& cmd) { return instrument.answer(cmd.toLatin1()); };
    }
    // A change made on the instrument itself (its own keys), which the program
    // learns from its next "DFN??".
    void onInstrument(const QByteArray& cmd) { instrument.answer(cmd); }
};

}  // namespace rovozo::test
