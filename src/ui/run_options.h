#pragma once
// The program's command-line options and the demo run.
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace rovozo {
class WindowProgram;
}

namespace rovozo::ui {

enum class DemoView { Scope, Logger, Trend };

struct RunOptions {
    bool simulate = false;
    QString folder;                // --folder DIR (the program folder chooser reads it)
    std::map<int, QString> ports;  // --port N=DEVICE, N 1 to 4
    QString screenshot;            // --screenshot FILE
    bool demo = false;
    DemoView demoView = DemoView::Scope;
    int demoTicks = 6;        // sampling ticks before the screenshot of a demo
    int quitAfterMs = -1;     // --quit-after MS; -1: run until closed
    QString samplingTime;     // --sampling-time SECONDS (empty: the box keeps its own)
    int demoRecords = -1;     // --demo-records N: the demo ends after N waveform records
    bool loadReport = false;  // --load-report: the demo's records and CPU on standard output
    bool showVersion = false;
    std::optional<QString> helpText;
};

// Parses the arguments (program name first). Nothing on a bad option; `error` says why.
std::optional<RunOptions> parseRunOptions(const QStringList& arguments, QString* error);

// The demo: link ("L I N K"), then run the chosen view by itself.
void runDemo(WindowProgram& ctx, DemoView view);

}  // namespace rovozo::ui
