// The command line of rovozo-cli: options, their checks and the help texts.
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "cli/cli_app.h"
#include "cli/cli_output.h"
#include "link/port_map.h"

namespace rovozo::cli {

namespace {

struct Command {
    const char* name;
    QStringList options;  // the command options it takes
    QStringList formats;  // what --out writes; empty: its own text
    bool needsOut;
};

const Command kCommands[] = {
    {"identify", {"--out"}, {}, false},
    {"meter", {"--count", "--duration", "--continuous", "--interval", "--out", "--format"}, {"csv"}, false},
    {"waveform", {"--count", "--out", "--format"}, {"wfm", "csv", "sr"}, true},
    {"recall", {"--out", "--format"}, {"txt", "xls", "csv", "sr"}, true},
    {"trend", {"--interval", "--timeout", "--out", "--format"}, {"trd", "csv", "sr"}, true},
    {"scan", {"--out"}, {}, false},
};

const Command* commandNamed(const QString& name) {
    for (const Command& c : kCommands)
        if (name == QLatin1String(c.name)) return &c;
    return nullptr;
}

bool number(const QString& text, double* value) {
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok && std::isfinite(*value);
}

// Long options that take a value; the rest are flags.
const QStringList kWithValue = {"--serial", "--baud",     "--product-id", "--sim-records", "--port", "--loglevel",
                                "--count",  "--duration", "--interval",   "--timeout",     "--out",  "--format"};

}  // namespace

QString formatOf(const Options& o) {
    const Command* c = commandNamed(o.command);
    if (!c || c->formats.isEmpty()) return {};
    if (!o.format.isEmpty()) return o.format;
    // A command with one format writes it whatever the file is called.
    if (c->formats.size() == 1) return c->formats.first();
    if (o.out.isEmpty() || o.out == QLatin1String("-")) return QStringLiteral("csv");
    return QFileInfo(o.out).suffix().toLower();
}

QString helpText(const QString& command) {
    if (command == "identify")
        return QStringLiteral("Usage: rovozo-cli [LINK] identify [--out FILE|-]\n"
                              "Prints the instrument's name, model and link (name=, model=, link= lines).\n");
    if (command == "meter")
        return QStringLiteral(
            "Usage: rovozo-cli [LINK] meter [--count N | --duration SECONDS | --continuous] [--interval SECONDS]\n"
            "                             [--out FILE|-] [--format csv]\n"
            "Reads the meter N times (default once), for SECONDS (more than 0), or until interrupted (Ctrl-C ends\n"
            "--continuous with exit code 0), every --interval seconds (default 0.5, 0 = back to back), as CSV lines:\n"
            "timestamp (PC clock, ISO 8601), reading, range, value (in SI units), unit (V, A, Ohm, Hz, s, %, rpm).\n"
            "An overload leaves the value empty. Each line is written through to the file as soon as it is read.\n");
    if (command == "waveform")
        return QStringLiteral(
            "Usage: rovozo-cli [LINK] waveform [--count N] --out FILE.wfm|FILE.csv|FILE.sr|- [--format wfm|csv|sr]\n"
            "Reads N waveform records (default 1). wfm: one .wfm file per record (FILE_001.wfm ... when N > 1; to\n"
            "standard output one after the other). csv: record, point, time in seconds, and per channel the sample\n"
            "and its value in volts (ohms on channel A in resistance mode), from the record's V/div, position and\n"
            "time base. sr: one sigrok session per record (FILE_001.sr ... when N > 1; one record to standard\n"
            "output), channels CHA and CHB in volts for PulseView and sigrok-cli; a channel that is off is left "
            "out.\n");
    if (command == "recall")
        return QStringLiteral(
            "Usage: rovozo-cli [LINK] recall --out FILE.txt|FILE.xls|FILE.csv|FILE.sr|- [--format txt|xls|csv|sr]\n"
            "Switches the instrument to the data logger and reads its whole memory. Rows are written as the blocks\n"
            "arrive: CSV straight to FILE, .txt and .xls through FILE.part (text rows), which becomes FILE at the\n"
            "end; a sigrok session (.sr: the readings in SI units at their times) is written whole at the end. A\n"
            "failed or interrupted recall writes the rows received and says how many. CSV columns: record, time,\n"
            "reading, remark, value (SI units), unit. An .xls file is never overwritten.\n");
    if (command == "trend")
        return QStringLiteral(
            "Usage: rovozo-cli [LINK] trend [--interval SECONDS] [--timeout SECONDS] --out "
            "FILE.trd|FILE.csv|FILE.sr|-\n"
            "                             [--format trd|csv|sr]\n"
            "Runs a trend plot of 120 points on the instrument (at its span setting), polling its status every\n"
            "--interval seconds (default 0.5), and writes it. csv: point, value code, and the value (SI units) and\n"
            "unit from the plot's offset and value per division. sr: the same values as a sigrok session, one point\n"
            "every twentieth of the time per division.\n");
    if (command == "scan")
        return QStringLiteral(
            "Usage: rovozo-cli [--port N=DEVICE]... scan [--out FILE|-]\n"
            "Lists the instruments found on USB (products E001-E004) and on serial ports 1-4 at 9600, 4800, 2400\n"
            "and 1200 baud, in the order the window's first start searches, one line each, fields separated by\n"
            "tabs: link (usb or serial), device, baud (- for USB), model, name. Writes no INI file.\n"
            "Exit code 3 when nothing is found.\n");
    return QStringLiteral(
        "Usage: rovozo-cli [--simulate | --usb [--product-id HEX] | --serial DEVICE [--baud RATE]] [--debug]\n"
        "                  COMMAND [OPTIONS]\n"
        "\n"
        "Commands:\n"
        "  identify   name and model of the instrument\n"
        "  meter      meter readings as CSV\n"
        "  waveform   waveform records as .wfm, CSV or sigrok session\n"
        "  recall     the logger memory as .txt, .xls, CSV or sigrok session\n"
        "  trend      a 120-point trend run as .trd, CSV or sigrok session\n"
        "  scan       the instruments on USB and the serial ports\n"
        "\n"
        "Links (default --usb):\n"
        "  --simulate          the built-in virtual instrument (--sim-records N sets its logger memory)\n"
        "  --usb               the USB instrument (vendor 10C4, products E001-E004)\n"
        "  --serial DEVICE     a serial port, with --baud 1200|2400|4800|9600 (default 9600)\n"
        "  --port N=DEVICE     scan: serial port N (1-4) is DEVICE\n"
        "\n"
        "Options:\n"
        "  --out FILE, -o FILE the output file; - is standard output\n"
        "  --format FORMAT     csv, wfm, txt, xls, trd or sr, where the file name does not tell\n"
        "  --debug, -l 4       every frame sent and received, with its time, on standard error\n"
        "                      (-l N, --loglevel N: 0-3 the usual messages, 4 or 5 also the frames)\n"
        "  -h, --help          this help; rovozo-cli COMMAND --help shows the options of one command\n"
        "  -V, --version       the version\n"
        "Options that take a value accept --option VALUE and --option=VALUE.\n"
        "\n"
        "Exit codes: 0 done, 1 the instrument refused or stopped answering, 2 bad command line,\n"
        "3 no instrument found, 4 link lost during the run, 5 an output file could not be written,\n"
        "128+N ended by signal N (130 Ctrl-C, 143 SIGTERM) after writing what arrived.\n"
        "A damaged answer is asked for again once, then skipped; standard error says how many were skipped.\n");
}

ParseOutcome parseArguments(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    ParseOutcome o;
    Options& opt = o.options;
    bool help = false;
    QString linkSeen;
    auto usage = [&](const QString& why) {
        printText(err, "rovozo-cli: " + why + "\nTry 'rovozo-cli --help'.\n");
        o.exitCode = Usage;
        o.run = false;
        return o;
    };
    QStringList commandOptions;
    bool optionsEnded = false;
    for (int i = 1; i < arguments.size(); ++i) {
        QString a = arguments[i];
        std::optional<QString> attached;  // --option=value
        if (!optionsEnded && a.startsWith(QLatin1String("--")) && a.contains('=')) {
            attached = a.mid(a.indexOf('=') + 1);
            a = a.left(a.indexOf('='));
            if (!kWithValue.contains(a)) return usage(a + " takes no value");
        }
        if (!optionsEnded && a == QLatin1String("-o")) a = QStringLiteral("--out");
        if (!optionsEnded && a == QLatin1String("-l")) a = QStringLiteral("--loglevel");
        auto next = [&](QString* v) {
            if (attached) {
                *v = *attached;
                return true;
            }
            if (i + 1 >= arguments.size()) return false;
            *v = arguments[++i];
            return true;
        };
        QString v;
        double d = 0;
        bool ok = false;
        if (optionsEnded || !a.startsWith('-') || a == QLatin1String("-")) {
            if (!opt.command.isEmpty()) return usage("one command at a time");
            opt.command = a;
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            help = true;
            continue;
        }
        if (a == "--version" || a == "-V") {
            printText(out, QStringLiteral("rovozo-cli %1\n").arg(QStringLiteral(ROVOZO_VERSION)));
            return o;
        }
        auto setLink = [&](Options::Link l) {
            if (!linkSeen.isEmpty() && linkSeen != a) return false;
            linkSeen = a;
            opt.link = l;
            return true;
        };
        if (a == "--simulate") {
            if (!setLink(Options::Link::Simulate)) return usage("choose one link");
            continue;
        }
        if (a == "--usb") {
            if (!setLink(Options::Link::Usb)) return usage("choose one link");
            continue;
        }
        if (a == "--serial") {
            if (!setLink(Options::Link::Serial)) return usage("choose one link");
            if (!next(&opt.serialDevice) || opt.serialDevice.isEmpty()) return usage("--serial needs a DEVICE");
            continue;
        }
        if (a == "--baud") {
            if (!next(&opt.baud) || !QStringList{"1200", "2400", "4800", "9600"}.contains(opt.baud))
                return usage("--baud takes 1200, 2400, 4800 or 9600");
            continue;
        }
        if (a == "--product-id") {
            if (!next(&v)) return usage("--product-id needs a value");
            const int id = v.toInt(&ok, 16);
            if (!ok || id < 0xE001 || id > 0xE004) return usage("--product-id takes E001 to E004");
            opt.productId = id;
            continue;
        }
        if (a == "--port") {
            if (!next(&v)) return usage("--port needs N=DEVICE");
            const auto port = PortMap::parseOverride(v);
            if (!port || port->first > 4) return usage("--port takes N=DEVICE with N from 1 to 4");
            opt.portDevices[port->first] = port->second;
            continue;
        }
        if (a == "--sim-records") {
            if (!next(&v) || (opt.simRecords = v.toInt(&ok), !ok) || opt.simRecords < 0 || opt.simRecords > 17000)
                return usage("--sim-records takes 0 to 17000");
            continue;
        }
        if (a == "--debug") {
            opt.debug = true;
            continue;
        }
        if (a == "--loglevel") {
            int level = 0;
            if (!next(&v) || (level = v.toInt(&ok), !ok) || level < 0 || level > 5)
                return usage("--loglevel takes 0 to 5");
            if (level >= 4) opt.debug = true;
            continue;
        }
        if (a == "--count") {
            if (!next(&v) || (opt.count = v.toInt(&ok), !ok) || opt.count < 1)
                return usage("--count takes a number from 1");
            commandOptions << a;
            continue;
        }
        if (a == "--duration" || a == "--interval" || a == "--timeout") {
            if (!next(&v) || !number(v, &d) || d < 0 || d > 1e7) return usage(a + " takes a number of seconds");
            if (a == "--duration" && d <= 0) return usage("--duration takes a number of seconds above 0");
            (a == "--duration" ? opt.duration : a == "--interval" ? opt.interval : opt.timeout) = d;
            commandOptions << a;
            continue;
        }
        if (a == "--continuous") {
            opt.continuous = true;
            commandOptions << a;
            continue;
        }
        if (a == "--out") {
            if (!next(&opt.out) || opt.out.isEmpty()) return usage("--out needs a FILE (- for standard output)");
            commandOptions << a;
            continue;
        }
        if (a == "--format") {
            if (!next(&v) || !QStringList{"csv", "wfm", "txt", "xls", "trd", "sr"}.contains(v.toLower()))
                return usage("--format takes csv, wfm, txt, xls, trd or sr");
            opt.format = v.toLower();
            commandOptions << a;
            continue;
        }
        return usage("unknown option " + a);
    }
    if (help) {
        printText(out, helpText(opt.command));
        return o;
    }
    if (opt.command.isEmpty()) return usage("no command given");
    const Command* command = commandNamed(opt.command);
    if (!command) return usage("unknown command " + opt.command);

    for (const QString& c : commandOptions)
        if (!command->options.contains(c)) return usage(c + " does not apply to " + opt.command);
    if ((opt.count > 0) + (opt.duration > 0) + opt.continuous > 1 && opt.command == "meter")
        return usage("give one of --count, --duration and --continuous");
    if (opt.command == "scan" && opt.link == Options::Link::Serial)
        return usage("scan searches every serial port; point one at a device with --port N=DEVICE");
    if (command->needsOut && opt.out.isEmpty())
        return usage(QStringLiteral("%1 needs --out FILE (- for standard output)").arg(opt.command));
    if (!command->formats.isEmpty()) {
        const QString format = formatOf(opt);
        if (!command->formats.contains(format))
            return usage(QStringLiteral("%1 writes %2: name the file so (FILE.%3) or give --format")
                             .arg(opt.command, command->formats.join(QLatin1String(", ")), command->formats.first()));
        // Sessions one after the other are no archive a reader can open.
        if (format == QLatin1String("sr") && opt.out == QLatin1String("-") && opt.count > 1)
            return usage("a sigrok session holds one record: --out - takes --count 1 with sr");
    }
    o.run = true;
    return o;
}

}  // namespace rovozo::cli
