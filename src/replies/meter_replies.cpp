// Meter, logger and status replies: "drm" "dps" "drp" "drt" "drg" "sts".
#include "form/main_form.h"
#include "form/window_state.h"
#include "platform/services.h"
#include "protocol/answer_fields.h"
#include "protocol/logger_block.h"
#include "protocol/token_fields.h"
#include "protocol/trend_point.h"
#include "replies/reply_actions.h"
#include "replies/reply_interpreter.h"

namespace rovozo {

namespace {

using tokens::field;

constexpr int ScopeTab = 0;
constexpr int MeterTab = 1;

// Logger modes: positions of cmbDmod.
enum Mode { DataLogger = 0, Record = 1, Relative = 2, Compare = 3, Trend = 4 };

constexpr int LastTrendPoint = 119;

struct Field {
    int first, length;
};

// The five statistics fields per mode (RECORD, RELATIVE, COMPARE).
constexpr Field StatisticsLayout[3][5] = {
    {{5, 17}, {22, 17}, {39, 17}, {56, 6}, {62, 8}},
    {{5, 8}, {13, 8}, {21, 7}, {28, 7}, {35, 8}},
    {{5, 8}, {13, 8}, {21, 8}, {29, 6}, {35, 8}},
};

}  // namespace

void ReplyInterpreter::meterReading(QStringView token) {
    auto& f = form_;
    const int tab = f.SSTab1.tab();
    if (tab == ScopeTab) {
        f.lblDmm.setCaption(field(token, 5, 9).toString());
    } else if (tab == MeterTab) {
        const protocol::MeterReading m = protocol::meterReading(token);
        f.dmmMrdg.setCaption(m.reading);
        f.dmmMrge.setCaption(m.range);
    }
}

void ReplyInterpreter::loggerParameters(QStringView token) {
    auto& f = form_;
    switch (f.cmbDmod.listIndex()) {
    case DataLogger:
        f.optLog.at(tokens::digit(field(token, 5, 1))).setValue(true);
        f.txtLog[0].setText(field(token, 7, 5).toString());
        f.txtLog[1].setText(field(token, 13, 5).toString());
        f.txtLog[2].setText(field(token, 19, 5).toString());
        return;
    case Relative:
        if (f.picSet.visible()) f.txtSet[0].setText(field(token, 5, 8).toString());
        return;
    case Compare:
        // The limits go to the setting panel's boxes, so only while that panel is shown.
        if (f.picSet.visible()) {
            f.txtSet[0].setText(field(token, 5, 8).toString());
            f.txtSet[1].setText(field(token, 14, 8).toString());
        }
        return;
    case Trend: {
        const auto p = protocol::trendParameters(token);
        if (!p) throw tokens::TokenError("no plot mode");
        f.optLog.at(p->plotMode).setValue(true);
        f.txtLog[0].setText(p->offset);
        f.vdtrd[7].setCaption(f.txtLog[0].text());
        f.txtLog[1].setText(p->perDivision);
        f.vdtrd[1].setCaption(f.txtLog[1].text());
        f.vdtrd[2].setCaption(f.txtLog[1].text());
        // A span digit outside the table (13..15) or missing ends the token here.
        if (!p->spanCode) throw tokens::TokenError("no span code");
        f.lblStm.setCaption(rep_.SpanText.at(*p->spanCode));
        f.vdtrd[3].setCaption(f.lblStm.caption());
        return;
    }
    default:  // RECORD mode, or no mode selected: no parameters
        return;
    }
}

void ReplyInterpreter::statistics(QStringView token) {
    auto& f = form_;
    const int mode = f.cmbDmod.listIndex();
    if (f.SSTab1.tab() != MeterTab || mode < Record || mode > Compare) return;
    const auto& layout = StatisticsLayout[mode - Record];
    for (int k = 0; k < 5; ++k) f.lblYdg[k].setCaption(field(token, layout[k].first, layout[k].length).toString());
}

void ReplyInterpreter::loggedReading(QStringView token) {
    if (form_.panTrd.visible())
        trendPoint(token);
    else
        logRow(token);
}

void ReplyInterpreter::trendPoint(QStringView token) {
    const protocol::TrendPoint point = protocol::trendPoint(token);
    const int i = point.index;
    rep_.TrendIdx = i;
    form_.barTrd.setValue(i);  // the bar's range 0..119 rejects any other index
    // Stored as sent; a segment that cannot be drawn fails the token, so a plot with
    // a bad point is never saved as complete.
    if (!actions_.drawTrendPoint(i, point.entry) && i != 0) throw tokens::TokenError("trend value is not hexadecimal");
    if (i == LastTrendPoint) actions_.saveTrd();
}

void ReplyInterpreter::logRow(QStringView token) {
    // The recall's row rule; a full grid takes no row (the log ends there).
    if (!actions_.writeLogRow(field(token, 5, 5).toString(), field(token, 10, 8).toString(),
                              field(token, 18, 8).toString()))
        throw tokens::TokenError("log grid full");
}

void ReplyInterpreter::meterRange(int code) {
    auto& f = form_;
    if (f.SSTab1.tab() == MeterTab) setIndicator(f.chkDmAt, code & 0x8);
}

void ReplyInterpreter::status(int code) {
    auto& f = form_;
    if (f.SSTab1.tab() == ScopeTab) {
        setIndicator(f.chkMhld, code & 0x1);
        f.chkSgl.setValue((code & 0x2) ? 1 : 0);
        return;
    }
    const int mode = f.cmbDmod.listIndex();
    if (mode == Record || mode == Relative) {
        setIndicator(f.chkHold, code & 0x1);
        f.chkSub.setValue((code & 0x8) ? 1 : 0);
        return;
    }
    if (mode != DataLogger && mode != Trend) return;

    auto& log = log_;
    if (!(code & protocol::StatusLogging)) {
        if (f.chkLog1.caption() == QLatin1String("Stop")) {
            actions_.writeLogMarker(protocol::LoggerEndMarker);
            if (log.LogEnd) f.cmdLoad[1].setEnabled(true);
            log.LogEnd = true;
            beep(beeper_);
        }
        f.chkLog1.setCaption(QStringLiteral("Start"));
        f.chkLog1.setBackColor(colors::ButtonFace);
    } else if (f.chkLog1.caption() != QLatin1String("Stop")) {
        f.chkLog1.setCaption(QStringLiteral("Stop"));
        f.chkLog1.setBackColor(colors::Yellow);
    }
    if (code & protocol::StatusReadingReady) log.DrtReady = true;
}

}  // namespace rovozo
