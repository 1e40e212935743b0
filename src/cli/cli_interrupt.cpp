#include "cli/cli_interrupt.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <memory>

#include "cli/cli_app.h"

namespace rovozo::cli {

namespace {

volatile std::sig_atomic_t g_signal = 0;
// Written by interrupt() so that a pause sleeping in the event loop wakes up.
int g_wake[2] = {-1, -1};

void onSignal(int signal) { interrupt(signal); }

}  // namespace

void interrupt(int signal) {
    g_signal = signal;
    if (g_wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &byte, 1);
    }
}

void catchInterrupts() {
    if (g_wake[0] < 0 && ::pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int pendingSignal() { return g_signal; }

void clearInterrupt() {
    g_signal = 0;
    char drain[64];
    while (g_wake[0] >= 0 && ::read(g_wake[0], drain, sizeof drain) > 0) {}
}

void pauseInterruptibly(int ms) {
    if (ms <= 0 || g_signal) return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    std::unique_ptr<QSocketNotifier> wake;
    if (g_wake[0] >= 0) {
        wake = std::make_unique<QSocketNotifier>(g_wake[0], QSocketNotifier::Read);
        QObject::connect(wake.get(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    }
    loop.exec();
}

}  // namespace rovozo::cli
