#pragma once
// Tabs and the main window: tab switching, the panels per tab, the fixed size.
#include <QString>

namespace rovozo {

class CommandChannel;
class Sampling;
struct ChannelState;
struct MainForm;

class MainWindowLogic {
public:
    MainWindowLogic(MainForm& form, const ChannelState& ch, CommandChannel& channel, Sampling& sampling);

    // Shows the panels of the selected tab (0 scope, 1 meter); other tabs: nothing.
    void showTab();
    // The user changed the tab: stop polling, switch the instrument's display
    // function, restart polling on the scope tab once the instrument has answered.
    void SSTab1_Click(int previousTab);

    // The restored window always has this outer size (twips).
    static constexpr int WindowWidth = 10960;
    static constexpr int WindowHeight = 5790;
    enum class WindowState { Normal, Minimized, Maximized };
    // The view calls this after every resize; a restored window snaps back.
    void frmMain_Resize(WindowState state);

private:
    MainForm& form_;
    const ChannelState& ch_;
    CommandChannel& channel_;
    Sampling& sampling_;
};

}  // namespace rovozo
