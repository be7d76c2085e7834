// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/command_line.h"

#include <QTest>

// Parses sample command lines and compares the outcome with tables of expected actions, file
// lists, texts and option values. A slot ending in _data fills the table, and Qt Test runs the
// slot of the same name once for every row in it. The rows hold just the arguments a user types,
// so the test slots put a program path in front before parsing. The working directory is passed in
// as a parameter, which keeps the expected paths independent of where the test is started. The
// slots share no state and can run in any order.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void files_data();
    void files();
    void answers_data();
    void answers();
    void withoutToolkitOptions_data();
    void withoutToolkitOptions();
    void checkerOptions_data();
    void checkerOptions();
};

// addColumn and QFETCH find a column's type through Qt's meta type system, so the enum is declared
// to it ahead of the first table that uses it.
Q_DECLARE_METATYPE(CommandLine::Action)

void TestCommandLine::files_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("files");
    // files() passes the same directory to the parser as a literal of its own; the two strings
    // have to change together.
    const QString wd = QStringLiteral("/home/painter/cars");
    QTest::newRow("none") << QStringList{} << QStringList{};
    QTest::newRow("relative") << QStringList{"CAR.BMP"} << QStringList{wd + "/CAR.BMP"};
    QTest::newRow("relative in a folder") << QStringList{"sub/car.bmp"} << QStringList{wd + "/sub/car.bmp"};
    // The joined path is also cleaned: "/home/painter/cars/../other/A.BMP" has to come out as
    // "/home/painter/other/A.BMP".
    QTest::newRow("dot dot") << QStringList{"../other/A.BMP"} << QStringList{"/home/painter/other/A.BMP"};
    QTest::newRow("absolute") << QStringList{"/tmp/x/B.BMP"} << QStringList{"/tmp/x/B.BMP"};
    QTest::newRow("order kept, duplicates kept")
        << QStringList{"B.BMP", "/abs/A.BMP", "B.BMP", "C.BMP"}
        << QStringList{wd + "/B.BMP", "/abs/A.BMP", wd + "/B.BMP", wd + "/C.BMP"};
    QTest::newRow("spaces and unicode") << QStringList{"my car ü.bmp"} << QStringList{wd + "/my car ü.bmp"};
    // After "--" even names that match real options are files, so the action stays Run instead of
    // becoming Version or Help.
    QTest::newRow("dash dash ends the options")
        << QStringList{"--", "-v", "--help"} << QStringList{wd + "/-v", wd + "/--help"};
}

void TestCommandLine::files() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, files);
    arguments.prepend(QStringLiteral("/usr/bin/raduzuzi"));
    const CommandLine line = ParseCommandLine(arguments, QStringLiteral("/home/painter/cars"));
    QCOMPARE(line.What, CommandLine::Action::Run);
    QCOMPARE(line.Files, files);
    QVERIFY(line.Text.isEmpty());
}

void TestCommandLine::answers_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QStringList>("textHas");
    const QStringList help{"[FILE...]", "--help", "--version"};
    // The newline belongs to the expected text and pins the end of the number: "1.3.1" would not
    // match. The string has to follow the program's version.
    const QStringList version{"RadUzuzi 1.3\n"};
    QTest::newRow("--help") << QStringList{"--help"} << CommandLine::Action::Help << help;
    QTest::newRow("-h with files") << QStringList{"A.BMP", "-h"} << CommandLine::Action::Help << help;
    QTest::newRow("--version") << QStringList{"--version"} << CommandLine::Action::Version << version;
    QTest::newRow("-v") << QStringList{"-v", "B.BMP"} << CommandLine::Action::Version << version;
    // The message quotes the name without its dashes and points the user to the help option.
    QTest::newRow("unknown long option") << QStringList{"A.BMP", "--frobnicate"} << CommandLine::Action::Error
                                         << QStringList{"raduzuzi: ", "'frobnicate'", "raduzuzi --help"};
    QTest::newRow("unknown short option")
        << QStringList{"-x"} << CommandLine::Action::Error << QStringList{"raduzuzi: ", "'x'"};
    // Before QApplication has taken out Qt's own options they look unknown;
    // help is answered all the same.
    QTest::newRow("help beside a Qt option")
        << QStringList{"-platform", "offscreen", "--help"} << CommandLine::Action::Help << help;
    QTest::newRow("missing file after an unknown option")
        << QStringList{"--bogus", "A.BMP"} << CommandLine::Action::Error << QStringList{"'bogus'"};
}

