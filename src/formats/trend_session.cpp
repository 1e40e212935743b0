#include "formats/trend_session.h"

#include <QRegularExpression>

namespace rovozo::trendfile {

namespace {

constexpr int PointsPerDivision = 20;

}  // namespace

std::optional<double> spanSeconds(const QString& label) {
    static const QRegularExpression re(QStringLiteral(R"(^(\d{1,4})\s*(sec|min|hour)$)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(label.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const int n = m.captured(1).toInt();
    if (n < 1) return std::nullopt;
    const QString unit = m.captured(2).toLower();
    return n * (unit == QLatin1String("sec") ? 1.0 : unit == QLatin1String("min") ? 60.0 : 3600.0);
}

std::optional<sigrok::Session> session(const Labels& labels, const Entries& entries, QString* why) {
    auto fail = [why](const QString& text) -> std::optional<sigrok::Session> {
        if (why) *why = text;
        return std::nullopt;
    };
    const auto span = spanSeconds(labels.span);
    if (!span) return fail(QStringLiteral("The plot's time per division (\"%1\") is not a span").arg(labels.span));
    const auto timing = sigrok::timingFor(*span / PointsPerDivision);
    if (!timing) return fail(QStringLiteral("The plot's span has no sample rate in a session file"));
    const Values t = values(labels.offset, labels.perDivision, entries);
    // A point never received is drawn at code 0, but it is no reading.
    auto value = [&](size_t i) { return entries[i].isEmpty() ? std::nullopt : t.values[i]; };
    bool any = false;
    for (size_t i = 0; i < entries.size(); ++i) any = any || value(i).has_value();
    if (!any) return fail(QStringLiteral("No point of the plot has a value: its scale labels do not read as numbers"));

    sigrok::Channel c;
    c.name = QStringLiteral("Trend");
    if (t.unit != QLatin1String("V")) c.name += sigrok::unitSuffix(t.unit);
    c.samples.reserve(t.values.size() * static_cast<size_t>(timing->repeat));
    for (size_t i = 0; i < entries.size(); ++i) sigrok::hold(c, value(i), timing->repeat);
    sigrok::Session s;
    s.samplerate = timing->samplerate;
    s.channels.push_back(std::move(c));
    return s;
}

}  // namespace rovozo::trendfile
