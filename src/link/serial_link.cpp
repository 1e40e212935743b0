#include "link/serial_link.h"

#include <algorithm>
#include <array>

#include <QFileInfo>

#include "link/frame_router.h"
#include "link/link_events.h"
#include "link/link_state.h"
#include "link/port_map.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "platform/services.h"
#include "protocol/waveform_record.h"

namespace rovozo {

namespace {

using protocol::FrameAssembler;
using LinkLamp = LinkEvents::Lamp;

// The answer timer may restart while an answer keeps coming, but not for ever: a
// peer that streams frame starts without ever ending one still times out.
constexpr int RestartByteLimit = 2 * ChannelState::RxBufSize;

}  // namespace

SerialLink::SerialLink(ChannelState& ch, LinkSettings& link, SerialPort* port, SerialDevices* devices, EventWait& wait,
                       Timer& answerTimer, FrameRouter& router, LinkEvents& events)
    : ch_(ch),
      link_(link),
      port_(port),
      devices_(devices),
      wait_(wait),
      timer_(answerTimer),
      router_(router),
      events_(events),
      assembler_(ch.RxBuf, ch.RxCnt, ch.RxOverflow, FrameAssembler::Start::AtEveryStx) {
    if (port_) {
        port_->onReadyRead = [this] { Mcom_OnComm(); };
        port_->onError = [this] { portError(); };
    }
    timer_.onTick = [this] { tmrCom_Timer(); };
}

SerialLink::~SerialLink() {
    if (port_) {
        port_->onReadyRead = nullptr;
        port_->onError = nullptr;
    }
    timer_.onTick = nullptr;
}

int SerialLink::comWaitFor(const QString& baudRate) {
    static constexpr std::array<std::pair<int, int>, 4> table{{{1200, 3200}, {2400, 2400}, {4800, 1600}, {9600, 800}}};
    bool ok = false;
    const int baud = baudRate.trimmed().toInt(&ok);
    if (ok) {
        for (const auto& [rate, wait] : table)
            if (rate == baud) return wait;
    }
    return 3200;
}

std::map<int, QString> SerialLink::portDevices() const {
    const LinkSettings& link = link_;
    std::vector<QString> devices;
    // With every port named on the command line the machine's devices are not looked at.
    bool allNamed = true;
    for (int p = 1; p <= PortMap::Ports; ++p) allNamed = allNamed && link.PortDevices.count(p);
    if (devices_ && !allNamed) devices = devices_->list();
    // The remembered device keeps its port while it is there, under whatever name the
    // machine lists it now.
    QString remembered = link.ComDevice;
    const QFileInfo info(remembered);
    if (!remembered.isEmpty() && info.exists()) {
        const QString same = info.canonicalFilePath();
        std::erase_if(devices,
                      [&](const QString& d) { return d == remembered || QFileInfo(d).canonicalFilePath() == same; });
    } else {
        remembered.clear();
    }
    return PortMap::assign(link.PortDevices, PortMap::portNumber(link.ComPort).value_or(0), remembered,
                           std::move(devices));
}

QString SerialLink::deviceFor(const QString& comPort) const {
    const auto port = PortMap::portNumber(comPort);
    if (!port) return {};
    const std::map<int, QString> devices = portDevices();
    const auto it = devices.find(*port);
    return it != devices.end() ? it->second : QString();
}

QString SerialLink::openDevice() const { return port_ && port_->isOpen() ? openDevice_ : QString(); }

bool SerialLink::com_open() {
    openPort(deviceFor(link_.ComPort), link_.BaudRate);
    return !openDevice_.isEmpty();
}

void SerialLink::openPort(const QString& device, const QString& baudRate) {
    auto& ch = ch_;
    SerialPort* port = port_;
    openDevice_.clear();
    if (!port) {
        ch.ComTimeout = true;
        failure_ = Outcome::LinkLost;
        return;
    }
    if (port->isOpen()) port->close();
    // A frame cut off by the reopen is never completed.
    assembler_.abandon();
    portLost_ = false;

    bool ok = false;
    const int baud = baudRate.trimmed().toInt(&ok);
    if (device.isEmpty() || !ok || baud <= 0 || !port->open(device, baud)) {
        ch.ComTimeout = true;
        failure_ = Outcome::LinkLost;
        return;
    }
    openDevice_ = device;
    openBaud_ = baud;
}

void SerialLink::restartAnswerTimer() {
    Timer& t = timer_;
    if (!t.enabled()) return;
    t.setEnabled(false);
    t.setEnabled(true);
}

Outcome SerialLink::trans_rs2(const QString& command) {
    auto& ch = ch_;
    Timer& timer = timer_;
    SerialPort* port = port_;
    QString cmd = command;

    for (;;) {
        // Bytes left waiting by an earlier exchange are a late answer: route them now,
        // and drop any unfinished frame, so neither is taken for this command's answer.
        if (port && port->bytesAvailable() > 0) Mcom_OnComm();
        assembler_.abandon();
        exchangeBytes_ = 0;

        ch.TxBusy = true;
        events_.lamp(LinkLamp::Transmit, true, false);
        timer.setEnabled(false);
        timer.setInterval(ch.PortSearch ? SearchWait : std::clamp(link_.ComWait, 1, 65535));
        timer.setEnabled(true);
        ch.ComTimeout = false;
        ch.AckRcv = false;
        ch.EnqRcv = false;
        answer_ = Outcome::Answered;

        QByteArray frame;
        frame.reserve(cmd.size() + 2);
        frame.append(char(protocol::STX));
        frame.append(codepage::encode(cmd));
        frame.append(char(protocol::ETX));
        if (!port || !port->isOpen() || !port->write(frame)) {
            // The port refused the command: ends at once, silently; TX stays red.
            // A port that was lost while idle is reported now, as a time-out is.
            ch.ComTimeout = true;
            failure_ = Outcome::LinkLost;
            timer.setEnabled(false);
            ch.TxBusy = false;
            if (portLost_ && !ch.PortSearch) {
                portLost_ = false;
                events_.serialFailed();
            }
            return Outcome::LinkLost;
        }

        wait_.waitUntil([&] {
            if (ch.ComTimeout || ch.AckRcv || ch.EnqRcv) return true;
            // Qt does not raise readyRead again while a readyRead handler runs, so an
            // exchange started from inside routing would never hear its answer: look
            // at the port here too (a wake-up, not a spin: the wait sleeps between).
            if (port->bytesAvailable() > 0) Mcom_OnComm();
            return ch.ComTimeout || ch.AckRcv || ch.EnqRcv;
        });

        timer.setEnabled(false);
        ch.TxBusy = false;
        const Outcome outcome = ch.ComTimeout ? failure_ : ch.EnqRcv ? Outcome::Refused : answer_;

        if (ch.ComTimeout && !ch.PortSearch) {
            portLost_ = false;
            events_.serialFailed();
            return outcome;  // a queued command stays queued
        }
        // During a search a queued command would go to a port under probe, and its
        // outcome would overwrite the probe's: it waits for the search to end.
        if (ch.CmdQueued && !ch.PortSearch) {
            ch.CmdQueued = false;
            cmd = ch.QueuedCmd;
            continue;
        }
        return outcome;
    }
}

void SerialLink::Mcom_OnComm() {
    auto& ch = ch_;
    SerialPort* port = port_;
    if (!port) return;

    events_.lamp(LinkLamp::Transmit, false, false);
    events_.lamp(LinkLamp::Receive, true, false);

    // Reads until the port is empty or a frame is complete. Events are not processed
    // in here: the exchange's wait does that between reads, and every event-loop
    // turn per received byte would cost a wake-up more at the line rate. Bytes that
    // come in later raise readyRead again once this handler has returned.
    bool complete = false;
    while (!complete) {
        // The exchange has ended (time-out or error): leave the bytes waiting.
        if (ch.TxBusy && ch.ComTimeout) break;
        if (port->bytesAvailable() <= 0) break;
        const QByteArray data = port->readAll();
        if (data.isEmpty()) break;

        const FrameAssembler::Fed fed = assembler_.feed(
            {reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())});
        // Bytes after the ETX in the same read are dropped.
        complete = fed.outcome == FrameAssembler::Outcome::Complete;
        if (fed.outcome == FrameAssembler::Outcome::Overflow) {
            // The rest of this read belongs to the overlong frame.
            if (ch.TxBusy) endFailed(Outcome::TimedOut);
        }
        if (!complete && fed.stored > 0 && ch.TxBusy) {
            exchangeBytes_ += fed.stored;
            if (exchangeBytes_ <= RestartByteLimit) restartAnswerTimer();
        }
    }
    // Nothing more is waited for once a frame is complete. The rest of a frame of known
    // length is due once its bytes have had their time on the line, counted from now,
    // which may be late: the hold ends a byte early, and the last byte is read as it
    // comes.
    if (complete) {
        port->restDueIn(0);
    } else if (assembler_.inFrame() && openBaud_ > 0) {
        if (const auto length = protocol::WaveformRecord::frameLengthOf(
                {ch.RxBuf.data(), static_cast<std::size_t>(std::max(ch.RxCnt, 0))})) {
            const int remaining = std::max(0, *length - ch.RxCnt - 1);
            // A hold ends well before the answer timer could expire: it measures the
            // silence since the last read.
            port->restDueIn(std::min(remaining * 10000 / openBaud_, timer_.interval() / 2));
        }
    }
    if (complete) frameComplete();
}

