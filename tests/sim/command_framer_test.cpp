#include <gtest/gtest.h>

#include <QByteArrayList>

#include "sim/command_framer.h"

using rovozo::sim::CommandFramer;

namespace {

struct FramerCase {
    const char* name;
    QByteArray input;
    QByteArrayList commands;
};

class Framer : public ::testing::TestWithParam<FramerCase> {};

TEST_P(Framer, CollectsCommandsFromStxToEtx) {
    CommandFramer framer;
    QByteArrayList got;
    for (char b : GetParam().input)
        if (framer.push(b)) got.append(framer.command());
    EXPECT_EQ(got, GetParam().commands);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Framer,
    ::testing::Values(FramerCase{"One", QByteArray("\x02SIM??\x03"), {"SIM??"}},
                      FramerCase{"Two", QByteArray("\x02SIM??\x03\x02SID??\x03"), {"SIM??", "SID??"}},
                      FramerCase{"NoiseOutside", QByteArray("xx\x03yy\x02SIM??\x03zz"), {"SIM??"}},
                      FramerCase{"StxRestarts", QByteArray("\x02VDA\x02SIM??\x03"), {"SIM??"}},
                      FramerCase{"Empty", QByteArray("\x02\x03"), {""}},
                      FramerCase{"Unfinished", QByteArray("\x02SIM??"), {}},
                      FramerCase{"TooLong",
                                 QByteArray("\x02") + QByteArray(CommandFramer::kLimit + 1, 'A') + "\x03\x02GTL\x03",
                                 {"GTL"}},
                      FramerCase{"AtTheLimit",
                                 QByteArray("\x02") + QByteArray(CommandFramer::kLimit, 'A') + "\x03",
                                 {QByteArray(CommandFramer::kLimit, 'A')}}),
    [](const ::testing::TestParamInfo<FramerCase>& info) { return info.param.name; });

}  // namespace
