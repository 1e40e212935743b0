#pragma once
// rovozo-cli: the command-line companion. It runs the same core as the window (the
// form model stays headless) for scripts and long runs: identify, meter readings,
// waveform records, logger recall and trend runs, written as files or CSV.
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <memory>

namespace rovozo::sim { class SimHidBus; }

namespace rovozo::cli {

// Exit codes a script can rely on.
enum Exit : int {
    Ok = 0,
    Failed = 1,        // the instrument refused or answered nonsense
    Usage = 2,         // bad command line
    NotFound = 3,      // no instrument on the chosen link
    LinkLost = 4,      // the link failed during the run (data read so far is kept)
    FileError = 5,     // an output file could not be written
};

struct Options {
    enum class Link { Simulate, Usb, Serial } link = Link::Usb;
    QString serialDevice;
    QString baud = QStringLiteral("9600");
    int productId = -1;  // -1: try 0xE001..0xE004
    QString command;
    int count = -1;
    double duration = -1;
    double interval = 0.5;
    QString out;
    int simRecords = 17000;  // logger memory of the virtual instrument
    double timeout = 0;      // trend: give up after this many seconds (0 = never)

    // For tests that run the companion in process: a virtual instrument to use
    // instead of a fresh one, and a hook called with the count of meter lines written
    // or of log records received so far.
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

// Runs one command. Messages go to `err`, data to the output file or `out`.
int run(const Options& options, std::FILE* out, std::FILE* err);

// Help text of the program or of one command.
QString helpText(const QString& command = QString());

}  // namespace rovozo::cli
