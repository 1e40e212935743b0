#pragma once
// The composition root of the window's program: it owns the form model, the state
// structs and every subsystem, and hands each subsystem at construction only what it
// uses. No subsystem ever sees this object; the view, the entry point and tests reach
// the parts through it. Nothing is global: tests build a fresh one per case with fake
// services.
#include <memory>

#include "form/main_form.h"
#include "form/window_state.h"
#include "link/link_state.h"
#include "platform/services.h"

namespace rovozo {

class CommandChannel;
class FrameRouter;
class LinkWindow;
class SerialLink;
class UsbLink;
class Startup;
class ReplyInterpreter;
class LabelTables;
class Waveform;
class ScopeControls;
class MainWindowLogic;
class LogFrames;
class LoggerModes;
class LoggerControl;
class MeterControls;
class TrendPlot;
class Sampling;
class FileCommands;
class Spreadsheet;
class LogPrinter;
class Capture;
class ScopeMeasurements;
class WindowReplyActions;
class WindowFileActions;

class WindowProgram {
public:
    explicit WindowProgram(const Services& services);
    ~WindowProgram();
    WindowProgram(const WindowProgram&) = delete;
    WindowProgram& operator=(const WindowProgram&) = delete;

    Services svc;
    MainForm form;
    ChannelState ch;
    LinkSettings link;
    ReplyState rep;
    ScopeState scope;
    LoggerState log;

    // The link.
    std::unique_ptr<LinkWindow> linkWindow;
    std::unique_ptr<FrameRouter> router;
    std::unique_ptr<SerialLink> serial;
    std::unique_ptr<UsbLink> usb;
    std::unique_ptr<CommandChannel> channel;

    // The window's logic, per subsystem.
    std::unique_ptr<LogFrames> logFrames;
    std::unique_ptr<LoggerModes> loggerModes;
    std::unique_ptr<TrendPlot> trend;
    std::unique_ptr<Sampling> sampling;
    std::unique_ptr<LoggerControl> loggerControl;
    std::unique_ptr<MeterControls> meterControls;
    std::unique_ptr<MainWindowLogic> mainWindow;
    std::unique_ptr<LabelTables> labels;
    std::unique_ptr<ReplyInterpreter> replies;
    std::unique_ptr<ScopeMeasurements> measurements;
    std::unique_ptr<Waveform> waveform;
    std::unique_ptr<ScopeControls> scopeControls;
    std::unique_ptr<Spreadsheet> spreadsheet;
    std::unique_ptr<FileCommands> files;
    std::unique_ptr<LogPrinter> printing;
    std::unique_ptr<Capture> capture;
    std::unique_ptr<Startup> startup;

private:
    std::unique_ptr<WindowReplyActions> replyActions_;
    std::unique_ptr<WindowFileActions> fileActions_;
};

}  // namespace rovozo
