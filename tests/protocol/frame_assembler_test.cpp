// The one frame assembler of both links, fed with real answer frames: whole, split at
// every byte boundary, with bad bytes around them, two in one read, and frames that
// run past the receive buffer.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "protocol/frame_assembler.h"

using namespace rovozo::protocol;
using Start = FrameAssembler::Start;
using Outcome = FrameAssembler::Outcome;
using namespace std::string_literals;

namespace {

using Bytes = std::string;  // raw bytes, written as literals

constexpr char Overflowed[] = "<overflow>";

// The receive buffer with guard bytes behind it, so a store past its end shows.
struct Receiver {
    static constexpr std::uint8_t Guard = 0xA5;
    std::array<std::uint8_t, FrameCapacity + 16> memory;
    int count = 0;
    bool overflow = false;
    FrameAssembler assembler;

    explicit Receiver(Start start)
        : assembler(std::span<std::uint8_t, FrameCapacity>(memory.data(), FrameCapacity), count, overflow, start) {
        memory.fill(Guard);
    }
    bool guardIntact() const {
        for (std::size_t i = FrameCapacity; i < memory.size(); ++i)
            if (memory[i] != Guard) return false;
        return true;
    }
    Bytes frame() const { return Bytes(reinterpret_cast<const char*>(memory.data()), static_cast<std::size_t>(count)); }

    // Feeds one read; a caller that keeps reading after a frame ended sees the next.
    void read(const Bytes& bytes, std::vector<Bytes>& events) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + at;
            const FrameAssembler::Fed fed = assembler.feed({p, bytes.size() - at});
            ASSERT_GT(fed.used, 0u);
            at += fed.used;
            if (fed.outcome == Outcome::Complete) events.push_back(frame());
            if (fed.outcome == Outcome::Overflow) events.push_back(Overflowed);
            ASSERT_LE(count, FrameCapacity);
        }
    }
};

Bytes frame(const Bytes& content) { return "\x02" + content + "\x03"; }

// A waveform answer as the instrument sends it: header, 125 samples per channel (a
// 0x02 among channel A's, at offset 32), meter text.
Bytes waveformFrame() {
    Bytes r = "\x02"
              "drs"
              "\x00\x00\x00"
              "00"
              "52"
              "13"
              "09"
              "3D"
              "51"
              "21"
              "7A"
              "\x00\x00"
              "40"
              "\x00\x00"s;
    r.resize(29, '\0');
    for (int k = 0; k < 125; ++k) r += char(k == 3 ? 0x02 : k + 4);
    for (int k = 0; k < 125; ++k) r += char(255 - k);
    r += "  1.234VDC";
    r += '\x03';
    return r;
}

Bytes repeat(char c, std::size_t n) { return Bytes(n, c); }

struct Case {
    const char* name;
    Start start;
    Bytes input;
    std::vector<Bytes> events;  // complete frames in order, Overflowed where one was discarded
};

std::vector<Case> cases() {
    const Bytes wave = waveformFrame();
    // 601 bytes exactly, the ETX in the buffer's last place.
    const Bytes fullest = "\x02lgd:" + repeat('7', 595) + "\x03";
    // 601 bytes and no ETX yet: the next byte cannot be stored.
    const Bytes overlong = "\x02lgd:" + repeat('7', 596);
    std::vector<Case> c = {
        {"SerialAck", Start::AtEveryStx, "\x02\x06\x03", {"\x02\x06\x03"}},
        {"UsbEnq", Start::AtFirstStx, "\x02\x05\x03", {"\x02\x05\x03"}},
        {"SerialTokens", Start::AtEveryStx, frame("vda:52,vdb:13,hdv:09"), {frame("vda:52,vdb:13,hdv:09")}},
        {"SerialNoiseBeforeAndAfter",
         Start::AtEveryStx,
         "zz\x03\xff" + frame("sts:50") + "\x00q\x03"s,
         {frame("sts:50")}},
        {"UsbNoiseBefore", Start::AtFirstStx, "\x00\x06\x03zz"s + frame("sts:50"), {frame("sts:50")}},
        {"SerialBadBytesBetweenFrames",
         Start::AtEveryStx,
         frame("vda:52") + "\x7f\x80\x03" + frame("vdb:13"),
         {frame("vda:52"), frame("vdb:13")}},
        {"UsbBadBytesBetweenFrames",
         Start::AtFirstStx,
         frame("vda:52") + "\x7f\x80\x03" + frame("vdb:13"),
         {frame("vda:52"), frame("vdb:13")}},
        {"SerialTwoFramesBackToBack",
         Start::AtEveryStx,
         frame("drm: 1.234VDC ") + "\x02\x06\x03",
         {frame("drm: 1.234VDC "), "\x02\x06\x03"}},
        // An answer cut off by a new STX: serial starts over, USB keeps the 0x02 as data.
        {"SerialRestartsAtStx", Start::AtEveryStx, "\x02vd\x02vda:52\x03", {frame("vda:52")}},
        {"UsbKeepsLaterStx", Start::AtFirstStx, "\x02vd\x02vda:52\x03", {"\x02vd\x02vda:52\x03"}},
        {"UsbWaveformWithStxSample", Start::AtFirstStx, wave, {wave}},
        {"SerialWaveformWithStxSample", Start::AtEveryStx, wave, {wave.substr(32)}},
        {"SerialFrameFillingTheBuffer", Start::AtEveryStx, fullest, {fullest}},
        {"UsbFrameFillingTheBuffer", Start::AtFirstStx, fullest, {fullest}},
        // Discarded at the byte that does not fit; the rest of it is dropped up to the
        // next STX, which starts a good frame.
        {"SerialOverlongThenGood",
         Start::AtEveryStx,
         overlong + "89\x03" + frame("sts:50"),
         {Overflowed, frame("sts:50")}},
        {"UsbOverlong",
         Start::AtFirstStx,
         overlong + "\x02"
                    "9\x03",
         {Overflowed}},
        {"UsbOverlongThenGood", Start::AtFirstStx, overlong + "8" + frame("sts:50"), {Overflowed, frame("sts:50")}},
        {"NothingButNoise",
         Start::AtEveryStx,
         "\x03\x06\x05"
         "abc",
         {}},
    };
    return c;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FrameAssemblerCase : public ::testing::TestWithParam<Case> {};

TEST_P(FrameAssemblerCase, InOneRead) {
    const Case& c = GetParam();
    Receiver rx(c.start);
    std::vector<Bytes> events;
    rx.read(c.input, events);
    EXPECT_EQ(events, c.events);
    EXPECT_TRUE(rx.guardIntact());
}

TEST_P(FrameAssemblerCase, SplitAtEveryByteBoundary) {
    const Case& c = GetParam();
    for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
        Receiver rx(c.start);
        std::vector<Bytes> events;
        rx.read(c.input.substr(0, cut), events);
        rx.read(c.input.substr(cut), events);
        EXPECT_EQ(events, c.events) << "split after byte " << cut;
        EXPECT_TRUE(rx.guardIntact());
    }
}

