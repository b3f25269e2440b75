#include "shell/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace {

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QCoreApplication::translate("CommandLine",
        "Push-to-talk dictation: hold Ctrl+Alt+Space anywhere, speak, and release to paste the text at your "
        "cursor."));
    parser.addHelpOption();
    parser.addVersionOption();
}

void print(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

std::optional<int> CommandLine::answerWithoutDisplay(int argc, char** argv)
{
    // A core application reads the arguments as Qt does (the locale's
    // encoding) without connecting to any display.
    QCoreApplication core(argc, argv);
    QCommandLineParser parser;
    describe(parser);
    // Qt's own options (-platform, -display, ...) are not known here and make
    // the parse fail; the help and the version are answered all the same.
    (void)parser.parse(core.arguments());
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        print(parser.helpText());
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        print(QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion()
            + QLatin1Char('\n'));
        return 0;
    }
    return std::nullopt;
}

void CommandLine::check(const QCoreApplication& application)
{
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(application.arguments())) {
        std::fprintf(stderr, "%s\n", parser.errorText().toLocal8Bit().constData());
        std::exit(1);
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(
            stderr, "Unexpected argument: %s\n", parser.positionalArguments().constFirst().toLocal8Bit().constData());
        std::exit(1);
    }
}
