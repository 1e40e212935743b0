#include "app/app_context.h"

#include "app/link_window.h"
#include "app/startup.h"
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
#include "scope/main_window_logic.h"
#include "scope/scope_controls.h"
#include "scope/scope_measurements.h"
#include "scope/waveform.h"

namespace rovozo {

AppContext::AppContext(const Services& services) : svc(services) {
    // Each subsystem wires its own control handlers in its constructor.
    linkWindow = std::make_unique<LinkWindow>(form, link, svc.dialogs, svc.beeper);
    router = std::make_unique<FrameRouter>(ch);
    serial = std::make_unique<SerialLink>(ch, link, svc.serial, svc.serialDevices, *svc.wait, form.tmrCom, *router,
                                          *linkWindow);
    usb = std::make_unique<UsbLink>(ch, link, svc.hid, *router, *linkWindow);
    channel = std::make_unique<CommandChannel>(ch, link, serial.get(), usb.get(), svc.beeper);
    startup = std::make_unique<Startup>(*this);
    labels = std::make_unique<LabelTables>(*this);
    replies = std::make_unique<ReplyInterpreter>(*this);
    waveform = std::make_unique<Waveform>(*this);
    scopeControls = std::make_unique<ScopeControls>(*this);
    mainWindow = std::make_unique<MainWindowLogic>(*this);
    logFrames = std::make_unique<LogFrames>(*this);
    loggerModes = std::make_unique<LoggerModes>(*this);
    loggerControl = std::make_unique<LoggerControl>(*this);
    meterControls = std::make_unique<MeterControls>(*this);
    trend = std::make_unique<TrendPlot>(*this);
    sampling = std::make_unique<Sampling>(*this);
    spreadsheet = std::make_unique<Spreadsheet>(*this);
    files = std::make_unique<FileCommands>(*this);
    printing = std::make_unique<LogPrinter>(*this);
    capture = std::make_unique<Capture>(*this);
    measurements = std::make_unique<ScopeMeasurements>(*this);

    // The record on the screen first, then a save the Scope tab's Save asked for.
    router->onWaveformFrame = [this] {
        if (waveform->scopeDraw()) files->saveRequestedWaveform(protocol::WaveformRecord(ch.RxBuf.data()));
    };
    router->onLoggerFrame = [this] { logFrames->dspLog(); };
    router->onFunctionName = [this](const QString& name) { form.panAfn.setCaption(name); };
    router->onToken = [this](const QString& token) { replies->dspSinf(token); };
}

AppContext::~AppContext() = default;

}  // namespace rovozo
