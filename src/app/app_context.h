#pragma once
// One running program: the form model, the shared state and every subsystem.
// Nothing is global; tests build a fresh context per case with fake services.
// Subsystems reach each other through this object (ctx.channel->sendCmd(...)).
#include <memory>

#include "app/main_form.h"
#include "app/state.h"
#include "platform/services.h"

namespace rovozo {

class Printer;        // platform/printer.h
class ScreenGrabber;  // platform/screen_grabber.h

// Platform services, not owned. Every pointer must be set except where noted.
struct Services {
    Beeper* beeper = nullptr;
    Clock* clock = nullptr;
    Dialogs* dialogs = nullptr;
    EventWait* wait = nullptr;
    Terminator* terminator = nullptr;
    SerialPort* serial = nullptr;       // the serial-port component (Mcom)
    SerialDevices* serialDevices = nullptr;  // may be null: no serial port has a default device
    HidBus* hid = nullptr;
    Printer* printer = nullptr;         // may be null: printing then reports no printer
    ScreenGrabber* grabber = nullptr;   // may be null: capture then reports failure
};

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

class AppContext {
public:
    explicit AppContext(const Services& services);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    Services svc;
    MainForm form;
    ChannelState ch;
    LinkSettings link;
    ReplyState rep;
    ScopeState scope;
    LoggerState log;

    std::unique_ptr<LinkWindow> linkWindow;
    std::unique_ptr<FrameRouter> router;
    std::unique_ptr<CommandChannel> channel;
    std::unique_ptr<SerialLink> serial;
    std::unique_ptr<UsbLink> usb;
    std::unique_ptr<Startup> startup;
    std::unique_ptr<ReplyInterpreter> replies;
    std::unique_ptr<LabelTables> labels;
    std::unique_ptr<Waveform> waveform;
    std::unique_ptr<ScopeControls> scopeControls;
    std::unique_ptr<MainWindowLogic> mainWindow;
    std::unique_ptr<LogFrames> logFrames;
    std::unique_ptr<LoggerModes> loggerModes;
    std::unique_ptr<LoggerControl> loggerControl;
    std::unique_ptr<MeterControls> meterControls;
    std::unique_ptr<TrendPlot> trend;
    std::unique_ptr<Sampling> sampling;
    std::unique_ptr<FileCommands> files;
    std::unique_ptr<Spreadsheet> spreadsheet;
    std::unique_ptr<LogPrinter> printing;
    std::unique_ptr<Capture> capture;
    std::unique_ptr<ScopeMeasurements> measurements;

    void beep() { if (svc.beeper) svc.beeper->beep(); }
};

}  // namespace rovozo
