#include "logger/meter_controls.h"

#include "form/main_form.h"
#include "form/window_state.h"
#include "link/link_state.h"

#include <algorithm>

#include "link/command_channel.h"
#include "logger/logger_modes.h"
#include "logger/trend_plot.h"
#include "protocol/hex.h"

namespace rovozo {

MeterControls::MeterControls(MainForm& form, const ChannelState& ch, const LoggerState& log, CommandChannel& channel,
                             LoggerModes& loggerModes, TrendPlot& trend)
    : form_(form), ch_(ch), log_(log), channel_(channel), loggerModes_(loggerModes), trend_(trend) {
    MainForm& f = form_;
    for (int i = 0; i < 8; ++i) f.optFun[i].onClick = [this, i] { optFun_Click(i); };
    f.cmbDmod.onClick = [this] { cmbDmod_Click(); };
    f.chkDmAt.onClick = [this] { chkDmAt_Click(); };
    for (int i = 0; i < 2; ++i) {
        f.mrgUD[i].onClick = [this, i] { mrgUD_Click(i); };
        f.madUD[i].onClick = [this, i] { madUD_Click(i); };
    }
    f.chkHold.onClick = [this] { chkHold_Click(); };
    f.chkMhld.onClick = [this] { chkMhld_Click(); };
    f.chkMld.onClick = [this] { chkMld_Click(); };
}

bool MeterControls::trendMode() const { return form_.cmbDmod.listIndex() == LoggerModes::TrendPlot; }

void MeterControls::restartTrendIfShown() {
    if (trendMode()) trend_.restart();
}

void MeterControls::optFun_Click(int index) {
    MainForm& f = form_;
    // These follow the function even when a reply changed it.
    restartTrendIfShown();
    if (log_.LogEnd) f.cmdLoad[1].setEnabled(true);
    if (ch_.RxUpdate || f.chkMld.value() == 1) return;
    const int mode = f.cmbDmod.listIndex() + 1;
    channel_.sendCmd(QStringLiteral("DFN%1%2;DFN??;DPS??").arg(mode).arg(index) + statusWhileLogging());
}

QString MeterControls::statusWhileLogging() const {
    // The "dfn" answer keeps a running log only as the window last knew it; the
    // status right behind it shows whether the instrument still logs.
    return form_.chkLog1.caption() == QLatin1String("Stop") ? QStringLiteral(";STS??") : QString();
}

void MeterControls::cmbDmod_Click() {
    MainForm& f = form_;
    if (ch_.RxUpdate) return;
    const int index = f.cmbDmod.listIndex();
    if (index < 0) return;  // selection cleared: no mode to send
    int fun = 8;
    for (int i = 0; i < 8; ++i)
        if (f.optFun[i].value()) {
            fun = i;
            break;
        }
    channel_.sendCmd(QStringLiteral("DFN%1%2;DFN??").arg(index + 1).arg(fun) + statusWhileLogging());
    channel_.sendCmd(QStringLiteral("DPS??"));
    loggerModes_.setSubPan(index);
}

void MeterControls::chkDmAt_Click() {
    restartTrendIfShown();
    if (ch_.RxUpdate) return;
    channel_.sendCmd(form_.chkDmAt.value() == 1 ? QStringLiteral("DRGat;DRG??") : QStringLiteral("DRGmn;DRG??"));
}

void MeterControls::mrgUD_Click(int index) {
    if (index == 0)
        channel_.sendCmd(QStringLiteral("DRGdn;DRG??"));
    else if (index == 1)
        channel_.sendCmd(QStringLiteral("DRGup;DRG??"));
}

void MeterControls::chkHold_Click() {
    if (ch_.RxUpdate) return;
    channel_.sendCmd(form_.chkHold.value() == 1 ? QStringLiteral("DHDon;STS??") : QStringLiteral("DHDof;STS??"));
}

void MeterControls::chkMhld_Click() {
    if (ch_.RxUpdate) return;
    channel_.transKcmd(form_.chkMhld.value() == 1 ? QStringLiteral("DHDon;STS??") : QStringLiteral("DHDof;STS??"));
}

int MeterControls::pageNumber() const {
    const QString t = form_.txtMad.text();
    qsizetype k = 0;
    while (k < t.size() && t[k] == QLatin1Char(' ')) ++k;
    bool negative = false;
    if (k < t.size() && (t[k] == QLatin1Char('-') || t[k] == QLatin1Char('+'))) {
        negative = t[k] == QLatin1Char('-');
        ++k;
    }
    long long v = 0;
    for (; k < t.size() && t[k] >= QLatin1Char('0') && t[k] <= QLatin1Char('9'); ++k) {
        v = v * 10 + (t[k].unicode() - u'0');
        if (v > 1000000) break;  // far past any page; keeps the number small
    }
    return static_cast<int>(negative ? -v : v);
}

void MeterControls::chkMld_Click() {
    MainForm& f = form_;
    const bool ticked = f.chkMld.value() == 1;
    f.chkMld.setForeColor(ticked ? colors::Red : colors::ButtonText);
    if (!ticked) return;
    // A typed page beyond the instrument's pages is sent as the nearest one.
    const int page = std::clamp(pageNumber(), 0, LastPage);
    channel_.transKcmd(QStringLiteral("MEM") + protocol::hexDigits(page, 2));
}

void MeterControls::madUD_Click(int index) {
    MainForm& f = form_;
    if (index != 0 && index != 1) return;
    const int page = std::clamp(pageNumber() + (index == 0 ? -1 : 1), 0, LastPage);
    f.txtMad.setText(QStringLiteral("%1").arg(page, 2, 10, QLatin1Char('0')));
    if (f.chkMld.value() == 1) channel_.transKcmd(QStringLiteral("MEM0") + protocol::hexDigits(page, 1));
}

}  // namespace rovozo
