#pragma once
// A pseudo-terminal whose far end nobody answers: it stands for a serial device that
// is there (it opens, takes settings and writes) without an instrument behind it.
#include <QString>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace rovozo::test {

class PtyPair {
public:
    PtyPair() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        if (const char* name = ::ptsname(master_)) path_ = QString::fromLocal8Bit(name);
    }
    ~PtyPair() {
        if (master_ >= 0) ::close(master_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return !path_.isEmpty(); }
    QString path() const { return path_; }  // the terminal side, as a serial device

private:
    int master_ = -1;
    QString path_;
};

}  // namespace rovozo::test
