#include "scope/scope_measurements.h"

#include "form/main_form.h"
#include "form/window_state.h"

#include <QStringBuilder>

#include <algorithm>

namespace rovozo {

namespace {

const QString Dash = QStringLiteral("\u2014");

QString orDash(const std::optional<double>& v, const QString& unit) {
    return v ? measure::formatValue(*v, unit) : Dash;
}

QString channelName(int channel) { return channel == 0 ? QStringLiteral("A") : QStringLiteral("B"); }

}  // namespace

ScopeMeasurements::ScopeMeasurements(MainForm& form, const ReplyState& rep) : form_(form), rep_(rep) {}

void ScopeMeasurements::recordDrawn(const protocol::WaveformRecord& record) {
    Record r;
    std::copy_n(record.bytes().begin(), RecordSize, r.begin());
    last_ = r;
    show(r.data());
}

void ScopeMeasurements::show(const std::uint8_t* record) {
    auto& f = form_;
    for (int k = 0; k < 2; ++k) {
        auto& label = f.lblMeas[static_cast<size_t>(k)];
        // As the traces: a channel switched off, and B in ohm mode, are not drawn.
        const bool shown = f.chkVof[static_cast<size_t>(k)].value() == 1 && !(k == 1 && rep_.OhmMode);
        if (!shown) {
            label.setVisible(false);
            continue;
        }
        auto [text, words] = readout(k, measure::measureChannel(record, k));
        label.toolTip = std::move(words);
        label.setCaption(text);
        label.setVisible(true);
    }
}

QString ScopeMeasurements::caption(int channel, const std::optional<measure::Measurements>& m) {
    return readout(channel, m).first;
}

QString ScopeMeasurements::description(int channel, const std::optional<measure::Measurements>& m) {
    return readout(channel, m).second;
}

std::pair<QString, QString> ScopeMeasurements::readout(int channel, const std::optional<measure::Measurements>& m) {
    const QString name = channelName(channel);
    if (!m)
        return {name % QLatin1Char(' ') % Dash, QLatin1String("Channel ") % name % QLatin1String(": no measurement")};
    const QString pp = measure::formatValue(m->peakToPeak, m->unit), mean = measure::formatValue(m->mean, m->unit),
                  frequency = orDash(m->frequency, QStringLiteral("Hz"));
    // Made with every record: joined in one allocation (QStringBuilder), where arg() would
    // parse its pattern each time.
    return {name % QLatin1Char(' ') % pp % QLatin1String("pp ") % mean % QLatin1Char(' ') % frequency,
            QLatin1String("Channel ") % name % QLatin1String(": peak-to-peak ") % pp % QLatin1String(", mean ") % mean %
                QLatin1String(", RMS ") % measure::formatValue(m->rms, m->unit) % QLatin1String(", frequency ") %
                frequency % QLatin1String(", period ") % orDash(m->period, QStringLiteral("s"))};
}

}  // namespace rovozo
