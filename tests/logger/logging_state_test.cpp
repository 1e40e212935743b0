// A function or mode click while the instrument logs: afterwards the logging button
// shows what the instrument really does, a log that runs on goes on below its rows,
// and the next click on the button stops it with its end marker.
#include <gtest/gtest.h>

#include "logger_fixture.h"

using namespace rovozo;
using namespace rovozo::test;

namespace {

struct LoggingFixture : SimLoggerFixture {
    // The user picks the mode and starts logging; `ticks` polls bring readings.
    void startLogging(int mode, int ticks) {
        f.cmbDmod.setListIndex(mode);
        f.chkLog1.userClick();
        ASSERT_TRUE(instrument.logging());
        ASSERT_EQ(f.chkLog1.caption(), "Stop");
        for (int k = 0; k < ticks; ++k) f.tmrInt.tick();
    }
    bool showsLogging() const { return f.chkLog1.caption() == "Stop" && f.chkLog1.backColor() == colors::Yellow; }
    bool showsIdle() const { return f.chkLog1.caption() == "Start" && f.chkLog1.backColor() == colors::ButtonFace; }
};

// What keeps the instrument in the mode it logs in: a function button, or the mode
// asked again (as the link does).
enum class KeepingAction { FunctionClick, AskedAgain };

class LogGoesOn : public ::testing::TestWithParam<std::tuple<int, KeepingAction>>, public LoggingFixture {};

TEST_P(LogGoesOn, BelowItsRowsAndTheNextClickEndsIt) {
    const auto [mode, action] = GetParam();
    startLogging(mode, 3);
    const int nextRow = ctx.log.LogRow;
    const int trendIdx = ctx.rep.TrendIdx;
    const QString firstRow = cell(1, 0);
    const size_t segments = f.picTrd.lines().size();
    port.sent.clear();

    if (action == KeepingAction::FunctionClick) {
        f.optFun[1].userClick();  // ACV: the instrument logs on, in the new function
        EXPECT_EQ(port.sent.value(0), QString("DFN%1%2;DFN??;DPS??;STS??").arg(mode + 1).arg(1));
        EXPECT_EQ(instrument.function(), 1);
    } else {
        ctx.channel->sendCmd("DFN??");
        // Nothing of the log is reset, the trend plot included.
        EXPECT_EQ(f.picTrd.lines().size(), segments);
        EXPECT_EQ(f.barTrd.value(), mode == LoggerModes::TrendPlot ? trendIdx : 0);
    }
    EXPECT_TRUE(instrument.logging());
    EXPECT_TRUE(showsLogging());
    EXPECT_FALSE(ctx.log.LogEnd);

    f.tmrInt.tick();
    EXPECT_TRUE(port.sent.contains("DRM??;STS??")) << "the poll still asks for the status";
    if (mode == LoggerModes::DataLogger) {
        EXPECT_EQ(cell(1, 0), firstRow);
        EXPECT_EQ(ctx.log.LogRow, nextRow + 1) << "the next reading goes below the others";
        EXPECT_FALSE(cell(nextRow, 0).isEmpty());
    } else {
        EXPECT_EQ(ctx.rep.TrendIdx, trendIdx + 1);
    }

    f.chkLog1.userClick();  // the user stops the log
    EXPECT_FALSE(instrument.logging());
    EXPECT_TRUE(showsIdle());
    EXPECT_TRUE(ctx.log.LogEnd);
    if (mode == LoggerModes::DataLogger) {
        EXPECT_EQ(cell(ctx.log.LogRow, 1), "--EOD---");
    }
}

INSTANTIATE_TEST_SUITE_P(LoggingModes, LogGoesOn,
                         ::testing::Combine(::testing::Values(LoggerModes::DataLogger, LoggerModes::TrendPlot),
                                            ::testing::Values(KeepingAction::FunctionClick, KeepingAction::AskedAgain)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == LoggerModes::DataLogger ? "DataLogger_"
                                                                                                   : "TrendPlot_") +
                                    (std::get<1>(info.param) == KeepingAction::FunctionClick ? "FunctionClick"
                                                                                             : "AskedAgain");
                         });

// Clicks after which the instrument no longer logs: the button says so at once.
struct StoppedCase {
    const char* name;
    std::function<void(LoggingFixture&)> act;
    bool endMarker;  // the log shown as running is closed with its marker
};

void PrintTo(const StoppedCase& c, std::ostream* os) { *os << c.name; }

class ClickAfterTheLogStopped : public ::testing::TestWithParam<StoppedCase>, public LoggingFixture {};

TEST_P(ClickAfterTheLogStopped, ButtonShowsTheInstrumentIdle) {
    startLogging(LoggerModes::DataLogger, 2);
    const int nextRow = ctx.log.LogRow;
    GetParam().act(*this);
    EXPECT_FALSE(instrument.logging());
    EXPECT_TRUE(showsIdle());
    if (GetParam().endMarker) {
        EXPECT_EQ(cell(nextRow, 1), "--EOD---");
        EXPECT_TRUE(ctx.log.LogEnd);
    }
    // Nothing holds sampling any more: Stop stops it again.
    if (!f.tmrInt.enabled()) f.cmdStart.userClick();
    ASSERT_TRUE(f.tmrInt.enabled());
    f.cmdStart.userClick();
    EXPECT_FALSE(f.tmrInt.enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, ClickAfterTheLogStopped,
    ::testing::Values(StoppedCase{"StoppedOnTheInstrumentThenFunctionClick",
                                  [](LoggingFixture& fx) {
                                      fx.onInstrument("DPC04");  // the log ends on the instrument itself
                                      fx.f.optFun[2].userClick();
                                  },
                                  true},
                      StoppedCase{"ModeChangeToRecord",
                                  [](LoggingFixture& fx) { fx.f.cmbDmod.setListIndex(LoggerModes::Record); }, false},
                      StoppedCase{"ModeChangeToTrendPlot",
                                  [](LoggingFixture& fx) { fx.f.cmbDmod.setListIndex(LoggerModes::TrendPlot); }, false},
                      StoppedCase{"ScopeTabAndBack",
                                  [](LoggingFixture& fx) {
                                      fx.f.SSTab1.userSelect(0);
                                      fx.f.SSTab1.userSelect(1);
                                  },
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
