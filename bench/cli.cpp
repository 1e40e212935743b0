// The command-line companion against the in-process virtual instrument: meter
// readings per second at the shortest interval with the process's CPU share, and
// the total time of a 17 000-record recall to CSV.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include "cli/cli_app.h"
#include "support/sim_program.h"

using namespace rovozo;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::FILE* devnull = std::fopen("/dev/null", "w");

    cli::Options meter;
    meter.link = cli::Options::Link::Simulate;
    meter.command = "meter";
    meter.count = 20000;
    meter.interval = 0;
    meter.out = dir.filePath("meter.csv");
    double cpu0 = test::processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    int rc = cli::run(meter, devnull, stderr);
    double elapsed = wall.nsecsElapsed() / 1e9, cpu = test::processCpuSeconds() - cpu0;
    std::printf("meter --interval 0: %d readings in %.3f s = %.0f readings/s, CPU %.0f%% of one core (rc %d)\n",
                meter.count, elapsed, meter.count / elapsed, 100 * cpu / elapsed, rc);

    cli::Options recall;
    recall.link = cli::Options::Link::Simulate;
    recall.command = "recall";
    recall.simRecords = 17000;
    recall.out = dir.filePath("recall.csv");
    cpu0 = test::processCpuSeconds();
    wall.restart();
    rc = cli::run(recall, devnull, stderr);
    elapsed = wall.nsecsElapsed() / 1e9;
    cpu = test::processCpuSeconds() - cpu0;
    std::printf("recall of 17000 records to CSV: %.3f s total, %.3f s CPU (rc %d)\n", elapsed, cpu, rc);
    std::fclose(devnull);
    return 0;
}