void SerialLink::frameComplete() {
    auto& ch = ch_;
    events_.lamp(LinkLamp::Receive, false, false);
    if (const auto status = protocol::statusAnswer({ch.RxBuf.data(), static_cast<std::size_t>(ch.RxCnt)})) {
        // Status answers raise their flag only. Any other byte ends nothing, so the
        // answer timer keeps running and the exchange ends by its time-out (stopping
        // it here would leave the exchange waiting for ever).
        if (*status == protocol::Status::Accepted)
            ch.AckRcv = true;
        else if (*status == protocol::Status::Refused)
            ch.EnqRcv = true;
        else
            return;
        answer_ = Outcome::Accepted;
        timer_.setEnabled(false);
        return;
    }
    timer_.setEnabled(false);
    answer_ = router_.procRxd();
    ch.AckRcv = true;
}

void SerialLink::endFailed(Outcome why) {
    ch_.ComTimeout = true;
    failure_ = why;
    timer_.setEnabled(false);
    events_.lamp(LinkLamp::Receive, false, false);
}

void SerialLink::portError() {
    // The port has been closed by the adapter; an unfinished frame is lost. The
    // loss is reported once, by the exchange under way or else by the next one: a
    // line that drops while the command is being written (a pty or adapter notices
    // only then) must not pass for a silently refused write.
    assembler_.abandon();
    portLost_ = true;
    if (ch_.TxBusy) endFailed(Outcome::LinkLost);
}

