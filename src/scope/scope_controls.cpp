#include "scope/scope_controls.h"

#include "form/main_form.h"
#include "link/link_state.h"

#include "link/command_channel.h"
#include "protocol/hex.h"

namespace rovozo {

namespace {

const char* channelKey(int k) { return k == 0 ? "VDA" : "VDB"; }

QString channelCmd(int k, const char* arg) {
    const QString key = QLatin1String(channelKey(k));
    return key + QLatin1String(arg) + ";" + key + "??";
}

Color indicatorColor(bool checked) { return checked ? colors::Red : colors::ButtonText; }

}  // namespace

ScopeControls::ScopeControls(MainForm& form, const ChannelState& ch, CommandChannel& channel)
    : form_(form), ch_(ch), channel_(channel) {
    auto& f = form_;
    for (int k = 0; k < 2; ++k) {
        f.cmdVu[k].onClick = [this, k] { cmdVu_Click(k); };
        f.cmdVd[k].onClick = [this, k] { cmdVd_Click(k); };
        f.chkVac[k].onClick = [this, k] { chkVac_Click(k); };
        f.chkVat[k].onClick = [this, k] { chkVat_Click(k); };
        f.chkVof[k].onClick = [this, k] { chkVof_Click(k); };
        f.sldPosV[k].onChange = [this, k] { sldPosV_Change(k); };
        f.cmdTud[k].onClick = [this, k] { cmdTud_Click(k); };
    }
    for (int k = 0; k < 3; ++k) f.optTS[k].onClick = [this, k] { optTS_Click(k); };
    f.chkHat.onClick = [this] { chkHat_Click(); };
    f.sldPosH.onChange = [this] { sldPosH_Change(); };
    f.chkAt.onClick = [this] { chkAt_Click(); };
    f.chkSgl.onClick = [this] { chkSgl_Click(); };
    f.cmdSlp.onClick = [this] { cmdSlp_Click(); };
    f.trgLvl.onChange = [this] { trgLvl_Change(); };
    f.cmbFun.onClick = [this] { cmbFun_Click(); };
}

QString ScopeControls::hex2(int value) { return protocol::hexDigits(value & 0xFF, 2); }

QString ScopeControls::triggerLevelCode() const { return hex2(form_.trgLvl.value() ^ 255); }

bool ScopeControls::blocked() const { return ch_.RxUpdate || form_.chkMld.value() == 1; }

void ScopeControls::send(const QString& cmd) { channel_.transKcmd(cmd); }

void ScopeControls::cmdVu_Click(int k) {
    if (blocked()) return;
    send(channelCmd(k, "up"));
}

void ScopeControls::cmdVd_Click(int k) {
    if (blocked()) return;
    send(channelCmd(k, "dn"));
}

void ScopeControls::chkVac_Click(int k) {
    if (blocked()) return;
    send(channelCmd(k, form_.chkVac[k].value() == 1 ? "ac" : "dc"));
}

void ScopeControls::chkVat_Click(int k) {
    if (blocked()) return;
    auto& box = form_.chkVat[k];
    const bool on = box.value() == 1;
    box.setForeColor(indicatorColor(on));
    send(channelCmd(k, on ? "at" : "mn"));
}

void ScopeControls::chkVof_Click(int k) {
    if (blocked()) return;
    auto& box = form_.chkVof[k];
    const bool on = box.value() == 1;
    box.setForeColor(indicatorColor(on));
    send(channelCmd(k, on ? "on" : "of"));
}

void ScopeControls::sldPosV_Change(int k) {
    if (blocked()) return;
    const QString key = k == 0 ? "VPA" : "VPB";
    send(key + hex2(form_.sldPosV[k].value()) + ";" + key + "??;TLV??");
}

void ScopeControls::cmdTud_Click(int k) {
    if (blocked()) return;
    send(k == 0 ? "HDVup;HDV??" : "HDVdn;HDV??");
}

void ScopeControls::chkHat_Click() {
    if (blocked()) return;
    // This one goes straight out: no beep, no queue.
    channel_.sendCmd(form_.chkHat.value() == 1 ? "HDVat;HDV??" : "HDVmn;HDV??");
}

void ScopeControls::sldPosH_Change() {
    if (blocked()) return;
    send("HPO" + hex2(form_.sldPosH.value()) + ";HPO??");
}

void ScopeControls::chkAt_Click() {
    if (blocked()) return;
    send(form_.chkAt.value() == 1 ? "TRGat;TRG??" : "TRGnr;TRG??");
}

void ScopeControls::chkSgl_Click() {
    if (blocked()) return;
    auto& box = form_.chkSgl;
    const bool on = box.value() == 1;
    box.setForeColor(indicatorColor(on));
    send(on ? "TRGso;STS??" : "TRGsf;STS??");
}

void ScopeControls::cmdSlp_Click() {
    if (blocked()) return;
    auto& b = form_.cmdSlp;
    if (b.caption() == "+") {
        b.setCaption("-");
        send("TRGl-;TRG??");
    } else {
        b.setCaption("+");
        send("TRGl+;TRG??");
    }
}

void ScopeControls::optTS_Click(int k) {
    if (blocked()) return;
    static const char* const Sources[] = {"sa", "sb", "se"};
    form_.posT.setVisible(k != 2);
    send("TRG" + QLatin1String(Sources[k]) + ";TRG??;TLV" + triggerLevelCode() + ";TLV??");
}

void ScopeControls::trgLvl_Change() {
    if (blocked()) return;
    send("TLV" + triggerLevelCode() + ";TLV??");
}

void ScopeControls::cmbFun_Click() {
    if (blocked()) return;
    const int i = form_.cmbFun.listIndex();
    if (i < 0) return;  // selection cleared: no function to ask for
    send("DFN0" + protocol::hexDigits(i, 1) + ";DFN??;VDA??;VDB??");
}

}  // namespace rovozo
