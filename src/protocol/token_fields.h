#pragma once
// Reading a reply token: fields at fixed positions and the value encodings.
// Positions count from 1 (the key is characters 1-3). A field that runs past the
// token's end holds only the characters that exist, possibly none; nothing is
// trimmed unless asked, so the ETX that closes a frame's last token stays in it.
// Every conversion failure throws TokenError, which ends the token in dspSinf.
#include <QString>
#include <QStringView>

#include <optional>
#include <stdexcept>

namespace rovozo::tokens {

class TokenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Characters first..first+length-1 of the token (clipped to what exists).
QStringView field(QStringView token, int first, int length);

// Blanks (spaces only) removed from both ends.
QStringView trimBlanks(QStringView text);

// One or two hexadecimal digits, either case, nothing else: 0..255.
int hexValue(QStringView text);
// The code byte of a token: characters 5-6 as hexValue.
int codeByte(QStringView token);
// Exactly one decimal digit.
int digit(QStringView text);
// The decimal digits at the start, blanks ignored; no leading digits gives 0.
int number(QStringView text);

}  // namespace rovozo::tokens
