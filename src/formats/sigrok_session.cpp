#include "formats/sigrok_session.h"

#include <QtEndian>

#include <zip.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>

#include "formats/cell_text.h"
#include "platform/controls.h"
#include "platform/safe_write.h"
#include "protocol/logger_block.h"
#include "protocol/reading_value.h"

namespace rovozo::sigrok {

namespace {

constexpr int MaxRepeat = 3600;
constexpr int SecondsPerDay = 86400;

bool printableName(const QString& name) {
    if (name.isEmpty() || name.trimmed() != name) return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E || c == QLatin1Char('\\')) return false;
    return true;
}

QByteArray metadata(const Session& s) {
    // The [global] version names the libsigrok release whose reader this layout follows.
    QByteArray m = "[global]\nsigrok version=0.5.2\n\n[device 1]\n";
    m += "samplerate=" + QByteArray::number(static_cast<qulonglong>(s.samplerate)) + " Hz\n";
    m += "total analog=" + QByteArray::number(static_cast<qulonglong>(s.channels.size())) + '\n';
    for (size_t i = 0; i < s.channels.size(); ++i)
        m += "analog" + QByteArray::number(static_cast<qulonglong>(i) + 1) + '=' + s.channels[i].name.toLatin1() + '\n';
    return m;
}

QByteArray littleEndianFloats(const std::vector<float>& samples) {
    QByteArray out(static_cast<qsizetype>(samples.size() * 4), Qt::Uninitialized);
    auto* p = reinterpret_cast<uchar*>(out.data());
    for (float f : samples) {
        qToLittleEndian(std::bit_cast<quint32>(f), p);
        p += 4;
    }
    return out;
}

struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct SourceFree {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};

QString zipError(zip_error_t* e) { return QString::fromLocal8Bit(zip_error_strerror(e)); }

}  // namespace

std::optional<Timing> timingFor(double secondsPerPoint) {
    if (!(secondsPerPoint > 0) || !std::isfinite(secondsPerPoint)) return std::nullopt;
    const double perSecond = 1.0 / secondsPerPoint;
    for (int n = 1; n <= MaxRepeat; ++n) {
        const double rate = perSecond * n;
        const double whole = std::round(rate);
        if (whole >= 1 && whole < 1e15 && std::fabs(rate - whole) <= 1e-9 * rate)
            return Timing{static_cast<std::uint64_t>(whole), n};
    }
    return std::nullopt;
}

void hold(Channel& channel, std::optional<double> value, int repeat) {
    const float v = value ? static_cast<float>(*value) : std::numeric_limits<float>::quiet_NaN();
    channel.samples.insert(channel.samples.end(), static_cast<size_t>(std::max(repeat, 0)), v);
}

QString unitSuffix(const QString& unit) {
    if (unit.isEmpty()) return {};
    QString ascii = unit;
    ascii.replace(QChar(0x03A9), QStringLiteral("ohm")).replace(QChar(0x00B0), QStringLiteral("deg"));
    return QStringLiteral(" (%1)").arg(ascii);
}

