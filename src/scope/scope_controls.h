#pragma once
// The scope front panel: one command per user action. Every handler is silent
// while the window is being set from a reply (RxUpdate) or while a recalled memory
// page is shown (chkMld checked); the control's own change then stays as it is.
#include <QString>

namespace rovozo {

class CommandChannel;
struct ChannelState;
struct MainForm;

class ScopeControls {
public:
    ScopeControls(MainForm& form, const ChannelState& ch, CommandChannel& channel);

    // Two upper-case hexadecimal digits ("0A").
    static QString hex2(int value);
    // The trigger-level argument: trgLvl's value exclusive-or 255, as two digits.
    QString triggerLevelCode() const;

    void cmdVu_Click(int k);
    void cmdVd_Click(int k);
    void chkVac_Click(int k);
    void chkVat_Click(int k);
    void chkVof_Click(int k);
    void sldPosV_Change(int k);
    void cmdTud_Click(int k);
    void chkHat_Click();
    void sldPosH_Change();
    void chkAt_Click();
    void chkSgl_Click();
    void cmdSlp_Click();
    void optTS_Click(int k);
    void trgLvl_Change();
    void cmbFun_Click();

private:
    bool blocked() const;
    void send(const QString& cmd);
    MainForm& form_;
    const ChannelState& ch_;
    CommandChannel& channel_;
};

}  // namespace rovozo
