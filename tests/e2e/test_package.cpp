// `cpack -G DEB` builds tovrin-lookup_<version>_<arch>.deb that carries the tool, the replica and
// the README, depends on what the tool loads at run time, and whose unpacked tool starts and tells
// the package's version.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#if !defined(TOVRIN_BUILD_DIR) || !defined(TOVRIN_CPACK_COMMAND)
#error "TOVRIN_BUILD_DIR and TOVRIN_CPACK_COMMAND must name the build tree and cpack"
#endif

namespace {

// Runs a command to its end; its standard output, or a failed check naming its output.
QByteArray output(const QString &program, const QStringList &arguments, bool &ok, int limitMs = 60000)
{
    QProcess process;
    process.start(program, arguments);
    ok = process.waitForFinished(limitMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    const QByteArray out = process.readAllStandardOutput();
    if (!ok)
        qWarning("%s %s failed:\n%s%s", qPrintable(program), qPrintable(arguments.join(QLatin1Char(' '))),
                 out.constData(), process.readAllStandardError().constData());
    return out;
}

} // namespace

class PackageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_deb;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        bool ok = false;
        // Into a directory of the test's own, so that the build tree gets no package.
        output(QStringLiteral(TOVRIN_CPACK_COMMAND),
               {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), m_dir.path(),
                QStringLiteral("--config"), QStringLiteral(TOVRIN_BUILD_DIR "/CPackConfig.cmake")},
               ok, 240000);
        QVERIFY(ok);
        const QStringList debs = QDir(m_dir.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^tovrin-lookup_\\d+\\.\\d+\\.\\d+_[a-z0-9]+\\.deb$"))
                     .match(debs.constFirst())
                     .hasMatch(),
                 qPrintable(debs.constFirst()));
        m_deb = m_dir.filePath(debs.constFirst());
    }

    void contents_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("tool") << "./usr/bin/tovrin-lookup";
        QTest::newRow("replica server") << "./usr/bin/tovrin-replica";
        QTest::newRow("replica page") << "./usr/share/tovrin-lookup/replica/pages/APGQ/GB301.html";
        QTest::newRow("README") << "./usr/share/doc/tovrin-lookup/README.md";
    }
    void contents()
    {
        QFETCH(QString, path);
        bool ok = false;
        const QString listing = QString::fromUtf8(output(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_deb}, ok));
        QVERIFY(ok);
        QVERIFY2(listing.contains(QRegularExpression(QStringLiteral(" %1\\n").arg(QRegularExpression::escape(path)))),
                 qPrintable(listing));
    }

    // Loaded at run time, so no shared-library scan finds them.
    void dependencies_data()
    {
        QTest::addColumn<QString>("package");
        for (const char *package : {"libqt6webenginecore6-bin", "fonts-noto-cjk", "libqt6webenginewidgets6",
                                    "libqt6widgets6"})
            QTest::newRow(package) << QString::fromLatin1(package);
    }
    void dependencies()
    {
        QFETCH(QString, package);
        bool ok = false;
        const QString depends = QString::fromUtf8(
            output(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, QStringLiteral("Depends")}, ok));
        QVERIFY(ok);
        const QStringList names = depends.split(QLatin1Char(','));
        QVERIFY2(std::any_of(names.begin(), names.end(),
                             [&](const QString &item) { return item.trimmed().section(QLatin1Char(' '), 0, 0) == package; }),
                 qPrintable(depends));
    }

    void unpackedToolStarts()
    {
        bool ok = false;
        const QString root = m_dir.filePath(QStringLiteral("root"));
        output(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, root}, ok);
        QVERIFY(ok);
        const QByteArray version = output(root + QStringLiteral("/usr/bin/tovrin-lookup"), {QStringLiteral("--version")}, ok);
        QVERIFY(ok);
        const QByteArray packaged = output(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, QStringLiteral("Version")}, ok);
        QVERIFY(ok);
        QCOMPARE(version, "tovrin-lookup " + packaged.trimmed() + '\n');
    }
};

QTEST_GUILESS_MAIN(PackageTest)
#include "test_package.moc"