QByteArray archive(const Session& s, QString* why) {
    auto fail = [why](const QString& text) {
        if (why) *why = text;
        return QByteArray();
    };
    if (s.samplerate == 0) return fail(QStringLiteral("The sample rate is unknown"));
    if (s.channels.empty()) return fail(QStringLiteral("There is no channel to write"));
    const size_t length = s.channels.front().samples.size();
    for (const Channel& c : s.channels) {
        if (!printableName(c.name)) return fail(QStringLiteral("A channel name is not printable ASCII"));
        if (c.samples.size() != length) return fail(QStringLiteral("The channels differ in length"));
    }
    if (length == 0) return fail(QStringLiteral("There are no samples to write"));
    if (length > MaxSamples)
        return fail(QStringLiteral("%1 samples per channel are more than a session file here holds (%2)")
                        .arg(length)
                        .arg(MaxSamples));

    // Every buffer handed to libzip lives until the archive is closed.
    const QByteArray version = "2";
    const QByteArray meta = metadata(s);
    std::vector<QByteArray> data;
    data.reserve(s.channels.size());
    for (const Channel& c : s.channels) data.push_back(littleEndianFloats(c.samples));

    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFree> target(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!target) return fail(QStringLiteral("Cannot make the archive: %1").arg(zipError(&error)));
    std::unique_ptr<zip_t, ZipDiscard> zip(zip_open_from_source(target.get(), ZIP_TRUNCATE, &error));
    if (!zip) return fail(QStringLiteral("Cannot make the archive: %1").arg(zipError(&error)));
    // The archive now holds a reference; ours keeps the finished bytes readable after close.
    zip_source_keep(target.get());

    auto add = [&](const char* name, const QByteArray& bytes, bool compress) {
        zip_source_t* src = zip_source_buffer(zip.get(), bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
        if (!src) return false;
        const zip_int64_t index = zip_file_add(zip.get(), name, src, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            zip_source_free(src);
            return false;
        }
        return zip_set_file_compression(zip.get(), static_cast<zip_uint64_t>(index),
                                        compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) == 0;
    };
    bool ok = add("version", version, false) && add("metadata", meta, true);
    for (size_t i = 0; ok && i < data.size(); ++i)
        ok = add(QByteArray("analog-1-" + QByteArray::number(static_cast<qulonglong>(i) + 1) + "-1").constData(),
                 data[i], true);
    if (!ok) return fail(QStringLiteral("Cannot make the archive: %1").arg(zip_strerror(zip.get())));
    if (zip_close(zip.get()) != 0)
        return fail(QStringLiteral("Cannot make the archive: %1").arg(zip_strerror(zip.get())));
    (void)zip.release();  // closed: freed by zip_close

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(target.get(), &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(target.get()) != 0)
        return fail(QStringLiteral("Cannot read the archive back"));
    QByteArray out(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    const zip_int64_t got = zip_source_read(target.get(), out.data(), st.size);
    zip_source_close(target.get());
    if (got != static_cast<zip_int64_t>(st.size)) return fail(QStringLiteral("Cannot read the archive back"));
    return out;
}

bool writeFile(const QString& path, const Session& session, QString* why) {
    const QByteArray bytes = archive(session, why);
    if (bytes.isEmpty()) return false;
    return writeWholeFile(path, bytes, why) == WriteFailure::None;
}

int loggerSecondsPerRecord(const QString& sampleTimeText) {
    bool ok = false;
    const int n = sampleTimeText.trimmed().toInt(&ok);
    return ok && n >= 1 ? n : 1;
}

std::optional<Session> logGridSession(const Grid& grid, int secondsPerRecord, QString* why) {
    std::vector<LogRow> rows;
    const int end = logGridEnd(grid);
    for (int r = 1; r < end; ++r) rows.push_back(logGridRow(grid, r));
    return logSession(rows, secondsPerRecord, why);
}

std::optional<Session> logSession(const std::vector<LogRow>& entries, int secondsPerRecord, QString* why) {
    auto fail = [why](const QString& text) -> std::optional<Session> {
        if (why) *why = text;
        return std::nullopt;
    };
    struct Row {
        reading::Value value;
        std::optional<QTime> time;
    };
    std::vector<Row> rows;
    for (const LogRow& e : entries)
        if (e.time.trimmed() != protocol::LoggerEndMarker)
            rows.push_back({reading::parse(e.reading), celltext::readTime(e.time)});
    if (rows.empty()) return fail(QStringLiteral("The log holds no records"));

    // Sample index of each row from its time stamp, one second a sample.
    std::vector<std::int64_t> at(rows.size());
    bool timed = true;
    for (size_t i = 0; i < rows.size() && timed; ++i) {
        if (!rows[i].time) {
            timed = false;
            break;
        }
        if (i == 0) continue;
        int step = rows[i - 1].time->secsTo(*rows[i].time);
        if (step < 0) step += SecondsPerDay;
        if (step == 0) timed = false;
        at[i] = at[i - 1] + step;
    }
    const std::int64_t perRecord = std::max(secondsPerRecord, 1);
    if (!timed)
        for (size_t i = 0; i < rows.size(); ++i) at[i] = static_cast<std::int64_t>(i) * perRecord;
    const std::int64_t total = at.back() + (timed ? 1 : perRecord);
    if (total > static_cast<std::int64_t>(MaxSamples))
        return fail(QStringLiteral("The log spans %1 s; at one sample per second that is more than a session file "
                                   "here holds (%2 samples)")
                        .arg(total)
                        .arg(MaxSamples));

    std::vector<QString> units;
    for (const Row& row : rows)
        if (row.value.number && std::find(units.begin(), units.end(), row.value.unit) == units.end())
            units.push_back(row.value.unit);
    if (units.empty()) return fail(QStringLiteral("No reading of the log has a value"));

    Session s;
    s.samplerate = 1;
    for (const QString& unit : units) {
        Channel c;
        c.name = QStringLiteral("Reading") + unitSuffix(unit);
        c.samples.reserve(static_cast<size_t>(total));
        for (size_t i = 0; i < rows.size(); ++i) {
            const std::int64_t end = i + 1 < rows.size() ? at[i + 1] : total;
            const auto& v = rows[i].value;
            hold(c, v.unit == unit ? v.number : std::nullopt, static_cast<int>(end - at[i]));
        }
        s.channels.push_back(std::move(c));
    }
    return s;
}

}  // namespace rovozo::sigrok
