// Fuzz target: any bytes as a waveform record and as label text through the exporters.
// The CSV must keep its shape and the SVG must stay well-formed whatever the bytes.
#include <QByteArray>
#include <QCoreApplication>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/controls.h"
#include "files/surface_svg.h"
#include "protocol/waveform_record.h"
#include "protocol/measurements.h"
#include "scope/scope_measurements.h"
#include "formats/waveform_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_exports";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    using namespace rovozo;

    std::array<std::uint8_t, measure::RecordSize> record{};
    std::copy_n(data, std::min(size, record.size()), record.begin());

    if (wfmcsv::pointLines(record.data(), 1).size() != measure::Points) std::abort();
    const QByteArray csv = wfmcsv::document(record.data());
    if (csv.count('\n') != measure::Points + 1) std::abort();

    PictureSurface s;
    s.setGeometry(0, 0, 4695, 3375);
    std::vector<SvgLabel> labels;
    for (int ch = 0; ch < 2; ++ch) {
        const auto m = measure::measureChannel(record.data(), ch);
        SvgLabel l;
        l.text = ScopeMeasurements::caption(ch, m) + ScopeMeasurements::description(ch, m);
        labels.push_back(l);
    }
    // The meter text and whatever follows the record, as the instrument's characters.
    SvgLabel meter;
    const protocol::WaveformRecord view(record.data());
    meter.text = view.meterText();
    if (size > record.size()) meter.text += codepage::decode(data + record.size(), size - record.size());
    meter.text += QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    labels.push_back(meter);
    const auto a = view.samples(0), b = view.samples(1);
    for (int k = 1; k < measure::Points; ++k)
        s.line(k, a[k - 1], k + 1, a[k], b[k],
               (record[k] & 1) ? PictureSurface::Style::Dot : PictureSurface::Style::Solid);

    QXmlStreamReader xml(surfaceSvg(s, labels));
    int lines = 0, texts = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"line") ++lines;
        if (xml.name() == u"text") ++texts;
    }
    if (xml.hasError() || lines != measure::Points - 1 || texts != static_cast<int>(labels.size())) std::abort();
    return 0;
}
