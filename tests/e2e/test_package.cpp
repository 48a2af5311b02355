// `cpack -G DEB` builds two packages: tovrin-lookup (the tool, its manual page and documents) and
// tovrin-replica (the replica server and demo pages, its manual page and documents, depending on the
// tool of the same version). Lintian finds nothing in either; the manual pages render without a
// warning and document every option the programs take; everything `cmake --install` installs is in
// one of them; apt can install both on a system that has nothing yet; and the README's offline demo
// runs from the unpacked packages with nothing on stderr.
#include "exchange/ExchangeFile.h"
#include "tests/support/ReplicaProcess.h"
#include "tests/support/ToolHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#if !defined(TOVRIN_BUILD_DIR) || !defined(TOVRIN_CPACK_COMMAND) || !defined(TOVRIN_CMAKE_COMMAND)
#error "TOVRIN_BUILD_DIR, TOVRIN_CPACK_COMMAND and TOVRIN_CMAKE_COMMAND must name the build tree, cpack and cmake"
#endif

namespace {

struct Run {
    bool ok = false; // ended by itself with exit code 0
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString &program, const QStringList &arguments, int limitMs = 60000,
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished(5000);
        result.err = "did not end within the limit\n";
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.ok = result.exitCode == 0;
    result.out = process.readAllStandardOutput();
    result.err += process.readAllStandardError();
    return result;
}

QString describe(const QString &program, const QStringList &arguments, const Run &result)
{
    return QStringLiteral("%1 %2 (exit %3):\n%4%5")
        .arg(program, arguments.join(QLatin1Char(' ')))
        .arg(result.exitCode)
        .arg(QString::fromLocal8Bit(result.out), QString::fromLocal8Bit(result.err));
}

// The long options (--name) that a text names.
QSet<QString> longOptions(const QString &text)
{
    QSet<QString> options;
    const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z0-9-]*"));
    for (auto it = option.globalMatch(text); it.hasNext();)
        options.insert(it.next().captured());
    return options;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class PackageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_version;
    QHash<QString, QString> m_debs;       // package name -> .deb path
    QHash<QString, QStringList> m_files;  // package name -> its files and links, as absolute paths
    QString m_root;                       // both packages unpacked

