// rovozo-cli: see cli_app.h.
#include <QCoreApplication>

#include <cstdio>

#include "cli/cli_app.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const auto parsed = rovozo::cli::parseArguments(app.arguments(), stdout, stderr);
    if (!parsed.run) return parsed.exitCode;
    rovozo::cli::catchInterrupts();
    return rovozo::cli::run(parsed.options, stdout, stderr);
}
