#include "formats/cell_text.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>

namespace rovozo::celltext {

namespace {

const QRegularExpression& timePattern() {
    static const QRegularExpression re(QStringLiteral(R"(^(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?(?:\s*([AaPp])[Mm])?$)"));
    return re;
}

std::optional<QTime> parseClock(const QString& t) {
    auto m = timePattern().match(t);
    if (!m.hasMatch()) return std::nullopt;
    int h = m.captured(1).toInt();
    int min = m.captured(2).toInt();
    int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    QString half = m.captured(4).toUpper();
    if (!half.isEmpty()) {
        if (h < 1 || h > 12) return std::nullopt;
        h = (h % 12) + (half == "P" ? 12 : 0);
    }
    if (h > 23 || min > 59 || s > 59) return std::nullopt;
    return QTime(h, min, s);
}

}  // namespace

std::optional<QTime> readTimeOnly(const QString& text) { return parseClock(text.trimmed()); }

std::optional<QTime> readTime(const QString& text) {
    QString t = text.trimmed();
    if (auto clock = parseClock(t)) return clock;
    static const QRegularExpression dated(QStringLiteral(R"(^(\d{4})[-/](\d{1,2})[-/](\d{1,2})\s+(.+)$)"));
    auto m = dated.match(t);
    if (!m.hasMatch()) return std::nullopt;
    if (!QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()).isValid()) return std::nullopt;
    return parseClock(m.captured(4));
}

QString asTimeOfDay(const QString& text) {
    if (auto t = readTime(text)) return t->toString(QStringLiteral("HH:mm:ss"));
    return text;
}

std::optional<QString> dayFractionAsTime(double dayFraction) {
    if (!(dayFraction >= 0.0 && dayFraction < 1.0)) return std::nullopt;
    const auto seconds = static_cast<int>(std::llround(dayFraction * 86400.0)) % 86400;
    return QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss"));
}

std::optional<double> readNumber(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    QString t = text.trimmed();
    if (t.size() > 400 || !re.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QString recordNumber(double value) {
    double r = std::round(value);  // halves away from zero
    if (r == 0.0) r = 0.0;         // no "-00000"
    QString digits = QString::number(std::fabs(r), 'f', 0);
    if (digits.size() < 5) digits = QString(5 - digits.size(), '0') + digits;
    return r < 0 ? QStringLiteral("-") + digits : digits;
}

QString asRecordNumber(const QString& text) {
    if (auto v = readNumber(text)) return recordNumber(*v);
    return text;
}

QString generalNumber(double value) { return QString::number(value, 'g', 15); }

double leadingNumber(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)"));
    auto m = re.match(text);
    if (!m.hasMatch()) return 0.0;
    bool ok = false;
    double v = m.captured(0).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

}  // namespace rovozo::celltext
