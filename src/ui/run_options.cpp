#include "ui/run_options.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

#include "app/window_program.h"
#include "link/port_map.h"

namespace rovozo::ui {

std::optional<RunOptions> parseRunOptions(const QStringList& arguments, QString* error) {
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Companion program of the handheld scope, meter and data logger, linked by USB HID or serial port."));
    const QCommandLineOption help(QStringList{"h", "help"}, QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringList{"v", "version"}, QStringLiteral("Show the version and exit."));
    const QCommandLineOption simulate(QStringLiteral("simulate"),
                                      QStringLiteral("Link to the built-in virtual instrument as a USB device."));
    const QCommandLineOption folder(QStringLiteral("folder"),
                                    QStringLiteral("Keep the INI file and the data files in DIR."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Serial port N (1-4) is DEVICE, e.g. 1=/dev/ttyUSB0. Repeatable."),
                                  QStringLiteral("N=DEVICE"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a PNG picture of the window to FILE, print its path "
                                                       "and quit as --quit-after does (with --demo: after a few "
                                                       "sampling ticks)."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Link and start sampling by itself after start-up."));
    const QCommandLineOption demoView(QStringLiteral("demo-view"),
                                      QStringLiteral("What the demo runs: scope (default), logger or trend."),
                                      QStringLiteral("VIEW"));
    const QCommandLineOption demoTicks(QStringLiteral("demo-ticks"),
                                       QStringLiteral("Sampling ticks of the demo before the screenshot."),
                                       QStringLiteral("N"));
    const QCommandLineOption quitAfter(
        QStringLiteral("quit-after"),
        QStringLiteral("Quit after MS milliseconds, answering No to keeping a serial link as "
                       "the default (a start that has not opened the window by then ends "
                       "with status 1)."),
        QStringLiteral("MS"));
    const QCommandLineOption samplingTime(QStringLiteral("sampling-time"),
                                          QStringLiteral("Put SECONDS into the Sampling Time box at start-up."),
                                          QStringLiteral("SECONDS"));
    const QCommandLineOption demoRecords(QStringLiteral("demo-records"),
                                         QStringLiteral("Quit as --quit-after does once the demo has drawn N "
                                                        "waveform records."),
                                         QStringLiteral("N"));
    const QCommandLineOption loadReport(
        QStringLiteral("load-report"),
        QStringLiteral("At the end print what the demo did since it started sampling: waveform records, "
                       "repaints of the scope screen, seconds and the program's CPU seconds."));
    p.addOptions({help, version, simulate, folder, port, screenshot, demo, demoView, demoTicks, quitAfter, samplingTime,
                  demoRecords, loadReport});

    auto fail = [error](const QString& why) -> std::optional<RunOptions> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!p.parse(arguments)) return fail(p.errorText());
    if (!p.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument: %1").arg(p.positionalArguments().front()));

    RunOptions o;
    if (p.isSet(help)) {
        // Parsed before the application object exists, so name the program here.
        const QString program = arguments.isEmpty() ? QStringLiteral("rovozo") : QFileInfo(arguments[0]).fileName();
        o.helpText = p.helpText().replace(QRegularExpression(QStringLiteral("^Usage: \\S+")),
                                          QStringLiteral("Usage: ") + program);
        return o;
    }
    o.showVersion = p.isSet(version);
    o.simulate = p.isSet(simulate);
    o.folder = p.value(folder);
    if (p.isSet(folder) && o.folder.isEmpty()) return fail(QStringLiteral("--folder needs a directory"));
    for (const QString& v : p.values(port)) {
        const auto parsed = PortMap::parseOverride(v);
        if (!parsed) return fail(QStringLiteral("--port wants N=DEVICE with N from 1 to 4, not \"%1\"").arg(v));
        o.ports[parsed->first] = parsed->second;
    }
    o.screenshot = p.value(screenshot);
    o.demo = p.isSet(demo);
    if (p.isSet(demoView)) {
        const QString v = p.value(demoView).toLower();
        if (v == QLatin1String("scope"))
            o.demoView = DemoView::Scope;
        else if (v == QLatin1String("logger"))
            o.demoView = DemoView::Logger;
        else if (v == QLatin1String("trend"))
            o.demoView = DemoView::Trend;
        else
            return fail(QStringLiteral("--demo-view wants scope, logger or trend, not \"%1\"").arg(p.value(demoView)));
    }
    if (p.isSet(demoTicks)) {
        bool ok = false;
        o.demoTicks = p.value(demoTicks).toInt(&ok);
        if (!ok || o.demoTicks < 0) return fail(QStringLiteral("--demo-ticks wants a number of ticks"));
    }
    if (p.isSet(quitAfter)) {
        bool ok = false;
        o.quitAfterMs = p.value(quitAfter).toInt(&ok);
        if (!ok || o.quitAfterMs < 0) return fail(QStringLiteral("--quit-after wants milliseconds"));
    }
    if (p.isSet(samplingTime)) {
        bool ok = false;
        const double s = p.value(samplingTime).toDouble(&ok);
        if (!ok || !(s > 0)) return fail(QStringLiteral("--sampling-time wants seconds, such as 0.001"));
        o.samplingTime = p.value(samplingTime);
    }
    if (p.isSet(demoRecords)) {
        bool ok = false;
        o.demoRecords = p.value(demoRecords).toInt(&ok);
        if (!ok || o.demoRecords < 1) return fail(QStringLiteral("--demo-records wants a number of records"));
    }
    o.loadReport = p.isSet(loadReport);
    return o;
}

void runDemo(WindowProgram& ctx, DemoView view) {
    auto& f = ctx.form;
    f.cmdBttn[0].userClick();
    if (view == DemoView::Logger || view == DemoView::Trend) {
        f.SSTab1.userSelect(1);
        if (view == DemoView::Logger) {
            if (f.cmbDmod.listCount() > 0 && f.cmbDmod.listIndex() != 0) f.cmbDmod.setListIndex(0);
            f.chkLog0.userClick();  // recall the logger memory into the grid
        } else {
            if (f.cmbDmod.listCount() > 4 && f.cmbDmod.listIndex() != 4) f.cmbDmod.setListIndex(4);
            // A scale close around the reading, so its jitter shows as a curve.
            f.txtLog[0].setText(QStringLiteral("1.234V"));
            f.txtLog[1].setText(QStringLiteral("5mV"));
            f.cmdLog[0].userClick();
            if (f.chkLog1.caption() == QLatin1String("Start")) f.chkLog1.userClick();  // log: points arrive
        }
    }
    // "Start" may already read "Stop" when linking started the polling itself.
    if (f.cmdStart.caption() == QLatin1String("Start")) f.cmdStart.userClick();
}

}  // namespace rovozo::ui