    QString deb(const QString &package) const { return m_debs.value(package); }
    QString field(const QString &package, const QString &name) const
    {
        return QString::fromUtf8(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb(package), name}).out)
            .trimmed();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Into a directory of the test's own, so that the build tree gets no package.
        const QStringList cpackArgs{QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), m_dir.path(),
                                    QStringLiteral("--config"), QStringLiteral(TOVRIN_BUILD_DIR "/CPackConfig.cmake")};
        const Run cpack = run(QStringLiteral(TOVRIN_CPACK_COMMAND), cpackArgs, 400000);
        QVERIFY2(cpack.ok, qPrintable(describe(QStringLiteral("cpack"), cpackArgs, cpack)));

        const QStringList debs = QDir(m_dir.path()).entryList({QStringLiteral("*.deb")}, QDir::Files, QDir::Name);
        QCOMPARE(debs.size(), 2);
        const QRegularExpression name(QStringLiteral("^(tovrin-lookup|tovrin-replica)_(\\d+\\.\\d+\\.\\d+)_[a-z0-9]+\\.deb$"));
        for (const QString &file : debs) {
            const QRegularExpressionMatch match = name.match(file);
            QVERIFY2(match.hasMatch(), qPrintable(file));
            m_debs.insert(match.captured(1), m_dir.filePath(file));
            m_version = match.captured(2);
        }
        QCOMPARE(m_debs.size(), 2);

        m_root = m_dir.filePath(QStringLiteral("root"));
        for (auto it = m_debs.constBegin(); it != m_debs.constEnd(); ++it) {
            QCOMPARE(field(it.key(), QStringLiteral("Version")), m_version);
            const Run listing = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), it.value()});
            QVERIFY(listing.ok);
            for (const QString &line : QString::fromUtf8(listing.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                // "-rw-r--r-- root/root 1234 2026-12-16 12:00 ./usr/bin/x" or "... ./a -> b"
                if (line.startsWith(QLatin1Char('d')))
                    continue;
                const QString path = line.section(QStringLiteral(" ./"), 1).section(QStringLiteral(" -> "), 0, 0);
                m_files[it.key()] << QLatin1Char('/') + path;
            }
            QVERIFY(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), it.value(), m_root}).ok);
        }
    }

    void contents_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("present");
        const struct {
            const char *package;
            const char *path;
            bool present;
        } rows[] = {
            {"tovrin-lookup", "/usr/bin/tovrin-lookup", true},
            {"tovrin-lookup", "/usr/share/man/man1/tovrin-lookup.1.gz", true},
            {"tovrin-lookup", "/usr/share/doc/tovrin-lookup/README.md", true},
            {"tovrin-lookup", "/usr/share/doc/tovrin-lookup/copyright", true},
            {"tovrin-lookup", "/usr/share/doc/tovrin-lookup/changelog.gz", true},
            {"tovrin-lookup", "/usr/bin/tovrin-replica", false},
            {"tovrin-lookup", "/usr/share/man/man1/tovrin-replica.1.gz", false},
            {"tovrin-replica", "/usr/bin/tovrin-replica", true},
            {"tovrin-replica", "/usr/share/tovrin-replica/pages/index.html", true},
            {"tovrin-replica", "/usr/share/tovrin-replica/pages/APGQ/GB301.html", true},
            {"tovrin-replica", "/usr/share/tovrin-replica/pages/DBQ/manifest/import2.html", true},
            {"tovrin-replica", "/usr/share/tovrin-replica/pages/assets/replica.js", true},
            {"tovrin-replica", "/usr/share/man/man1/tovrin-replica.1.gz", true},
            {"tovrin-replica", "/usr/share/doc/tovrin-replica/README.md", true},
            {"tovrin-replica", "/usr/share/doc/tovrin-replica/copyright", true},
            {"tovrin-replica", "/usr/share/doc/tovrin-replica/changelog.gz", true},
            {"tovrin-replica", "/usr/bin/tovrin-lookup", false},
            {"tovrin-replica", "/usr/share/tovrin-replica/pages/automation/grid.html", false},
        };
        for (const auto &row : rows)
            QTest::addRow("%s %s", row.package, row.path) << row.package << row.path << row.present;
    }
    void contents()
    {
        QFETCH(QString, package);
        QFETCH(QString, path);
        QFETCH(bool, present);
        QVERIFY2(m_files.value(package).contains(path) == present, qPrintable(m_files.value(package).join(QLatin1Char('\n'))));
    }

    // The browser-test pages serve the tests only; none of them reaches a user.
    void noTestPages()
    {
        for (const QString &path : m_files.value(QStringLiteral("tovrin-replica")))
            QVERIFY2(!path.contains(QLatin1String("/automation/")), qPrintable(path));
    }

    // An install rule without a packaged component would install a file that no package carries.
    void everythingInstalledIsPackaged()
    {
        const QString destDir = m_dir.filePath(QStringLiteral("installed"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), destDir);
        const QStringList args{QStringLiteral("--install"), QStringLiteral(TOVRIN_BUILD_DIR), QStringLiteral("--prefix"),
                               QStringLiteral("/usr")};
        const Run install = run(QStringLiteral(TOVRIN_CMAKE_COMMAND), args, 120000, env);
        QVERIFY2(install.ok, qPrintable(describe(QStringLiteral("cmake"), args, install)));

        QStringList installed;
        QDirIterator it(destDir, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            installed << it.next().mid(destDir.size());
        installed.sort();
        QStringList packaged = m_files.value(QStringLiteral("tovrin-lookup")) + m_files.value(QStringLiteral("tovrin-replica"));
        packaged.sort();
        QCOMPARE(installed, packaged);
    }

    void dependencies_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("item");
        // Loaded at run time, so no shared-library scan finds them.
        QTest::newRow("browser helper") << "tovrin-lookup" << "libqt6webenginecore6-bin";
        QTest::newRow("CJK font") << "tovrin-lookup" << "fonts-noto-cjk";
        QTest::newRow("Kai face of the title") << "tovrin-lookup" << "fonts-arphic-ukai";
        // Found by the shared-library scan.
        QTest::newRow("Qt WebEngine") << "tovrin-lookup" << "libqt6webenginewidgets6";
        QTest::newRow("Qt Widgets") << "tovrin-lookup" << "libqt6widgets6";
        // The replica's pages are made for the dialogs of the tool of the same version.
        QTest::newRow("replica on its tool") << "tovrin-replica" << "tovrin-lookup (= %1)";
    }
    void dependencies()
    {
        QFETCH(QString, package);
        QFETCH(QString, item);
        if (item.contains(QLatin1String("%1")))
            item = item.arg(m_version);
        const QString depends = field(package, QStringLiteral("Depends"));
        const QStringList items = depends.split(QLatin1Char(','));
        QVERIFY2(std::any_of(items.begin(), items.end(),
                             [&](const QString &each) {
                                 const QString trimmed = each.trimmed();
                                 return trimmed == item || trimmed.section(QLatin1Char(' '), 0, 0) == item;
                             }),
                 qPrintable(depends));
    }

    // A broker's machine gets no server: the tool only suggests the replica.
    void toolStandsAlone()
    {
        for (const char *name : {"Depends", "Recommends", "Pre-Depends"})
            QVERIFY(!field(QStringLiteral("tovrin-lookup"), QString::fromLatin1(name)).contains(QLatin1String("tovrin-replica")));
    }

    void maintainerIsAContact()
    {
        for (const QString &package : m_debs.keys()) {
            const QString maintainer = field(package, QStringLiteral("Maintainer"));
            QVERIFY2(QRegularExpression(QStringLiteral("^[^<>@]+ <[^<>@\\s]+@[^<>@\\s]+\\.[a-z]+>$")).match(maintainer).hasMatch(),
                     qPrintable(maintainer));
        }
    }

    void lintianFindsNothing()
    {
        const QStringList args{QStringLiteral("--fail-on"), QStringLiteral("error,warning"), QStringLiteral("--info"),
                               deb(QStringLiteral("tovrin-lookup")), deb(QStringLiteral("tovrin-replica"))};
        const Run lintian = run(QStringLiteral("lintian"), args, 400000);
        // What it says is shown whatever the outcome: notes and overridden tags are worth a look.
        qInfo("%s", qPrintable(describe(QStringLiteral("lintian"), args, lintian)));
        QVERIFY2(lintian.exitCode == 0, "lintian reported an error or a warning");
        QVERIFY2(!QString::fromUtf8(lintian.out).contains(QRegularExpression(QStringLiteral("^[EW]: "),
                                                                              QRegularExpression::MultilineOption)),
                 lintian.out.constData());
    }

    void manualPages_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("tovrin-lookup") << "tovrin-lookup";
        QTest::newRow("tovrin-replica") << "tovrin-replica";
    }
    // Rendered without a warning, and its OPTIONS name exactly the options the program's help names.
    void manualPages()
    {
        QFETCH(QString, program);
        const QString page = m_root + QStringLiteral("/usr/share/man/man1/%1.1.gz").arg(program);
        const Run roff = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), page});
        QVERIFY(roff.ok);
        const QString source = m_dir.filePath(program + QStringLiteral(".1"));
        QVERIFY(writeFile(source, roff.out));

        const Run groff = run(QStringLiteral("groff"), {QStringLiteral("-ww"), QStringLiteral("-z"), QStringLiteral("-man"), source});
        QVERIFY2(groff.ok && groff.err.isEmpty(), groff.err.constData());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        const Run man = run(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
                                                    QStringLiteral("-l"), page},
                            60000, env);
        QVERIFY2(man.ok && man.err.isEmpty(), man.err.constData());
        QVERIFY(man.out.contains("NAME"));

        // The OPTIONS section of the roff source, escapes undone.
        QString text = QString::fromUtf8(roff.out);
        text.replace(QLatin1String("\\-"), QLatin1String("-"));
        const qsizetype from = text.indexOf(QLatin1String("\n.SH OPTIONS\n"));
        QVERIFY(from >= 0);
        const QString options = text.mid(from, text.indexOf(QLatin1String("\n.SH "), from + 1) - from);

        const ToolHome home;
        const Run help = run(m_root + QStringLiteral("/usr/bin/") + program, {QStringLiteral("--help")}, 60000,
                             home.environment());
        QVERIFY(help.ok);
        QSet<QString> offered = longOptions(QString::fromLocal8Bit(help.out + help.err));
        offered.insert(QStringLiteral("--help"));
        const QSet<QString> documented = longOptions(options);
        QStringList undocumented = (offered - documented).values();
        QStringList unknown = (documented - offered).values();
        undocumented.sort();
        unknown.sort();
        QVERIFY2(undocumented.isEmpty() && unknown.isEmpty(),
                 qPrintable(QStringLiteral("options the program takes but its manual page does not document: %1; "
                                           "documented but not taken: %2")
                                .arg(undocumented.join(QLatin1Char(' ')), unknown.join(QLatin1Char(' ')))));
    }

    void changelog()
    {
        const QByteArray lookup = readFile(m_root + QStringLiteral("/usr/share/doc/tovrin-lookup/changelog.gz"));
        QCOMPARE(readFile(m_root + QStringLiteral("/usr/share/doc/tovrin-replica/changelog.gz")), lookup);
        // gzip -9n: no file name, no time stamp, so every build gives the same bytes.
        QVERIFY(lookup.size() > 10);
        QCOMPARE(quint8(lookup[0]), quint8(0x1f));
        QCOMPARE(quint8(lookup[1]), quint8(0x8b));
        QCOMPARE(quint8(lookup[3]) & 0x08, 0);     // FNAME
        QCOMPARE(lookup.mid(4, 4), QByteArray(4, '\0')); // MTIME
        const Run text = run(QStringLiteral("gzip"), {QStringLiteral("-dc"),
                                                      m_root + QStringLiteral("/usr/share/doc/tovrin-lookup/changelog.gz")});
        QVERIFY(text.ok);
        QVERIFY2(text.out.startsWith("tovrin-lookup (" + m_version.toLatin1() + ") "), text.out.left(80).constData());
    }

    void unpackedToolTellsItsVersion()
    {
        const ToolHome home;
        const Run version = run(m_root + QStringLiteral("/usr/bin/tovrin-lookup"), {QStringLiteral("--version")}, 60000,
                                home.environment());
        QVERIFY(version.ok);
        QCOMPARE(version.out, "tovrin-lookup " + m_version.toLatin1() + '\n');
    }

    // apt, told that nothing is installed yet, finds every dependency of both packages in the
    // distribution's lists.
    void aptInstallsOnAnEmptySystem()
    {
        if (QDir(QStringLiteral("/var/lib/apt/lists")).entryList({QStringLiteral("*_Packages*")}, QDir::Files).isEmpty())
            QSKIP("no apt package lists on this machine (apt-get update fetches them)");
        const QString emptyStatus = m_dir.filePath(QStringLiteral("status"));
        QVERIFY(writeFile(emptyStatus, QByteArray()));
        const QStringList args{QStringLiteral("install"), QStringLiteral("--simulate"), QStringLiteral("--no-install-recommends"),
                               QStringLiteral("-o"), QStringLiteral("Dir::State::status=") + emptyStatus,
                               deb(QStringLiteral("tovrin-lookup")), deb(QStringLiteral("tovrin-replica"))};
        const Run apt = run(QStringLiteral("apt-get"), args, 120000);
        QVERIFY2(apt.ok, qPrintable(describe(QStringLiteral("apt-get"), args, apt)));
        for (const char *package : {"tovrin-lookup", "tovrin-replica", "libqt6webenginecore6-bin", "fonts-noto-cjk", "fonts-arphic-ukai"})
            QVERIFY2(apt.out.contains(QByteArray("\nInst ") + package + ' '), package);
    }

    // The README's offline demo, run from the unpacked packages: the replica serves its installed
    // pages, the settings come from ~/.config, and stderr stays empty.
    void readmeOfflineDemo()
    {
        ReplicaProcess replica(m_root + QStringLiteral("/usr/bin/tovrin-replica"));
        QVERIFY2(replica.isRunning(), qPrintable(replica.errorString()));

        const ToolHome home;
        QVERIFY(QDir().mkpath(home.home() + QStringLiteral("/.config/tovrin-lookup")));
        QVERIFY(writeFile(home.home() + QStringLiteral("/.config/tovrin-lookup/settings.ini"),
                          "[Pages]\nGB301=" + replica.url(QStringLiteral("/APGQ/GB301")).toEncoded() + '\n'));
        const QString exchangeFile = m_dir.filePath(QStringLiteral("Tovrin.ini"));
        QVERIFY(writeFile(exchangeFile, "[System]\r\nSection=TovrinStatus\r\nDelayTime=1\r\n\r\n[TovrinStatus]\r\nSeaOrAir=1\r\n"
                                        "VCode=Auto\r\nOPMode=0\r\nShowOKBtn=N\r\nFromWhat=0\r\nIEType=I\r\n"
                                        "AppNo=AA/14/001/00051\r\n"));

        QProcessEnvironment env = home.environment();
        env.remove(QStringLiteral("XDG_CONFIG_HOME")); // the settings from ~/.config
        env.remove(QStringLiteral("XDG_RUNTIME_DIR")); // as in a root shell or a bare session
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")); // the test's X server, as on a desktop
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        const QStringList args{QStringLiteral("--exchange-file"), exchangeFile};
        const Run tool = run(m_root + QStringLiteral("/usr/bin/tovrin-lookup"), args, 180000, env);
        QVERIFY2(tool.ok, qPrintable(describe(QStringLiteral("tovrin-lookup"), args, tool)));
        QCOMPARE(QString::fromLocal8Bit(tool.err), QString());
        QCOMPARE(QString::fromLocal8Bit(tool.out), QString());

        const exchange::ExchangeFile results(exchangeFile);
        const QStringList values =
            results.readValues(QStringLiteral("TovrinStatus"), QStringLiteral("AppWay|RLDate|ModalResult"));
        QCOMPARE(exchange::valueOf(values, QStringLiteral("AppWay")), QStringLiteral("C3"));
        QCOMPARE(exchange::valueOf(values, QStringLiteral("RLDate")), QStringLiteral("2024/03/06"));
        QCOMPARE(exchange::valueOf(values, QStringLiteral("ModalResult")), QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(PackageTest)
#include "test_package.moc"
