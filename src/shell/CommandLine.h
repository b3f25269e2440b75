#pragma once

#include <optional>

class QCoreApplication;

// Tovaly's command line: --help and --version, Qt's own options, nothing else.
// The application's name and version are set on QCoreApplication beforehand.
namespace CommandLine {

// Reads the command line before the application needs a display: when it
// asks for the help or the version, prints that on standard output and
// answers the exit status (0). Otherwise answers nothing and the start goes on.
std::optional<int> answerWithoutDisplay(int argc, char** argv);

// Checks the command line of the running application, from which Qt has
// taken its own options: an unknown option or an argument is reported on
// standard error and ends the process with status 1.
void check(const QCoreApplication& application);

} // namespace CommandLine
