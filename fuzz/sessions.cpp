// Fuzz target: any bytes as a waveform record, as log grid rows and as trend labels and
// entries, through the sigrok session writers. Whatever the input, a session that is made
// must give an archive libzip opens again, with one sample file per channel of the
// session's length; one that is refused must say why.
#include <QByteArray>
#include <QCoreApplication>
#include <QList>

#include <zip.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "formats/sigrok_session.h"
#include "formats/trend_session.h"
#include "formats/waveform_session.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "protocol/waveform_record.h"

namespace {

using namespace rovozo;

void check(const std::optional<sigrok::Session>& session, const QString& why) {
    if (!session) {
        if (why.isEmpty()) std::abort();
        return;
    }
    QString failure;
    const QByteArray bytes = sigrok::archive(*session, &failure);
    // Every session the writers make fits the format.
    if (bytes.isEmpty()) std::abort();
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    if (!src) std::abort();
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!z) std::abort();
    const auto n = session->channels.size();
    if (zip_get_num_entries(z, 0) != static_cast<zip_int64_t>(n + 2)) std::abort();
    zip_stat_t st;
    if (zip_stat(z, "version", 0, &st) != 0 || st.size != 1) std::abort();
    for (size_t i = 0; i < n; ++i) {
        const QByteArray name = "analog-1-" + QByteArray::number(static_cast<qulonglong>(i + 1)) + "-1";
        if (zip_stat(z, name.constData(), 0, &st) != 0) std::abort();
        if (st.size != session->channels[i].samples.size() * 4) std::abort();
    }
    zip_close(z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_sessions";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    std::array<std::uint8_t, protocol::WaveformRecord::Size> record{};
    std::copy_n(data, std::min(size, record.size()), record.begin());
    QString why;
    check(wfmsession::session(record.data(), &why), why);

    // The rest as lines of the instrument's characters: "time<TAB>reading" rows of a log,
    // and the same lines as the trend plot's three labels and its entries.
    const size_t rest = size > record.size() ? size - record.size() : 0;
    const QString text = codepage::decode(data + (size - rest), rest);
    const QStringList lines = text.split('\n');

    auto grid = std::make_unique<Grid>();
    grid->setCols(4);
    grid->setRows(static_cast<int>(std::min<qsizetype>(lines.size(), 2000)) + 2);
    for (int r = 0; r + 1 < grid->rows() - 1 && r < lines.size(); ++r) {
        const QStringList cells = lines[r].split('\t');
        grid->setTextMatrix(r + 1, 0, QStringLiteral("%1").arg(r + 1));
        grid->setTextMatrix(r + 1, 1, cells.value(0));
        grid->setTextMatrix(r + 1, 2, cells.value(1));
    }
    why.clear();
    check(sigrok::logGridSession(*grid, sigrok::loggerSecondsPerRecord(lines.value(0)), &why), why);

    trendfile::Entries entries;
    for (size_t i = 0; i < entries.size(); ++i) entries[i] = lines.value(static_cast<qsizetype>(i) + 3);
    why.clear();
    check(trendfile::session({lines.value(0), lines.value(1), lines.value(2)}, entries, &why), why);
    return 0;
}
