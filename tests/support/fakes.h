#pragma once
// Fakes of the platform services for tests: they record what the program did and
// answer from a script. Shared by every test executable; extend rather than copy.
#include <QDateTime>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/services.h"

namespace rovozo::test {

class FakeBeeper : public Beeper {
public:
    void beep() override { ++count; }
    int count = 0;
};

class FakeClock : public Clock {
public:
    QDateTime now() const override { return time; }
    QDateTime time{QDate(2007, 12, 21), QTime(9, 27, 5)};
};

struct ShownMessage {
    QString text, title;
    MsgIcon icon;
    MsgButtons buttons;
};

class FakeDialogs : public Dialogs {
public:
    MsgResult message(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons) override {
        shown.push_back({text, title, icon, buttons});
        if (buttons == MsgButtons::Ok) return MsgResult::Ok;
        if (answers.empty()) return MsgResult::No;
        MsgResult r = answers.front();
        answers.pop_front();
        return r;
    }
    std::optional<QString> openFile(const QString& filter, const QString&) override {
        filters.push_back(filter);
        return take();
    }
    std::optional<QString> saveFile(const QString& filter, const QString&) override {
        filters.push_back(filter);
        return take();
    }
    std::vector<ShownMessage> shown;
    std::deque<MsgResult> answers;             // for Yes/No boxes, in order
    std::deque<std::optional<QString>> files;  // for file dialogs; nullopt = Cancel
    std::vector<QString> filters;

private:
    std::optional<QString> take() {
        std::optional<QString> f;
        if (files.empty()) return f;
        f.swap(files.front());
        files.pop_front();
        return f;
    }
};

// A wait that runs `step` (deliver a fake answer, fire a timer by hand) until the
// condition holds; fails the test instead of hanging when nothing changes.
class ManualWait : public EventWait {
public:
    void waitUntil(const std::function<bool()>& done) override {
        int guard = 0;
        while (!done()) {
            if (!step || ++guard > maxSteps) throw std::runtime_error("ManualWait: wait never ended");
            step();
        }
    }
    void processPending() override {
        if (pending) pending();
    }
    std::function<void()> step;
    std::function<void()> pending;
    int maxSteps = 100000;
};

class FakeTerminator : public Terminator {
public:
    void endProgram(int exitStatus) override {
        ended = true;
        status = exitStatus;
    }
    bool ended = false;
    int status = -1;
};

// The machine's serial devices as a test names them; by default four on-board ports.
class FakeSerialDevices : public SerialDevices {
public:
    std::vector<QString> list() override {
        ++scans;
        return devices;
    }
    std::vector<QString> devices{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
    int scans = 0;
};

// The fake services together; `services()` leaves serial and hid to the test.
struct FakeServices {
    FakeBeeper beeper;
    FakeClock clock;
    FakeDialogs dialogs;
    ManualWait wait;
    FakeTerminator terminator;
    FakeSerialDevices serialDevices;
    Services services(SerialPort* serial = nullptr, HidBus* hid = nullptr) {
        Services s;
        s.beeper = &beeper;
        s.clock = &clock;
        s.dialogs = &dialogs;
        s.wait = &wait;
        s.terminator = &terminator;
        s.serial = serial;
        s.serialDevices = &serialDevices;
        s.hid = hid;
        return s;
    }
};

}  // namespace rovozo::test
