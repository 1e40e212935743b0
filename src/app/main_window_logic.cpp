#include "app/main_window_logic.h"

#include "form/main_form.h"
#include "link/link_state.h"

#include <algorithm>

#include "link/command_channel.h"
#include "logger/sampling.h"

namespace rovozo {

MainWindowLogic::MainWindowLogic(MainForm& form, const ChannelState& ch, CommandChannel& channel, Sampling& sampling)
    : form_(form), ch_(ch), channel_(channel), sampling_(sampling) {
    form_.SSTab1.onClick = [this](int previous) { SSTab1_Click(previous); };
}

void MainWindowLogic::showTab() {
    auto& f = form_;
    const int tab = f.SSTab1.tab();
    if (tab != 0 && tab != 1) return;
    const bool scope = tab == 0;
    f.picMscope.setVisible(true);
    f.picScope.setVisible(scope);
    f.panScon.setVisible(scope);
    f.picDmm.setVisible(!scope);
    f.panDlog.setVisible(!scope);
}

void MainWindowLogic::SSTab1_Click(int) {
    if (ch_.RxUpdate) return;
    auto& f = form_;
    sampling_.stopSampling();

    const int tab = f.SSTab1.tab();
    if (tab == 0) {
        if (ch_.AckSeen) sampling_.runSampling();
        // No selection is taken as the first function rather than sending "-1".
        const int fun = std::max(0, f.cmbFun.listIndex());
        channel_.sendCmd("DFN0" + QString::number(fun) + ";VDA??;VDB??;VPA??;VPB??;HDV??;HPO??;TRG??;DFN??;STS??");
    } else if (tab == 1) {
        int i = 0;
        while (i < static_cast<int>(f.optFun.size()) && !f.optFun[static_cast<size_t>(i)].value()) ++i;
        channel_.sendCmd("DFN1" + QString::number(i) + ";DFN??;DPS??");
    }
    showTab();
}

void MainWindowLogic::frmMain_Resize(WindowState state) {
    if (state != WindowState::Normal) return;
    auto& w = form_.frmMain;
    if (w.width() != WindowWidth || w.height() != WindowHeight)
        w.setGeometry(w.left(), w.top(), WindowWidth, WindowHeight);
}

}  // namespace rovozo
