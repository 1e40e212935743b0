#include "app/window_program.h"

#include "app/link_window.h"
#include "app/main_window_logic.h"
#include "app/startup.h"
#include "app/window_actions.h"
#include "capture/capture.h"
#include "files/file_commands.h"
#include "files/log_printer.h"
#include "files/spreadsheet.h"
#include "link/command_channel.h"
#include "link/frame_router.h"
#include "link/serial_link.h"
#include "link/usb_link.h"
#include "logger/log_frames.h"
#include "logger/logger_control.h"
#include "logger/logger_modes.h"
#include "logger/meter_controls.h"
#include "logger/sampling.h"
#include "logger/trend_plot.h"
#include "protocol/waveform_record.h"
#include "replies/label_tables.h"
#include "replies/reply_interpreter.h"
#include "scope/scope_controls.h"
#include "scope/scope_measurements.h"
#include "scope/waveform.h"

namespace rovozo {

WindowProgram::WindowProgram(const Services& services) : svc(services) {
    // Each subsystem wires its own control handlers in its constructor; the order is
    // that of what each one is handed.
    linkWindow = std::make_unique<LinkWindow>(form, link, svc.dialogs, svc.beeper);
    router = std::make_unique<FrameRouter>(ch);
    serial = std::make_unique<SerialLink>(ch, link, svc.serial, svc.serialDevices, *svc.wait, form.tmrCom, *router,
                                          *linkWindow);
    usb = std::make_unique<UsbLink>(ch, link, svc.hid, *router, *linkWindow);
    channel = std::make_unique<CommandChannel>(ch, link, serial.get(), usb.get(), svc.beeper);

    logFrames = std::make_unique<LogFrames>(form, ch, log, svc.beeper);
    loggerModes = std::make_unique<LoggerModes>(form);
    trend = std::make_unique<TrendPlot>(form, log, link, svc.dialogs);
    sampling = std::make_unique<Sampling>(form, ch, log, link, *channel, *logFrames);
    loggerControl = std::make_unique<LoggerControl>(form, ch, log, rep, *channel, *logFrames, *loggerModes, *sampling,
                                                    *trend, *svc.dialogs, svc.beeper);
    meterControls = std::make_unique<MeterControls>(form, ch, log, *channel, *loggerModes, *trend);
    mainWindow = std::make_unique<MainWindowLogic>(form, ch, *channel, *sampling);

    replyActions_ = std::make_unique<WindowReplyActions>(*mainWindow, *loggerModes, *trend, *logFrames);
    labels = std::make_unique<LabelTables>(form, rep, log, link);
    replies = std::make_unique<ReplyInterpreter>(form, rep, log, link, *replyActions_, svc.beeper);

    measurements = std::make_unique<ScopeMeasurements>(form, rep);
    waveform = std::make_unique<Waveform>(form, ch, rep, scope, measurements.get(),
                                          [this](const QString& token) { replies->dspSinf(token); });
    scopeControls = std::make_unique<ScopeControls>(form, ch, *channel);

    fileActions_ = std::make_unique<WindowFileActions>(*waveform, *trend);
    spreadsheet = std::make_unique<Spreadsheet>(form, *svc.dialogs);
    files = std::make_unique<FileCommands>(form, ch, scope, link, *spreadsheet, *fileActions_, *svc.clock, *svc.dialogs,
                                           svc.beeper);
    printing = std::make_unique<LogPrinter>(form, *fileActions_, *svc.dialogs, svc.printer);
    capture = std::make_unique<Capture>(form, svc.dialogs, svc.wait, svc.printer, svc.grabber);

    startup = std::make_unique<Startup>(form, ch, link, *channel, *serial, *usb, *linkWindow, *labels, *svc.dialogs,
                                        *svc.terminator, *svc.clock);

    // Where the router hands each answer. A waveform frame: the record on the screen
    // first, then a save the Scope tab's Save asked for.
    router->onWaveformFrame = [this] {
        if (waveform->scopeDraw()) files->saveRequestedWaveform(protocol::WaveformRecord(ch.RxBuf.data()));
    };
    router->onLoggerFrame = [this] { logFrames->dspLog(); };
    router->onFunctionName = [this](const QString& name) { form.panAfn.setCaption(name); };
    router->onToken = [this](const QString& token) { replies->dspSinf(token); };
}

WindowProgram::~WindowProgram() = default;

}  // namespace rovozo
