#include "replies/reply_interpreter.h"

#include "form/main_form.h"
#include "form/window_state.h"
#include "link/link_state.h"
#include "platform/services.h"

#include <exception>

#include "protocol/answer_fields.h"
#include "protocol/token_fields.h"

namespace rovozo {

namespace {

// The key as one number, so that dispatch is a switch; 0 when characters 1-3 are not
// three lower-case letters (upper-case keys are not recognised).
constexpr int keyCode(char a, char b, char c) { return (a << 16) | (b << 8) | c; }

int keyOf(QStringView token) {
    if (token.size() < 3) return 0;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        const char16_t u = token[i].unicode();
        if (u < u'a' || u > u'z') return 0;
        code = (code << 8) | u;
    }
    return code;
}

}  // namespace

ReplyInterpreter::ReplyInterpreter(MainForm& form, ReplyState& rep, LoggerState& log, LinkSettings& link,
                                   ReplyActions& actions, Beeper* beeper)
    : form_(form), rep_(rep), log_(log), link_(link), actions_(actions), beeper_(beeper) {}

void ReplyInterpreter::dspSinf(const QString& token) {
    try {
        interpret(token);
    } catch (...) {
        ++failedTokens_;
    }
}

void ReplyInterpreter::interpret(QStringView token) {
    switch (keyOf(token)) {
    case keyCode('d', 'r', 'm'): meterReading(token); return;
    case keyCode('d', 'p', 's'): loggerParameters(token); return;
    case keyCode('d', 'r', 'p'): statistics(token); return;
    case keyCode('s', 'i', 'd'): form_.frmMain.setCaption(protocol::instrumentName(token)); return;
    case keyCode('s', 'i', 'm'): link_.ModelId = protocol::modelId(token); return;
    case keyCode('d', 'r', 't'): loggedReading(token); return;
    case keyCode('v', 'd', 'a'): dspVinf(0, tokens::codeByte(token)); return;
    case keyCode('v', 'd', 'b'): dspVinf(1, tokens::codeByte(token)); return;
    case keyCode('v', 'p', 'a'): verticalPosition(0, tokens::codeByte(token)); return;
    case keyCode('v', 'p', 'b'): verticalPosition(1, tokens::codeByte(token)); return;
    case keyCode('h', 'd', 'v'): timeBase(tokens::codeByte(token)); return;
    case keyCode('h', 'p', 'o'): horizontalPosition(tokens::codeByte(token)); return;
    case keyCode('t', 'l', 'v'): triggerLevel(tokens::codeByte(token)); return;
    case keyCode('t', 'r', 'g'): trigger(tokens::codeByte(token)); return;
    case keyCode('d', 'f', 'n'): displayFunction(token, tokens::codeByte(token)); return;
    case keyCode('d', 'r', 'g'): meterRange(tokens::codeByte(token)); return;
    case keyCode('s', 't', 's'): status(tokens::codeByte(token)); return;
    default: return;  // not a key of the protocol: no effect
    }
}

void ReplyInterpreter::setIndicator(CheckBox& box, bool on) {
    box.setValue(on ? 1 : 0);
    box.setForeColor(on ? colors::Red : colors::ButtonText);
}

}  // namespace rovozo
