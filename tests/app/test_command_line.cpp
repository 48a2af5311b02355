// The command line and where a run's exchange file and settings file lie.
#include "app/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using app::CommandLine;

Q_DECLARE_METATYPE(CommandLine::Action)

class CommandLineTest : public QObject {
    Q_OBJECT

    static constexpr const char *kWorkingDir = "/work/dir";

private slots:
    // Paths come back absolute: relative ones against the working directory given.
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<QString>("exchangeFile");
        QTest::addColumn<QString>("settingsFile");
        QTest::addColumn<QString>("message"); // part of the text for stdout or stderr

        const auto run = CommandLine::Action::Run;
        const auto fail = CommandLine::Action::Fail;
        QTest::newRow("none") << QStringList{} << run << "" << "" << "";
        QTest::newRow("exchange file") << QStringList{"--exchange-file", "/x/Tovrin.ini"} << run << "/x/Tovrin.ini"
                                       << "" << "";
        QTest::newRow("exchange file with =") << QStringList{"--exchange-file=/x/T.ini"} << run << "/x/T.ini" << ""
                                              << "";
        QTest::newRow("settings") << QStringList{"--settings", "/etc/s.ini"} << run << "" << "/etc/s.ini" << "";
        QTest::newRow("both") << QStringList{"--settings", "/s/settings.ini", "--exchange-file", "/e/Tovrin.ini"}
                              << run << "/e/Tovrin.ini" << "/s/settings.ini" << "";
        QTest::newRow("relative") << QStringList{"--exchange-file", "x/Tovrin.ini", "--settings", "settings.ini"}
                                  << run << "/work/dir/x/Tovrin.ini" << "/work/dir/settings.ini" << "";
        QTest::newRow("relative upwards") << QStringList{"--exchange-file", "../y/./Tovrin.ini"} << run
                                          << "/work/y/Tovrin.ini" << "" << "";
        QTest::newRow("name starting with a dash, spelled out")
            << QStringList{"--exchange-file", "./-odd.ini"} << run << "/work/dir/-odd.ini" << "" << "";
        QTest::newRow("blank in the name") << QStringList{"--settings", "my settings.ini"} << run << ""
                                           << "/work/dir/my settings.ini" << "";

        QTest::newRow("--help") << QStringList{"--help"} << CommandLine::Action::ShowHelp << "" << ""
                                << "--exchange-file <path>";
        QTest::newRow("-h") << QStringList{"-h"} << CommandLine::Action::ShowHelp << "" << "" << "--settings <path>";
        QTest::newRow("--version") << QStringList{"--version"} << CommandLine::Action::ShowVersion << "" << ""
                                   << "tovrin-lookup ";
        QTest::newRow("-v") << QStringList{"-v"} << CommandLine::Action::ShowVersion << "" << "" << "tovrin-lookup ";

        // Unknown options are named as typed.
        QTest::newRow("unknown option") << QStringList{"--exchange", "/x"} << fail << "" << "" << "unknown option '--exchange'";
        QTest::newRow("unknown short option") << QStringList{"-x"} << fail << "" << "" << "unknown option '-x'";
        QTest::newRow("unknown single-dash word") << QStringList{"-exchange-file", "/x"} << fail << "" << ""
                                                  << "unknown option '-exchange-file'";
        QTest::newRow("exchange file without path") << QStringList{"--exchange-file"} << fail << "" << ""
                                                    << "--exchange-file";
        QTest::newRow("settings without path") << QStringList{"--exchange-file", "/x", "--settings"} << fail << ""
                                               << "" << "--settings";
        QTest::newRow("empty path") << QStringList{"--settings="} << fail << "" << "" << "missing its path";
        QTest::newRow("option in place of the path")
            << QStringList{"--exchange-file", "--settings", "/s.ini"} << fail << "" << "" << "missing its path";
        QTest::newRow("given twice") << QStringList{"--settings", "/a", "--settings", "/b"} << fail << "" << ""
                                     << "more than once";
        QTest::newRow("stray argument") << QStringList{"Tovrin.ini"} << fail << "" << "" << "'Tovrin.ini'";
        QTest::newRow("stray after options") << QStringList{"--exchange-file", "/x", "extra"} << fail << "" << ""
                                             << "'extra'";
        QTest::newRow("stray after --") << QStringList{"--", "--help"} << fail << "" << "" << "'--help'";
        QTest::newRow("error wins over help") << QStringList{"--help", "--bogus"} << fail << "" << "" << "bogus";
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(QString, exchangeFile);
        QFETCH(QString, settingsFile);
        QFETCH(QString, message);