void TestCommandLine::answers() {
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(QStringList, textHas);
    arguments.prepend(QStringLiteral("/usr/bin/raduzuzi"));
    const CommandLine line = ParseCommandLine(arguments, QStringLiteral("/tmp"));
    QCOMPARE(line.What, action);
    // Nothing is opened when the run ends with an answer.
    QVERIFY(line.Files.isEmpty());
    QVERIFY(line.Text.endsWith(QLatin1Char('\n')));
    // The parts are looked up one by one, so the wording between them may change. On a failure the
    // whole text is printed.
    for (const QString& part : textHas)
        QVERIFY2(line.Text.contains(part), qPrintable(line.Text));
}

// Without a display the line is judged without Qt's own options: those and
// their values go, everything else is judged as QApplication leaves it.
void TestCommandLine::withoutToolkitOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("textHas");
    const auto run = CommandLine::Action::Run;
    const auto error = CommandLine::Action::Error;
    QTest::newRow("platform with its value")
        << QStringList{"-platform", "offscreen"} << run << QStringList{} << QString();
    // The value is part of the same argument, so a single argument goes and the file after it must
    // not be swallowed as a value.
    QTest::newRow("two dashes, value attached")
        << QStringList{"--style=fusion", "A.BMP"} << run << QStringList{"/tmp/A.BMP"} << QString();
    // "-style" takes "fusion" and "-qwindowtitle" takes "B.BMP", which leaves "C.BMP" as the one
    // file.
    QTest::newRow("values that look like files are taken")
        << QStringList{"-style", "fusion", "-qwindowtitle", "B.BMP", "C.BMP"} << run
        << QStringList{"/tmp/C.BMP"} << QString();
    // These options have no value, so "A.BMP" right after "-reverse" is still a file.
    QTest::newRow("flags") << QStringList{"-reverse", "A.BMP", "--widgetcount", "-sync"} << run
                           << QStringList{"/tmp/A.BMP"} << QString();
    QTest::newRow("X11 display and geometry")
        << QStringList{"-display", ":1", "-geometry", "800x600+0+0", "A.BMP"} << run
        << QStringList{"/tmp/A.BMP"} << QString();
    QTest::newRow("unknown option alone")
        << QStringList{"--bogus"} << error << QStringList{} << QString("Unknown option 'bogus'");
    // Not taken for Qt's -style as single letters s, t, y, l, e.
    QTest::newRow("unknown option after a Qt option")
        << QStringList{"-style", "fusion", "--bogus", "A.BMP"} << error << QStringList{}
        << QString("Unknown option 'bogus'");
    QTest::newRow("unknown short option beside Qt's")
        << QStringList{"-x", "-platform", "xcb"} << error << QStringList{} << QString("'x'");
    // With a value attached the argument does not count as Qt's flag: it stays in the list, and
    // the parser then refuses it.
    QTest::newRow("a flag of Qt's with a value is no flag")
        << QStringList{"--reverse=1"} << error << QStringList{} << QString("reverse");
    // The filter has to leave the "--" in place as well; without it the parser would read "-x.bmp"
    // as options.
    QTest::newRow("files after -- stay files")
        << QStringList{"--", "-x.bmp"} << run << QStringList{"/tmp/-x.bmp"} << QString();
}

