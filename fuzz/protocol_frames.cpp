// Any bytes through the protocol layer alone: both frame assemblers, and every complete
// frame on through the decoders (status, key, "afn" name, logger block, waveform record,
// reply tokens and trend points).
//
// Input layout: byte 0 chooses the link (bit 0: USB, else serial); then reads follow,
// each one length byte (1..64 bytes follow) and its bytes. A caller that keeps reading
// after a frame ended is modelled, so every frame in the input is decoded.
// Nothing may be stored beyond the buffer, and what the assembler calls a frame must be
// one: STX first, ETX last and nowhere else (serial: no STX inside either).
#include <QCoreApplication>
#include <QStringList>

#include <array>
#include <cstdint>
#include <cstdlib>

#include "platform/codepage.h"
#include "protocol/frame.h"
#include "protocol/frame_assembler.h"
#include "protocol/logger_block.h"
#include "protocol/token_fields.h"
#include "protocol/trend_point.h"
#include "protocol/waveform_record.h"

namespace {

using namespace rovozo;
using namespace rovozo::protocol;

constexpr std::uint8_t Guard = 0xA5;

void decode(std::span<const std::uint8_t> frame, bool serial) {
    if (frame.size() < 2 || frame.front() != STX || frame.back() != ETX) std::abort();
    for (std::size_t i = 1; i + 1 < frame.size(); ++i) {
        if (frame[i] == ETX || (serial && frame[i] == STX)) std::abort();
    }
    if (statusAnswer(frame).has_value() != (frame.size() == 3)) std::abort();
    if (frameKey(frame).size() != (frame.size() >= 5 ? 3 : 0)) std::abort();
    if (functionName(frame).size() > 15) std::abort();

    const LoggerBlock block = parseLoggerBlock(frame);
    const int data = static_cast<int>(frame.size()) - 6;
    if (block.heldRecords < static_cast<int>(block.records.size())) std::abort();
    if (static_cast<int>(block.records.size()) * LoggerRecord::Length > std::max(0, data)) std::abort();
    for (std::size_t i = 0; i < block.records.size(); ++i) {
        const LoggerRecord& r = block.records[i];
        if (r.number.size() != 5 || r.time.size() != 8 || r.reading.size() != 8) std::abort();
        if (r.isEnd() && i + 1 != block.records.size()) std::abort();  // nothing after the end record
        if (r.remark().isEmpty()) std::abort();
    }

    const QString content = codepage::decode(frame.data() + 1, frame.size() - 1);
    for (const QString& token : content.split(u',')) {
        try {
            (void)tokens::codeByte(token);
        } catch (const tokens::TokenError&) {}
        const TrendPoint p = trendPoint(token);
        if (p.index < 0 || p.index > 999 || !p.entry.startsWith(QLatin1String("&H")) || p.entry.size() > 4)
            std::abort();
        if (const auto v = trendEntryValue(p.entry); v && (*v < 0 || *v > 255)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_protocol_frames";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size < 1) return 0;

    const bool serial = (data[0] & 1) == 0;
    std::array<std::uint8_t, FrameCapacity + 8> memory;
    memory.fill(Guard);
    int count = 0;
    bool overflow = false;
    FrameAssembler assembler(std::span<std::uint8_t, FrameCapacity>(memory.data(), FrameCapacity), count, overflow,
                             serial ? FrameAssembler::Start::AtEveryStx : FrameAssembler::Start::AtFirstStx);

    size_t i = 1;
    while (i < size) {
        const size_t len = std::min<size_t>(1 + data[i] % 64, size - i - 1);
        ++i;
        if (len == 0) break;
        std::span<const std::uint8_t> read(data + i, len);
        i += len;
        while (!read.empty()) {
            const FrameAssembler::Fed fed = assembler.feed(read);
            if (fed.used == 0 || fed.used > read.size() || fed.stored < 0 || fed.stored > static_cast<int>(fed.used))
                std::abort();
            read = read.subspan(fed.used);
            if (count < 0 || count > FrameCapacity) std::abort();
            if (fed.outcome == FrameAssembler::Outcome::Overflow && (!overflow || count != 0)) std::abort();
            if (fed.outcome == FrameAssembler::Outcome::Complete)
                decode({memory.data(), static_cast<std::size_t>(count)}, serial);
        }
        for (std::size_t g = FrameCapacity; g < memory.size(); ++g)
            if (memory[g] != Guard) std::abort();
    }

    // Whatever the buffer holds, read as a waveform record, stays inside it.
    const WaveformRecord record(memory.data());
    for (int distance = 0; distance <= 255; ++distance) (void)record.afterFlag(distance);
    for (const WaveformRecord::Code c : WaveformRecord::Codes) {
        const auto value = record.codeValue(c);
        if (value && *value != record.leadingCodeValue(c)) std::abort();
    }
    if (record.meterText().size() != WaveformRecord::MeterTextLength) std::abort();
    return 0;
}