        const CommandLine parsed =
            app::parseCommandLine(QStringList{"/usr/bin/tovrin-lookup"} + arguments, QString::fromLatin1(kWorkingDir));
        QCOMPARE(parsed.action, action);
        if (action == CommandLine::Action::Run) {
            QCOMPARE(parsed.exchangeFile, exchangeFile);
            QCOMPARE(parsed.settingsFile, settingsFile);
            QVERIFY(parsed.text.isEmpty());
        } else {
            QVERIFY2(parsed.text.contains(message), qPrintable(parsed.text));
            QVERIFY(parsed.text.endsWith(QLatin1Char('\n')));
        }
        if (action == CommandLine::Action::Fail)
            QVERIFY2(parsed.text.startsWith(QStringLiteral("tovrin-lookup: ")), qPrintable(parsed.text));
    }

    // Qt's own documented options go to Qt, in their places; the rest is parsed as ours. A form Qt
    // does not read, or a value Qt would not get, is refused, naming the option as typed.
    void qtOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<QList<int>>("qtArguments");
        QTest::addColumn<QString>("exchangeFile");
        QTest::addColumn<QString>("message"); // part of the failure's text

        const auto run = CommandLine::Action::Run;
        const auto fail = CommandLine::Action::Fail;
        QTest::newRow("-platform offscreen") << QStringList{"-platform", "offscreen"} << run << QList<int>{1, 2} << "" << "";
        QTest::newRow("-style=fusion") << QStringList{"-style=fusion"} << run << QList<int>{1} << "" << "";
        QTest::newRow("-style fusion") << QStringList{"-style", "fusion"} << run << QList<int>{1, 2} << "" << "";
        QTest::newRow("two dashes, as Qt reads them too") << QStringList{"--platform", "offscreen:fontengine=freetype"} << run
                                                          << QList<int>{1, 2} << "" << "";
        QTest::newRow("among ours") << QStringList{"-reverse", "--exchange-file", "/x/T.ini", "-platform", "offscreen",
                                                   "-qmljsdebugger=port:1234", "-widgetcount"}
                                    << run << QList<int>{1, 4, 5, 6, 7} << "/x/T.ini" << "";
        QTest::newRow("every one that takes a value")
            << QStringList{"-platformpluginpath", "/p", "-platformtheme", "t", "-plugin", "evdevtouch", "-qwindowgeometry",
                           "10x10", "-qwindowicon", "i.png", "-qwindowtitle", "T", "-session", "s", "-display", ":1",
                           "-geometry", "10x10", "-stylesheet", "s.qss"}
            << run << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20} << "" << "";
        QTest::newRow("help with Qt's options") << QStringList{"-platform", "offscreen", "--help"}
                                                << CommandLine::Action::ShowHelp << QList<int>{1, 2} << "" << "";
        QTest::newRow("value missing at the end") << QStringList{"-platform"} << fail << QList<int>{} << ""
                                                  << "Qt's option '-platform' is missing its value";
        QTest::newRow("an option in place of the value") << QStringList{"-style", "--help"} << fail << QList<int>{} << ""
                                                         << "Qt's option '-style' is missing its value";
        QTest::newRow("attached value Qt does not read") << QStringList{"-platform=offscreen"} << fail << QList<int>{} << ""
                                                         << "unknown option '-platform=offscreen'";
        QTest::newRow("value on an option without one") << QStringList{"-reverse=1"} << fail << QList<int>{} << ""
                                                        << "unknown option '-reverse=1'";
        QTest::newRow("near miss") << QStringList{"-platforms", "x"} << fail << QList<int>{} << ""
                                   << "unknown option '-platforms'";
        QTest::newRow("as our option's path") << QStringList{"--exchange-file", "-platform"} << fail << QList<int>{} << ""
                                              << "missing its path";
        QTest::newRow("after --") << QStringList{"--", "-platform", "offscreen"} << fail << QList<int>{} << ""
                                  << "unexpected argument '-platform'";
    }
    void qtOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(QList<int>, qtArguments);
        QFETCH(QString, exchangeFile);
        QFETCH(QString, message);
        const CommandLine parsed =
            app::parseCommandLine(QStringList{"/usr/bin/tovrin-lookup"} + arguments, QString::fromLatin1(kWorkingDir));
        QCOMPARE(parsed.action, action);
        if (action == CommandLine::Action::Fail) {
            QVERIFY2(parsed.text.contains(message), qPrintable(parsed.text));
            return;
        }
        QCOMPARE(parsed.qtArguments, qtArguments);
        QCOMPARE(parsed.exchangeFile, exchangeFile);
    }

    // What is wrong with an exchange file, named with its path; nothing is created, nothing blocks.
    void exchangeFileProblem_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem"); // empty: none
        QTest::newRow("regular file") << "file" << "";
        QTest::newRow("link to a regular file") << "link" << "";
        QTest::newRow("missing") << "missing" << "does not exist";
        QTest::newRow("directory") << "dir" << "is a directory";
        QTest::newRow("FIFO") << "fifo" << "is not a regular file";
        QTest::newRow("dangling link") << "dangling" << "is a symbolic link to '";
        QTest::newRow("link to a directory") << "dirlink" << "is a directory";
        QTest::newRow("unreadable") << "unreadable" << "cannot be read: ";
    }
    void exchangeFileProblem()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Tovrin.ini"));
        const QString target = dir.filePath(QStringLiteral("target"));
        const auto makeFile = [](const QString &at) {
            QFile file(at);
            return file.open(QIODevice::WriteOnly) && file.write("[System]\r\n") > 0;
        };
        if (kind == QLatin1String("file")) {
            QVERIFY(makeFile(path));
        } else if (kind == QLatin1String("link")) {
            QVERIFY(makeFile(target));
            QVERIFY(QFile::link(target, path));
        } else if (kind == QLatin1String("dir")) {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (kind == QLatin1String("dangling")) {
            QVERIFY(QFile::link(target, path));
        } else if (kind == QLatin1String("dirlink")) {
            QVERIFY(QDir().mkdir(target));
            QVERIFY(QFile::link(target, path));
        } else if (kind == QLatin1String("unreadable")) {
            if (::geteuid() == 0)
                QSKIP("root reads any file; the end-to-end test runs the tool as another user");
            QVERIFY(makeFile(path));
            QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
        }
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        const QString text = app::exchangeFileProblem(path);
        if (problem.isEmpty()) {
            QCOMPARE(text, QString());
        } else {
            QVERIFY2(text.startsWith(QStringLiteral("tovrin-lookup: exchange file '%1' %2").arg(path, problem)), qPrintable(text));
            QVERIFY(text.endsWith(QLatin1Char('\n')));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }

    // --check-pages and its options; names as the README's table has them, or the section names.
    void checkPages_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<QStringList>("lookups");
        QTest::addColumn<bool>("json");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("message"); // part of the error text

        const auto check = CommandLine::Action::CheckPages;
        const auto fail = CommandLine::Action::Fail;
        QTest::newRow("all lookups") << QStringList{"--check-pages"} << check << QStringList{} << false << "" << "";
        QTest::newRow("with settings and json")
            << QStringList{"--check-pages", "--settings", "s.ini", "--json"} << check << QStringList{} << true << "" << "";
        QTest::newRow("lookups by name and section, in the order given, once each")
            << QStringList{"--check-pages", "--lookup", "manifest", "--lookup", "TovrinStatus", "--lookup=MANIFEST"}
            << check << QStringList{"manifest", "status"} << false << "" << "";
        QTest::newRow("sample") << QStringList{"--check-pages", "--lookup", "status", "--sample", "AA/14/001/00051"}
                                << check << QStringList{"status"} << false << "AA/14/001/00051" << "";
        QTest::newRow("manifest sample") << QStringList{"--check-pages", "--lookup", "manifest", "--sample", "KHH2401,M0025"}
                                         << check << QStringList{"manifest"} << false << "KHH2401,M0025" << "";
        QTest::newRow("gb319 sample without HAWB") << QStringList{"--check-pages", "--lookup", "gb319", "--sample", "695-20240301"}
                                                   << check << QStringList{"gb319"} << false << "695-20240301" << "";

        QTest::newRow("unknown lookup") << QStringList{"--check-pages", "--lookup", "ships"} << fail << QStringList{}
                                        << false << "" << "unknown lookup 'ships' (status, gb319, manifest, vessel, company";
        QTest::newRow("lookup without its name") << QStringList{"--check-pages", "--lookup"} << fail << QStringList{}
                                                 << false << "" << "--lookup";
        QTest::newRow("lookup swallowing an option") << QStringList{"--check-pages", "--lookup", "--json"} << fail
                                                     << QStringList{} << false << "" << "missing its name";
        QTest::newRow("lookup without --check-pages") << QStringList{"--lookup", "status"} << fail << QStringList{}
                                                      << false << "" << "'--lookup' belongs to --check-pages";
        QTest::newRow("json without --check-pages") << QStringList{"--json"} << fail << QStringList{} << false << ""
                                                    << "'--json' belongs to --check-pages";
        QTest::newRow("exchange file with --check-pages")
            << QStringList{"--check-pages", "--exchange-file", "/x/Tovrin.ini"} << fail << QStringList{} << false << ""
            << "reads no exchange file";
        QTest::newRow("sample without a lookup") << QStringList{"--check-pages", "--sample", "AA/14/001/00051"} << fail
                                                 << QStringList{} << false << "" << "exactly one --lookup";
        QTest::newRow("sample with two lookups")
            << QStringList{"--check-pages", "--lookup", "status", "--lookup", "gb319", "--sample", "x"} << fail
            << QStringList{} << false << "" << "exactly one --lookup";
        QTest::newRow("sample for company") << QStringList{"--check-pages", "--lookup", "company", "--sample", "90000015"}
                                            << fail << QStringList{} << false << "" << "refused for company";
        QTest::newRow("manifest sample without the manifest number")
            << QStringList{"--check-pages", "--lookup", "manifest", "--sample", "KHH2401"} << fail << QStringList{}
            << false << "" << "REGCODE,MANIFEST";
        QTest::newRow("sample given twice")
            << QStringList{"--check-pages", "--lookup", "vessel", "--sample", "A", "--sample", "B"} << fail
            << QStringList{} << false << "" << "more than once";
        QTest::newRow("sample without its value") << QStringList{"--check-pages", "--lookup", "vessel", "--sample="}
                                                  << fail << QStringList{} << false << "" << "missing its value";
    }
    void checkPages()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(QStringList, lookups);
        QFETCH(bool, json);
        QFETCH(QString, sample);
        QFETCH(QString, message);

        const CommandLine parsed =
            app::parseCommandLine(QStringList{"/usr/bin/tovrin-lookup"} + arguments, QString::fromLatin1(kWorkingDir));
        QCOMPARE(parsed.action, action);
        if (action == CommandLine::Action::Fail) {
            QVERIFY2(parsed.text.contains(message), qPrintable(parsed.text));
            QVERIFY2(parsed.text.startsWith(QStringLiteral("tovrin-lookup: ")), qPrintable(parsed.text));
            return;
        }
        QCOMPARE(parsed.lookups, lookups);
        QCOMPARE(parsed.json, json);
        QCOMPARE(parsed.sample, sample);
        QVERIFY(parsed.exchangeFile.isEmpty());
    }

    // --snapshots: the check's folder for what fell short, resolved like the other paths.
    void checkPagesSnapshots_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("folder");  // empty: refused
        QTest::addColumn<QString>("message"); // part of the error text
        QTest::newRow("relative") << QStringList{"--check-pages", "--snapshots", "kept/../snaps"}
                                  << QString::fromLatin1(kWorkingDir) + "/snaps" << "";
        QTest::newRow("absolute, attached") << QStringList{"--check-pages", "--snapshots=/var/snaps/"} << "/var/snaps" << "";
        QTest::newRow("without --check-pages") << QStringList{"--snapshots", "/tmp/s"} << ""
                                               << "'--snapshots' belongs to --check-pages";
        QTest::newRow("without its folder") << QStringList{"--check-pages", "--snapshots"} << "" << "Missing value after '--snapshots'";
        QTest::newRow("swallowing an option") << QStringList{"--check-pages", "--snapshots", "--json"} << ""
                                              << "missing its path";
        QTest::newRow("given twice") << QStringList{"--check-pages", "--snapshots", "a", "--snapshots", "b"} << ""
                                     << "more than once";
    }
    void checkPagesSnapshots()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, folder);
        QFETCH(QString, message);
        const CommandLine parsed =
            app::parseCommandLine(QStringList{"/usr/bin/tovrin-lookup"} + arguments, QString::fromLatin1(kWorkingDir));
        if (folder.isEmpty()) {
            QCOMPARE(parsed.action, CommandLine::Action::Fail);
            QVERIFY2(parsed.text.contains(message), qPrintable(parsed.text));
            return;
        }
        QCOMPARE(parsed.action, CommandLine::Action::CheckPages);
        QCOMPARE(parsed.snapshotFolder, folder);
    }

    void versionIsTheProjectVersion()
    {
        const CommandLine parsed = app::parseCommandLine({"tovrin-lookup", "--version"}, QDir::rootPath());
        QVERIFY2(QRegularExpression(QStringLiteral("^tovrin-lookup \\d+\\.\\d+\\.\\d+\\n$")).match(parsed.text).hasMatch(),
                 qPrintable(parsed.text));
    }

    void helpNamesEveryOptionAndNoneOfQts()
    {
        const QString text = app::parseCommandLine({"tovrin-lookup", "--help"}, QDir::rootPath()).text;
        QVERIFY(text.startsWith(QStringLiteral("Usage: tovrin-lookup [options]\n")));
        for (const char *option : {"--help", "--version", "--exchange-file", "--settings", "--check-pages", "--lookup",
                                   "--json", "--sample", "--snapshots", "XDG_CONFIG_HOME"})
            QVERIFY2(text.contains(QLatin1String(option)), option);
        QVERIFY(!text.contains(QStringLiteral("--help-all")));
        QVERIFY(!text.contains(QStringLiteral("<executable_name>")));
    }

    void configHome_data()
    {
        QTest::addColumn<QString>("xdg");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("expected");
        QTest::newRow("XDG_CONFIG_HOME") << "/cfg" << "/home/u" << "/cfg";
        QTest::newRow("XDG_CONFIG_HOME with trailing slash") << "/cfg/" << "/home/u" << "/cfg";
        QTest::newRow("unset") << "" << "/home/u" << "/home/u/.config";
        QTest::newRow("relative is ignored") << "cfg" << "/home/u" << "/home/u/.config";
        QTest::newRow("no home") << "" << "" << "";
    }
    void configHome()
    {
        QFETCH(QString, xdg);
        QFETCH(QString, home);
        QFETCH(QString, expected);
        QCOMPARE(app::configHome(xdg, home), expected);
    }

    // Which settings files a run reads; a tree of real files under a temporary directory: exe/ (the
    // executable's directory), home/.config, xdg/ (XDG_CONFIG_HOME), etc1/ and etc2/ (the machine's,
    // XDG_CONFIG_DIRS=<tree>/etc1:<tree>/etc2, or a tree's own stand-in for the default /etc/xdg).
    void settingsResolution_data()
    {
        QTest::addColumn<QStringList>("present");   // files that exist, relative to the tree
        QTest::addColumn<QString>("option");        // --settings, relative to the tree; "" = none
        QTest::addColumn<bool>("xdgSet");           // XDG_CONFIG_HOME = <tree>/xdg, else unset
        QTest::addColumn<QString>("configDirs");    // XDG_CONFIG_DIRS, with <t> for the tree
        QTest::addColumn<QString>("expected");      // the user's own, relative to the tree; "" = none
        QTest::addColumn<QStringList>("machine");   // the machine's, in the order read

        const QString beside = QStringLiteral("exe/settings.ini");
        const QString xdg = QStringLiteral("xdg/tovrin-lookup/settings.ini");
        const QString homeConfig = QStringLiteral("home/.config/tovrin-lookup/settings.ini");
        const QString etc1 = QStringLiteral("etc1/tovrin-lookup/settings.ini");
        const QString etc2 = QStringLiteral("etc2/tovrin-lookup/settings.ini");
        const QString both = QStringLiteral("<t>/etc1:<t>/etc2");
        QTest::newRow("nothing anywhere") << QStringList{} << "" << true << both << "" << QStringList{};
        QTest::newRow("beside the executable") << QStringList{beside} << "" << true << both << beside << QStringList{};
        QTest::newRow("beside wins over XDG") << QStringList{beside, xdg} << "" << true << both << beside << QStringList{};
        QTest::newRow("XDG_CONFIG_HOME") << QStringList{xdg} << "" << true << both << xdg << QStringList{};
        QTest::newRow("~/.config when XDG_CONFIG_HOME is unset") << QStringList{homeConfig} << "" << false << both
                                                                 << homeConfig << QStringList{};
        QTest::newRow("~/.config is not looked at when XDG_CONFIG_HOME is set")
            << QStringList{homeConfig} << "" << true << both << "" << QStringList{};
        QTest::newRow("a directory is no settings file") << QStringList{beside + "/inner", xdg} << "" << true << both << xdg
                                                         << QStringList{};
        QTest::newRow("option wins over both") << QStringList{beside, xdg, "mine.ini"} << "mine.ini" << true << both
                                               << "mine.ini" << QStringList{};
        QTest::newRow("option naming a missing file") << QStringList{beside} << "missing.ini" << true << both
                                                      << "missing.ini" << QStringList{};
        // The machine's first, the less important directory (the later one) before the more
        // important; then the user's own. The option alone, as ever.
        QTest::newRow("machine and user") << QStringList{etc1, etc2, xdg} << "" << true << both << xdg
                                          << QStringList{etc2, etc1};
        QTest::newRow("machine only") << QStringList{etc2} << "" << true << both << "" << QStringList{etc2};
        QTest::newRow("machine and beside") << QStringList{etc1, beside} << "" << true << both << beside << QStringList{etc1};
        QTest::newRow("option: no machine file") << QStringList{etc1, etc2} << "mine.ini" << true << both << "mine.ini"
                                                 << QStringList{};
        QTest::newRow("relative directories are ignored") << QStringList{etc1} << "" << true << "etc1:<t>/etc1" << ""
                                                          << QStringList{etc1};
    }
    void settingsResolution()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, option);
        QFETCH(bool, xdgSet);
        QFETCH(QString, configDirs);
        QFETCH(QString, expected);
        QFETCH(QStringList, machine);

        QTemporaryDir tree;
        QVERIFY(tree.isValid());
        const QDir root(tree.path());
        QVERIFY(root.mkpath(QStringLiteral("exe")));
        for (const QString &name : present) {
            QVERIFY(root.mkpath(QFileInfo(root.filePath(name)).path()));
            QFile file(root.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        CommandLine commandLine;
        if (!option.isEmpty())
            commandLine.settingsFile = root.filePath(option);

        const app::RunFiles files = app::runFiles(commandLine, root.filePath(QStringLiteral("exe")),
                                                  xdgSet ? root.filePath(QStringLiteral("xdg")) : QString(),
                                                  root.filePath(QStringLiteral("home")),
                                                  QString(configDirs).replace(QStringLiteral("<t>"), tree.path()));
        QCOMPARE(files.settingsFile, expected.isEmpty() ? QString() : root.filePath(expected));
        QStringList machineFiles;
        for (const QString &name : machine)
            machineFiles << root.filePath(name);
        QCOMPARE(files.machineSettings, machineFiles);
        QCOMPARE(files.settingsFiles(), expected.isEmpty() ? machineFiles : machineFiles + QStringList{root.filePath(expected)});
        QCOMPARE(files.exchangeFile, root.filePath(QStringLiteral("exe/Tovrin.ini")));
    }

    // $XDG_CONFIG_DIRS as the XDG rule reads it.
    void configDirs()
    {
        QCOMPARE(app::configDirs(QString()), QStringList{"/etc/xdg"});
        QCOMPARE(app::configDirs(QStringLiteral("/a:/b/")), (QStringList{"/a", "/b"}));
        QCOMPARE(app::configDirs(QStringLiteral("rel:/c::")), QStringList{"/c"});
        QCOMPARE(app::configDirs(QStringLiteral("rel")), QStringList{"/etc/xdg"});
    }

    void exchangeFileFromTheOption()
    {
        CommandLine commandLine;
        commandLine.exchangeFile = QStringLiteral("/data/run/Tovrin.ini");
        QCOMPARE(app::runFiles(commandLine, QStringLiteral("/usr/bin"), QString(), QString()).exchangeFile,
                 commandLine.exchangeFile);
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "test_command_line.moc"
