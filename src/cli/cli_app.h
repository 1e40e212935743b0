#pragma once
// rovozo-cli: the command-line companion. It runs the same core as the window (the
// form model stays headless) for scripts and long runs: identify, meter readings,
// waveform records, logger recall and trend runs, written as files or CSV, and a scan
// of USB and the serial ports for instruments.
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <map>

namespace rovozo::sim {
class SimHidBus;
}

namespace rovozo::cli {

// Exit codes a script can rely on.
enum Exit : int {
    Ok = 0,
    Failed = 1,     // the instrument refused or stopped answering
    Usage = 2,      // bad command line
    NotFound = 3,   // no instrument on the chosen link
    LinkLost = 4,   // the link failed during the run (data read so far is kept)
    FileError = 5,  // an output file could not be written
    // A run cut short by SIGINT or SIGTERM ends with 128 + the signal's number, after
    // writing what arrived (meter --continuous ends that way with Ok).
    Interrupted = 128,
};

struct Options {
    enum class Link { Simulate, Usb, Serial } link = Link::Usb;
    QString serialDevice;
    QString baud = QStringLiteral("9600");
    int productId = -1;                  // -1: try 0xE001..0xE004
    std::map<int, QString> portDevices;  // --port N=DEVICE, for scan
    QString command;
    int count = -1;
    double duration = -1;
    bool continuous = false;
    double interval = 0.5;
    QString out;             // "-" is standard output
    QString format;          // csv, wfm, txt, xls, trd or sr; empty: from the extension of `out`
    int simRecords = 17000;  // logger memory of the virtual instrument
    double timeout = 0;      // trend: give up after this many seconds (0 = never)
    bool debug = false;      // every frame on standard error

    // For tests that run the companion in process: a virtual instrument to use
    // instead of a fresh one, and a hook called with the count of meter lines written,
    // waveform records, log records received so far or trend points.
    sim::SimHidBus* simulator = nullptr;
    std::function<void(int count)> progress;
};

// Parses the command line; on failure or --help/--version returns the exit code and
// writes the text to `out`/`err`.
struct ParseOutcome {
    bool run = false;
    int exitCode = Ok;
    Options options;
};
ParseOutcome parseArguments(const QStringList& arguments, std::FILE* out, std::FILE* err);

// The format a command writes: --format, else the extension of --out, else (for "-",
// and for meter, which has no other) CSV; empty for identify and scan, which write
// text of their own.
QString formatOf(const Options& options);

// Runs one command. Messages go to `err`, data to the output file or `out`.
int run(const Options& options, std::FILE* out, std::FILE* err);

// Help text of the program or of one command.
QString helpText(const QString& command = QString());

// Asks the run under way to end as SIGINT or SIGTERM would (`signal` is the number).
// Safe to call from a signal handler.
void interrupt(int signal);
// Routes SIGINT and SIGTERM to interrupt(); for the program's main().
void catchInterrupts();

}  // namespace rovozo::cli