TEST_P(FrameAssemblerCase, OneByteAtATime) {
    const Case& c = GetParam();
    Receiver rx(c.start);
    std::vector<Bytes> events;
    for (char b : c.input) rx.read(Bytes(1, b), events);
    EXPECT_EQ(events, c.events);
    EXPECT_TRUE(rx.guardIntact());
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameAssemblerCase, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// What a read reports: how far it got and how much it stored, for the caller that
// drops the rest of a read after an ETX (serial) or counts stored bytes.
TEST(FrameAssembler, ReadStopsAtTheEndingByte) {
    Receiver rx(Start::AtEveryStx);
    const Bytes two = "zz" + frame("vda:52") + frame("vdb:13");
    const auto fed = rx.assembler.feed({reinterpret_cast<const std::uint8_t*>(two.data()), two.size()});
    EXPECT_EQ(fed.outcome, Outcome::Complete);
    EXPECT_EQ(fed.used, 10u);  // the noise and the first frame
    EXPECT_EQ(fed.stored, 8);  // the first frame
    EXPECT_EQ(rx.frame(), frame("vda:52"));

    Receiver more(Start::AtFirstStx);
    const Bytes part = "q\x02vda:5";
    const auto partial = more.assembler.feed({reinterpret_cast<const std::uint8_t*>(part.data()), part.size()});
    EXPECT_EQ(partial.outcome, Outcome::Incomplete);
    EXPECT_EQ(partial.used, part.size());
    EXPECT_EQ(partial.stored, 6);
    EXPECT_TRUE(more.assembler.inFrame());
}

TEST(FrameAssembler, BytesOutsideAFrameLeaveTheLastFrameAlone) {
    for (const Start start : {Start::AtEveryStx, Start::AtFirstStx}) {
        Receiver rx(start);
        std::vector<Bytes> events;
        rx.read(frame("vda:52"), events);
        rx.read("late\x03\x06", events);
        EXPECT_EQ(rx.frame(), frame("vda:52"));
        EXPECT_EQ(events.size(), 1u);
    }
}

TEST(FrameAssembler, OverflowIsFlaggedUntilTheNextFrameStarts) {
    Receiver rx(Start::AtEveryStx);
    std::vector<Bytes> events;
    rx.read("\x02" + repeat('x', 600) + "y", events);
    EXPECT_TRUE(rx.overflow);
    EXPECT_EQ(rx.count, 0);
    EXPECT_FALSE(rx.assembler.inFrame());
    rx.read("\x02", events);
    EXPECT_FALSE(rx.overflow);
    EXPECT_TRUE(rx.assembler.inFrame());
}

TEST(FrameAssembler, AbandonAndClear) {
    Receiver rx(Start::AtFirstStx);
    std::vector<Bytes> events;
    rx.read(frame("vda:52"), events);
    rx.read("\x02vd", events);
    // Abandoned: the partial frame's bytes stay, and the next STX starts afresh (also on USB).
    rx.assembler.abandon();
    EXPECT_FALSE(rx.assembler.inFrame());
    EXPECT_EQ(rx.count, 3);
    rx.read("b:13\x03" + frame("hdv:09"), events);
    EXPECT_EQ(events, (std::vector<Bytes>{frame("vda:52"), frame("hdv:09")}));

    rx.read("\x02" + repeat('x', 601), events);
    ASSERT_TRUE(rx.overflow);
    rx.assembler.clear();
    EXPECT_EQ(rx.count, 0);
    EXPECT_FALSE(rx.overflow);
    EXPECT_FALSE(rx.assembler.inFrame());
}

}  // namespace
