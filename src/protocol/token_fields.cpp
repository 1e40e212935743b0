#include "protocol/token_fields.h"

#include <algorithm>

#include "protocol/hex.h"

namespace rovozo::tokens {

QStringView field(QStringView token, int first, int length) {
    const qsizetype start = first - 1;
    if (start < 0 || length <= 0 || start >= token.size()) return {};
    return token.mid(start, std::min<qsizetype>(length, token.size() - start));
}

QStringView trimBlanks(QStringView text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == u' ') ++b;
    while (e > b && text[e - 1] == u' ') --e;
    return text.mid(b, e - b);
}

int hexValue(QStringView text) {
    if (auto v = protocol::hexByte(text)) return *v;
    throw TokenError("not a hexadecimal code");
}

int codeByte(QStringView token) { return hexValue(field(token, 5, 2)); }

int digit(QStringView text) {
    if (text.size() != 1 || text[0] < u'0' || text[0] > u'9') throw TokenError("not a digit");
    return text[0].unicode() - u'0';
}

int number(QStringView text) {
    long long value = 0;
    for (QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n') continue;
        if (c < u'0' || c > u'9') break;
        value = value * 10 + (c.unicode() - u'0');
        if (value > 1'000'000'000) throw TokenError("number too large");
    }
    return static_cast<int>(value);
}

}  // namespace rovozo::tokens
