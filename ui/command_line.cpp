// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own options, read with Qt's parser before any window exists: --help and
// --version answer on the terminal, so they must work without a display. A core application
// lives only while the parser needs one (for the program name in the usage line) and is gone
// before `initToolkit` makes the widget application.
#include "ui/ui.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <vector>

namespace ui {
namespace {

constexpr int kExitWrongCommandLine = 2;

void print(std::FILE* stream, const QString& text) { std::fputs(text.toLocal8Bit().constData(), stream); }

}  // namespace

CommandLineResult readCommandLine(int argumentCount, char** arguments, const ProgramIdentity& program) {
    // QCoreApplication keeps the count by reference and may reorder the array, so it gets copies.
    int count = argumentCount;
    std::vector<char*> copies(arguments, arguments + argumentCount);
    copies.push_back(nullptr);
    QCoreApplication application(count, copies.data());
    QCoreApplication::setApplicationName(QString::fromStdString(program.name));
    QCoreApplication::setApplicationVersion(QString::fromStdString(program.version));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromStdString(program.description));
    // Not addHelpOption: its --help-all lists Qt's own options, which this program does not take.
    const QCommandLineOption helpOption({"h", "help"}, "Displays these options.");
    parser.addOption(helpOption);
    const QCommandLineOption versionOption = parser.addVersionOption();
    QStringList words;
    for (int i = 0; i < argumentCount; ++i) {
        words << QString::fromLocal8Bit(arguments[i]);
    }
    CommandLineResult result;
    if (!parser.parse(words)) {
        print(stderr, QString::fromStdString(program.name) + ": " + parser.errorText() + "\n");
        result.exitCode = kExitWrongCommandLine;
    } else if (parser.isSet(helpOption)) {
        print(stdout, parser.helpText());
        result.exitCode = 0;
    } else if (parser.isSet(versionOption)) {
        print(stdout, QString::fromStdString(program.name + " " + program.version + "\n"));
        result.exitCode = 0;
    } else if (!parser.positionalArguments().isEmpty()) {
        print(stderr, QString::fromStdString(program.name) +
                          ": takes no operands: " + parser.positionalArguments().join(' ') + "\n");
        result.exitCode = kExitWrongCommandLine;
    } else {
        result.openWindow = true;
    }
    return result;
}

}  // namespace ui
