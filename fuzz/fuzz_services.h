#pragma once
// Services every fuzz target needs in the same quiet form: no sound, a fixed clock,
// an end of program that is only recorded. (Fuzz targets do not link tests/support.)
#include <QDateTime>

#include "platform/services.h"

namespace rovozo::fuzzing {

struct QuietBeeper : Beeper {
    void beep() override {}
};
struct FixedClock : Clock {
    QDateTime now() const override { return QDateTime(QDate(2007, 12, 21), QTime(9, 27, 5)); }
};
struct RecordingEnd : Terminator {
    void endProgram(int) override { ended = true; }
    bool ended = false;
};

}  // namespace rovozo::fuzzing
