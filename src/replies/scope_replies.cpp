// Scope settings and the display function: "vda" "vdb" "vpa" "vpb" "hdv" "hpo"
// "tlv" "trg" "dfn".
#include <cmath>

#include "form/main_form.h"
#include "form/window_state.h"
#include "protocol/answer_fields.h"
#include "protocol/token_fields.h"
#include "replies/reply_actions.h"
#include "replies/reply_interpreter.h"

namespace rovozo {

namespace {

constexpr int ScopeTab = 0;
constexpr int MeterTab = 1;
constexpr int DataLoggerMode = 1;  // mode digits of the two modes that log
constexpr int TrendMode = 5;

// One position code step is 30 twips.
constexpr int Step = 30;

}  // namespace

void ReplyInterpreter::dspVinf(int index, int num) {
    auto& f = form_;
    const auto& rep = rep_;
    if (index != 0 && index != 1) throw ControlError("no such channel");
    const int c = num & 15;
    if (index == 1 && rep.OhmMode) return;  // channel B is not shown in ohm mode

    // The table lookup comes first: a code outside its table changes nothing at all.
    const QString text = (index == 0 && rep.OhmMode) ? rep.OhmText.at(c) : rep.VdivText.at(c);
    f.lblSinf[index].setCaption((index == 0 ? QStringLiteral("A:") : QStringLiteral("B:")) + text);
    f.lblVd.at(index).setCaption(text);

    const bool ac = num & 0x10;
    auto& coupling = f.chkVac.at(index);
    setIndicator(coupling, ac);
    coupling.setCaption(ac ? QStringLiteral("AC") : QStringLiteral("DC"));

    setIndicator(f.chkVat.at(index), num & 0x20);

    const bool shown = num & 0x40;
    auto& onOff = f.chkVof.at(index);
    onOff.setValue(shown ? 1 : 0);
    onOff.setCaption(shown ? QStringLiteral("ON") : QStringLiteral("OFF"));
    onOff.setForeColor(shown ? colors::Red : colors::ButtonText);
    f.posDV.at(index).setVisible(shown);
}

void ReplyInterpreter::verticalPosition(int channel, int code) {
    auto& f = form_;
    f.posDV.at(channel).setTop((code - 21) * Step + 330);
    f.sldPosV.at(channel).setValue(code);
}

void ReplyInterpreter::timeBase(int code) {
    auto& f = form_;
    const QString& text = rep_.TdivText.at(code & 31);
    f.lblHd.setCaption(text);
    f.lblSinf[2].setCaption(text);
    setIndicator(f.chkHat, code & 0x40);
}

void ReplyInterpreter::horizontalPosition(int code) {
    auto& f = form_;
    f.markT.setLeft((code - 2) * Step + 500);
    f.sldPosH.setValue(code);
}

void ReplyInterpreter::triggerLevel(int code) {
    auto& f = form_;
    f.posT.setVisible(true);
    // The level is drawn relative to the zero marker of the trigger channel.
    int offset = 0;
    if (f.optTS[0].value()) {
        offset = static_cast<int>(std::nearbyint(static_cast<double>(f.posDV[0].top())));
    } else if (f.optTS[1].value()) {
        offset = static_cast<int>(std::nearbyint(static_cast<double>(f.posDV[1].top())));
    } else if (f.optTS[2].value()) {
        f.posT.setVisible(false);  // external trigger has no level marker
    }
    int top = (128 - code) * Step + offset;
    if (top < 200) top = 200;
    if (top > 2900) top = 2900;
    f.posT.setTop(top);
    f.trgLvl.setValue(code ^ 255);
}

void ReplyInterpreter::trigger(int code) {
    auto& f = form_;
    static const char* const sources[3] = {"CHA", "CHB", "EXT"};
    const int source = code & 3;
    if (source < 3) {  // 3 leaves the source as it is
        f.optTS.at(source).setValue(true);
        f.lblSinf[4].setCaption(QLatin1String(sources[source]));
    }

    const QString slope = (code & 0x4) ? QStringLiteral("-") : QStringLiteral("+");
    f.cmdSlp.setCaption(slope);
    f.lblSinf[3].setCaption(slope);

    const bool automatic = code & 0x20;
    f.chkAt.setForeColor(automatic ? colors::Red : colors::ButtonText);
    f.chkAt.setValue(automatic ? 1 : 0);
    f.lblSinf[5].setCaption(automatic ? QStringLiteral("Auto") : QStringLiteral("Norm"));
}

void ReplyInterpreter::displayFunction(QStringView token, int code) {
    auto& f = form_;

    f.cmbFun.setListIndex(code & 15);  // no item for the code: the token ends here

    const int function = f.cmbFun.listIndex();
    rep_.OhmMode = function == 2 || function == 3;  // OHM, BZ
    f.posDV[1].setVisible(!rep_.OhmMode);
    f.lblSinf[1].setVisible(!rep_.OhmMode);

    const protocol::DisplayFunction shown = protocol::displayFunction(token);
    f.optFun.at(shown.function).setValue(true);

    const auto toTab = [&](int tab) {
        if (f.SSTab1.tab() == tab) return;
        f.SSTab1.setTab(tab);
        actions_.showTab();
    };
    const int mode = shown.mode;
    const int knownMode = rep_.DfnMode;
    if (mode == 0) {
        toTab(ScopeTab);
        rep_.DfnMode = mode;
        return;
    }

    toTab(MeterTab);
    f.cmbDmod.setListIndex(mode - 1);
    rep_.DfnMode = mode;
    // The instrument stays in the mode it was logging in (a function click, a
    // re-link): its log is kept (rows, end flag, plot, button), and the status asked
    // with such a command, or the next poll, says whether it still runs.
    const bool logGoesOn = (mode == DataLoggerMode || mode == TrendMode) && knownMode == mode &&
                           f.chkLog1.caption() == QLatin1String("Stop");
    actions_.setSubPan(f.cmbDmod.listIndex());

    const bool trend = mode == TrendMode;
    f.panTrd.setVisible(trend);
    f.grdLog.setVisible(!trend);
    f.lblDttl.setCaption(trend ? QStringLiteral(" TREND PLOT ") : QStringLiteral(" DATA LOGGER "));
    f.optFmt[0].setVisible(!trend);
    f.optFmt[1].setVisible(!trend);
    f.cmdLprt.setCaption(trend ? QStringLiteral("Clr") : QStringLiteral("Print"));
    if (logGoesOn) return;
    if (trend) {
        actions_.restartTrend();  // the trend buffer keeps its entries
    } else {
        log_.LogRow = 1;
        log_.LogEnd = false;
    }
    f.chkLog1.setCaption(QStringLiteral("Start"));
    f.chkLog1.setBackColor(colors::ButtonFace);
}

}  // namespace rovozo