void SerialLink::tmrCom_Timer() {
    ch_.ComTimeout = true;
    failure_ = Outcome::TimedOut;
    timer_.setEnabled(false);
}

bool SerialLink::findCom() {
    auto& ch = ch_;
    auto& link = link_;

    // The ports as they stand at the start of the search, so that every probe of a
    // port opens the same device.
    const std::map<int, QString> devices = portDevices();
    const QString modelBefore = link.ModelId;
    ch.PortSearch = true;
    events_.searchStarted();
    int foundPort = 0, foundBaud = 0;
    try {
        for (int port = 1; port <= PortMap::Ports && !foundPort; ++port) {
            const auto device = devices.find(port);
            for (int baud : SearchRates) {
                ch.ComTimeout = false;
                link.ModelId.clear();  // the probe's "sim" answer fills it
                openPort(device != devices.end() ? device->second : QString(), QString::number(baud));
                if (ch.ComTimeout) continue;
                trans_rs2(QStringLiteral("SIM??"));
                if (link.ModelId.left(2) == QLatin1String("R7")) {
                    foundPort = port;
                    foundBaud = baud;
                    break;
                }
            }
        }
    } catch (...) {
        ch.PortSearch = false;
        throw;
    }
    ch.PortSearch = false;
    events_.searchEnded();
    if (!foundPort) {
        link.ModelId = modelBefore;
        ch.ComTimeout = true;
        failure_ = Outcome::TimedOut;
        // The last probe's port is no port the settings name.
        if (port_ && port_->isOpen()) port_->close();
        openDevice_.clear();
        return false;
    }
    link.ComPort = QString::number(foundPort);
    link.BaudRate = QString::number(foundBaud);
    link.ComDevice = devices.at(foundPort);
    link.ComWait = comWaitFor(link.BaudRate);
    events_.portFound(deviceFor(link.ComPort));
    return true;
}

}  // namespace rovozo
