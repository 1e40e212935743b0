#pragma once
// Collects command texts from the bytes a host sends: STX starts a command (also in
// the middle of another), ETX ends it, bytes outside a command are ignored, and a
// command that grows past the limit is dropped.
#include <QByteArray>

namespace rovozo::sim {

class CommandFramer {
public:
    static constexpr int kLimit = 4096;

    // Takes one byte; true when it completed a command (then read it with command()).
    bool push(char byte) {
        if (byte == 0x02) {
            collecting_ = true;
            text_.clear();
        } else if (!collecting_) {
            return false;
        } else if (byte == 0x03) {
            collecting_ = false;
            done_ = text_;
            text_.clear();
            return true;
        } else if (text_.size() < kLimit) {
            text_.append(byte);
        } else {
            collecting_ = false;
            text_.clear();
        }
        return false;
    }
    bool collecting() const { return collecting_; }
    const QByteArray& command() const { return done_; }
    void reset() {
        collecting_ = false;
        text_.clear();
    }

private:
    bool collecting_ = false;
    QByteArray text_, done_;
};

}  // namespace rovozo::sim
