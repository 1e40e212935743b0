#pragma once
// A whole program context on fake services with a serial port that records every
// command frame and answers each with ACK, so tests read what the handlers sent.
#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <memory>

#include "app/window_program.h"
#include "support/fakes.h"

namespace rovozo::test {

class RecordingSerialPort : public SerialPort {
public:
    bool open(const QString&, int) override {
        open_ = true;
        return true;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    bool write(const QByteArray& bytes) override {
        // One write carries one frame: STX command ETX.
        QByteArray body = bytes;
        if (body.startsWith('\x02')) body.remove(0, 1);
        if (body.endsWith('\x03')) body.chop(1);
        commands << QString::fromLatin1(body);
        answer_ += QByteArray("\x02\x06\x03", 3);
        return true;
    }
    qint64 bytesAvailable() const override { return rx_.size(); }
    QByteArray readAll() override {
        QByteArray r = rx_;
        rx_.clear();
        return r;
    }
    // Hands the queued answer to the program; false when none is queued.
    bool deliver() {
        if (answer_.isEmpty()) return false;
        rx_ += answer_;
        answer_.clear();
        if (onReadyRead) onReadyRead();
        return true;
    }
    QStringList commands;

private:
    bool open_ = true;
    QByteArray rx_, answer_;
};

struct ScopeFixture {
    FakeServices fakes;
    RecordingSerialPort port;
    std::unique_ptr<WindowProgram> ctx;
    QTemporaryDir folder;

    ScopeFixture() {
        ctx = std::make_unique<WindowProgram>(fakes.services(&port, nullptr));
        ctx->link.ComPort = "1";
        ctx->link.BaudRate = "9600";
        ctx->link.ProgramFolder = folder.path();
        // An exchange waits until its answer is delivered; with none queued the
        // answer timer runs out instead of hanging the test.
        fakes.wait.step = [this] {
            if (!port.deliver()) ctx->form.tmrCom.tick();
        };
        fakes.wait.pending = [this] { port.deliver(); };
        auto& fun = ctx->form.cmbFun;
        if (fun.listCount() == 0)
            for (const char* s : {"DCV", "ACV", "OHM", "BZ", "Hz", "RPM", "Pulse Width", "Duty"}) fun.addItem(s);
    }
    MainForm& form() { return ctx->form; }
    QStringList& sent() { return port.commands; }
};

// A waveform record in RxBuf order, with readable defaults.
struct RecordBuilder {
    std::array<std::uint8_t, 289> bytes{};
    RecordBuilder() {
        bytes[0] = 2;
        setText(1, "drs");
        setText(4, "abc");
        const char* codes[] = {"00", "52", "52", "0A", "29", "51", "20", "80"};
        for (int i = 0; i < 8; ++i) setText(7 + 2 * i, codes[i]);
        setText(23, "xy");
        setText(25, "05");
        bytes[27] = '0';
        bytes[28] = 'z';
        for (int k = 0; k < 125; ++k) {
            bytes[29 + static_cast<size_t>(k)] = static_cast<std::uint8_t>(40 + k % 50);
            bytes[154 + static_cast<size_t>(k)] = static_cast<std::uint8_t>(60 + k % 40);
        }
        setText(279, " 1.234 V  ");
    }
    RecordBuilder& setText(int offset, const char* text) {
        for (int i = 0; text[i]; ++i)
            bytes[static_cast<size_t>(offset) + static_cast<size_t>(i)] = static_cast<std::uint8_t>(text[i]);
        return *this;
    }
    RecordBuilder& a(int k, std::uint8_t v) {
        bytes[29 + static_cast<size_t>(k)] = v;
        return *this;
    }
    RecordBuilder& b(int k, std::uint8_t v) {
        bytes[154 + static_cast<size_t>(k)] = v;
        return *this;
    }
    void into(WindowProgram& ctx) const {
        std::copy(bytes.begin(), bytes.end(), ctx.ch.RxBuf.begin());
        ctx.ch.RxCnt = 290;
    }
};

}  // namespace rovozo::test