void TestCommandLine::withoutToolkitOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(QStringList, files);
    QFETCH(QString, textHas);
    arguments.prepend(QStringLiteral("/usr/bin/raduzuzi"));
    // The filter runs first and gets the complete list, program path included, because the parser
    // expects that path as its first entry.
    const CommandLine line = ParseCommandLine(WithoutToolkitOptions(arguments), QStringLiteral("/tmp"));
    QCOMPARE(line.What, action);
    QCOMPARE(line.Files, files);
    QVERIFY2(line.Text.contains(textHas), qPrintable(line.Text));
    if (action == CommandLine::Action::Error) QVERIFY(line.Text.contains(QStringLiteral("raduzuzi --help")));
}

// The checker's options: what reaches it, and the lines it refuses.
void TestCommandLine::checkerOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<bool>("keepIndices");
    // -1 means that no orientation was given, which keeps it apart from the valid value 0.
    QTest::addColumn<int>("orientation");
    // Compared just for rows that expect an error; the 1 in the other rows is filler.
    QTest::addColumn<int>("errorStatus");
    QTest::addColumn<QString>("textHas");
    const auto check = CommandLine::Action::Check, fix = CommandLine::Action::Fix,
               error = CommandLine::Action::Error;
    QTest::newRow("plain check") << QStringList{"--check", "a.bmp"} << check << false << -1 << 1 << "";
    QTest::newRow("fix, keeping indices")
        << QStringList{"--fix", "--keep-indices", "a.bmp"} << fix << true << -1 << 1 << "";
    QTest::newRow("orientation 7") << QStringList{"--check", "--orientation", "7", "a.bmp"} << check << false
                                   << 7 << 1 << "";
    QTest::newRow("orientation=0, after the file")
        << QStringList{"a.bmp", "--orientation=0", "--fix"} << fix << false << 0 << 1 << "";
    // 8 is the first number above the range. The rows with 7 and 0 cover its two ends.
    QTest::newRow("orientation 8") << QStringList{"--check", "--orientation", "8", "a.bmp"} << error << false
                                   << -1 << 2 << "--orientation takes a number from 0 to 7, not '8'";
    QTest::newRow("orientation of words")
        << QStringList{"--fix", "--orientation", "one", "a.bmp"} << error << false << -1 << 2 << "not 'one'";
    // The option stands last and finds no value. This line is refused with status 1, while the
    // other refused lines in this table give 2.
    QTest::newRow("orientation without its number")
        << QStringList{"--check", "a.bmp", "--orientation"} << error << false << -1 << 1 << "orientation";
    QTest::newRow("keep indices without check or fix")
        << QStringList{"--keep-indices", "a.bmp"} << error << false << -1 << 2
        << "--keep-indices and --orientation go with --check or --fix";
    // The "1" is used up as the orientation, so no file remains and the usage line is the answer.
    QTest::newRow("orientation without files") << QStringList{"--check", "--orientation", "1"} << error
                                               << false << -1 << 2 << "Usage: raduzuzi --check FILE...";
}

void TestCommandLine::checkerOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(bool, keepIndices);
    QFETCH(int, orientation);
    QFETCH(int, errorStatus);
    QFETCH(QString, textHas);
    arguments.prepend(QStringLiteral("/usr/bin/raduzuzi"));
    const CommandLine line = ParseCommandLine(arguments, QStringLiteral("/tmp"));
    QCOMPARE(line.What, action);
    // The checker's lines are answered without windows, the wrong ones too.
    QVERIFY(line.Console);
    QVERIFY2(line.Text.contains(textHas), qPrintable(line.Text));
    // A refused line is judged by its text and status; the option columns of the error rows are
    // not compared.
    if (action == CommandLine::Action::Error) {
        QCOMPARE(line.ErrorStatus, errorStatus);
        return;
    }
    QCOMPARE(line.KeepIndices, keepIndices);
    QCOMPARE(line.Orientation, orientation);
    // The checker gets the name as it was typed. An ordinary run would have turned it into
    // "/tmp/a.bmp".
    QCOMPARE(line.Files, QStringList{"a.bmp"});
}

// Parsing needs no windows, so the test runs on a QCoreApplication and works without a display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
