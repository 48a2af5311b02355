// The exchange file as the calling application sees it through the Windows private-profile
// functions. A small Windows program (profile_caller.c, built with mingw-w64) runs under Wine with
// code page 950, as on a Traditional Chinese Windows, and touches Tovrin.ini only through
// WritePrivateProfileStringW, GetPrivateProfileStringW and GetPrivateProfileSectionW:
//
//   1. it creates the file (a new one, which the functions write in the ANSI code page; or one it
//      first gave the UTF-16LE byte-order mark), writes the query and its own sections, and then a
//      person's hand edits go in: blanks around '=', quotes, Ctrl-Z, comments, lines without '=';
//   2. the real tool runs an unattended status lookup against the replica pages;
//   3. the program reads everything back: the results, the query values that the tool's trace shows
//      typed into the page, and every other section and key; our reader must read each key as the
//      functions do;
//   4. values written by our writer (code page 950's € and 碁, and a ① that code page 950 lacks) and
//      further writes by the functions themselves are read back the same way.
//
// On Windows the calling application starts the tool and waits for its process to end. Wine cannot
// give a Windows program the process handle of a Linux program, so the test starts the tool itself,
// between the program's steps.
//
// Also: the conversion tables of the Windows ANSI code pages, as MultiByteToWideChar and
// WideCharToMultiByte give them, against the tables the tool uses for those code page names.
#include "exchange/IniTools.h"
#include "exchange/WindowsCodePage.h"
#include "tests/support/ReplicaProcess.h"
#include "tests/support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What the private-profile functions read from a file: per section, the items of
// GetPrivateProfileSectionW and each of their keys as GetPrivateProfileStringW finds it.
struct ApiView {
    struct Section {
        QString name;
        QStringList lines;
        QList<QPair<QString, QString>> values; // key as listed, value (null: no such key)
    };
    QList<Section> sections;

    Section *find(const QString &name)
    {
        for (Section &s : sections) {
            if (s.name.compare(name, Qt::CaseInsensitive) == 0)
                return &s;
        }
        return nullptr;
    }
    QString value(const QString &section, const QString &key)
    {
        if (Section *s = find(section)) {
            for (const auto &[k, v] : std::as_const(s->values)) {
                if (k.compare(key, Qt::CaseInsensitive) == 0)
                    return v;
            }
        }
        return QStringLiteral("<no key %1 in [%2]>").arg(key, section);
    }
    // As after a write of key=value into section: every listed key of that name reads the new value.
    void set(const QString &section, const QString &key, const QString &value)
    {
        Section *s = find(section);
        if (!s) {
            sections.append({section, {}, {}});
            s = &sections.last();
        }
        bool found = false;
        for (auto &[k, v] : s->values) {
            if (k.compare(key, Qt::CaseInsensitive) == 0) {
                v = value;
                found = true;
            }
        }
        if (!found)
            s->values.append({key, value});
    }
    // One line per value (and per listed item with withLines), leaving out keys of section `skip`
    // named in skipKeys: for comparisons that show the first difference.
    QStringList flat(bool withLines, const QString &skip = {}, const QStringList &skipKeys = {}) const
    {
        const auto skipped = [&](const QString &section, const QString &key) {
            if (section.compare(skip, Qt::CaseInsensitive) != 0)
                return false;
            for (const QString &k : skipKeys) {
                if (k.compare(key.trimmed(), Qt::CaseInsensitive) == 0)
                    return true;
            }
            return false;
        };
        QStringList out;
        for (const Section &s : sections) {
            out << u'[' + s.name + u']';
            if (withLines) {
                for (const QString &line : s.lines) {
                    if (!skipped(s.name, line.section(u'=', 0, 0)))
                        out << QStringLiteral("line ") + line;
                }
            }
            for (const auto &[k, v] : s.values) {
                if (!skipped(s.name, k))
                    out << QStringLiteral("get ") + k + QStringLiteral(" = ") + (v.isNull() ? QStringLiteral("<none>") : v);
            }
        }
        return out;
    }
};

// The dump's escapes: \xNN for a backslash, a tab and the control characters.
QString unescape(QStringView text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\\' && i + 3 < text.size() && text.at(i + 1) == u'x') {
            out += QChar(char16_t(text.sliced(i + 2, 2).toUShort(nullptr, 16)));
            i += 3;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

ApiView parseDump(const QByteArray &dump)
{
    ApiView view;
    for (const QString &line : QString::fromUtf8(dump).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            view.sections.append({unescape(QStringView(line).sliced(1, line.size() - 2)), {}, {}});
        } else if (line.startsWith(QLatin1String("line ")) && !view.sections.isEmpty()) {
            view.sections.last().lines << unescape(QStringView(line).sliced(5));
        } else if (line.startsWith(QLatin1String("get ")) && !view.sections.isEmpty()) {
            const qsizetype tab = line.indexOf(u'\t');
            const QString key = unescape(QStringView(line).sliced(4, tab - 4));
            const QStringView value = QStringView(line).sliced(tab + 1);
            view.sections.last().values.append({key, value == QLatin1String("<none>") ? QString() : unescape(value)});
        }
    }
    return view;
}

// A JavaScript string literal as the tool's scripts write it, back to its text.
QString fromJsLiteral(QStringView literal)
{
    QString out;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        if (literal.at(i) != u'\\' || i + 1 >= literal.size()) {
            out += literal.at(i);
            continue;
        }
        const QChar c = literal.at(++i);
        if (c == u'u' && i + 4 < literal.size()) {
            out += QChar(char16_t(literal.sliced(i + 1, 4).toUShort(nullptr, 16)));
            i += 4;
        } else {
            out += c == u'n' ? QChar(u'\n') : c == u'r' ? QChar(u'\r') : c == u't' ? QChar(u'\t') : c;
        }
    }
    return out;
}

// The values the trace shows typed into the page's fields, by field id.
QHash<QString, QString> typedValues(const QByteArray &trace)
{
    static const QRegularExpression typed(
        QStringLiteral(R"(getElementById\('([^']+)'\)\.value='((?:[^'\\]|\\.)*)')"));
    QHash<QString, QString> values;
    for (auto it = typed.globalMatch(QString::fromUtf8(trace)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        values.insert(m.captured(1), fromJsLiteral(m.captured(2)));
    }
    return values;
}

QString windowsPath(const QString &path)
{
    return QStringLiteral("Z:") + QDir::cleanPath(QFileInfo(path).absoluteFilePath()).replace(u'/', u'\\');
}

} // namespace

class PrivateProfileInterop : public QObject {
    Q_OBJECT

    ReplicaProcess *m_replica = nullptr;
    QString m_problem; // why Wine cannot be used here; every test fails with it

    QProcessEnvironment wineEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WINEPREFIX"), QStringLiteral(WINE_PREFIX_DIR));
        env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        // No Mono or Gecko installer dialogs, no menu entries, and no window at all; Wine's links to
        // the user's folders point into the build tree.
        env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml=;winemenubuilder.exe=d"));
        env.insert(QStringLiteral("HOME"), QStringLiteral(WINE_PREFIX_DIR) + QStringLiteral("-home"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // A Traditional Chinese locale: the ANSI code page is 950.
        env.insert(QStringLiteral("LANG"), QStringLiteral("zh_TW.UTF-8"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("zh_TW.UTF-8"));
        return env;
    }

    // Runs a Wine tool (wine, wineserver) to its end; its exit code, or -1 when it did not end in time.
    int runWine(const QString &program, const QStringList &args, int limitMs, QByteArray *out = nullptr,
                QByteArray *err = nullptr) const
    {
        QProcess p;
        p.setProcessEnvironment(wineEnvironment());
        if (!out)
            p.setStandardOutputFile(QProcess::nullDevice());
        if (!err)
            p.setStandardErrorFile(QProcess::nullDevice());
        p.start(program, args);
        if (!p.waitForFinished(limitMs)) {
            p.kill();
            p.waitForFinished(5000);
            return -1;
        }
        if (out)
            *out = p.readAllStandardOutput();
        if (err)
            *err = p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }

    // The Windows program with those arguments; empty text when it did what it was asked.
    QString caller(const QStringList &args, QByteArray *out = nullptr, int limitMs = 120000) const
    {
        QByteArray err;
        const int rc = runWine(QStringLiteral(WINE_COMMAND), QStringList{QStringLiteral(PROFILE_CALLER_EXE)} + args,
                               limitMs, out, &err);
        return rc == 0 ? QString()
                       : QStringLiteral("profile_caller %1: exit %2: %3").arg(args.join(u' ')).arg(rc).arg(QString::fromLocal8Bit(err));
    }

    ApiView dump(const ToolRun &tool, const QString &ini)
    {
        const QString out = tool.path(QStringLiteral("dump.txt"));
        QFile::remove(out);
        const QString problem = caller({QStringLiteral("dump"), windowsPath(ini), windowsPath(out)});
        if (!problem.isEmpty())
            qWarning("%s", qPrintable(problem));
        return parseDump(tool.readFile(QStringLiteral("dump.txt")));
    }

    // Our reader, asked for every key the functions list, reads what they read.
    static QStringList readerDisagreements(ApiView &view, const QString &ini)
    {
        QStringList problems;
        for (const ApiView::Section &s : std::as_const(view.sections)) {
            for (const auto &[key, value] : s.values) {
                if (value.isNull() || key.isEmpty())
                    continue; // an item without '=': no key to either reader
                const QString ours = exchange::valueOf(exchange::readValues(ini, s.name, key, "CP950"), key);
                if (ours != value)
                    problems << QStringLiteral("[%1] %2: the API reads \"%3\", we read \"%4\"").arg(s.name, key, value, ours);
            }
        }
        return problems;
    }

private slots:
    void initTestCase()
    {
        if (!QFileInfo(QStringLiteral(WINE_COMMAND)).isExecutable())
            m_problem = QStringLiteral("wine is not installed (tools/setup.sh installs it)");
        else if (!QFileInfo::exists(QStringLiteral(PROFILE_CALLER_EXE)))
            m_problem = QStringLiteral("the Windows caller was not built: gcc-mingw-w64-x86-64 is missing (tools/setup.sh installs it)");
        if (!m_problem.isEmpty())
            return;
        // One Wine server for the whole run, kept for a while after its last program: a new prefix
        // takes a minute to set up, each program after that a second or two.
        QDir().mkpath(QStringLiteral(WINE_PREFIX_DIR));
        QDir().mkpath(QStringLiteral(WINE_PREFIX_DIR) + QStringLiteral("-home"));
        runWine(QStringLiteral(WINESERVER_COMMAND), {QStringLiteral("-p30")}, 30000);
        QByteArray acp;
        if (const QString problem = caller({QStringLiteral("acp")}, &acp, 300000); !problem.isEmpty())
            m_problem = problem;
        else if (acp.trimmed() != "950")
            m_problem = QStringLiteral("Wine's ANSI code page is %1, not 950: is the zh_TW.UTF-8 locale there (tools/setup.sh generates it)?")
                            .arg(QString::fromLatin1(acp.trimmed()));
        m_replica = new ReplicaProcess;
        QVERIFY2(m_replica->isRunning(), qPrintable(m_replica->errorString()));
    }
    void cleanupTestCase()
    {
        delete m_replica;
        if (QFileInfo(QStringLiteral(WINESERVER_COMMAND)).isExecutable())
            runWine(QStringLiteral(WINESERVER_COMMAND), {QStringLiteral("-k")}, 30000);
    }
    void init() { QVERIFY2(m_problem.isEmpty(), qPrintable(m_problem)); }

    void lookupThroughTheApi_data()
    {
        QTest::addColumn<bool>("utf16");
        QTest::addColumn<QString>("script");   // the caller's writes and hand edits
        QTest::addColumn<QStringList>("query"); // page field=exchange key, as typed
        QTest::addColumn<QStringList>("expect"); // section|key|value as the API reads it before the run

        // Written by the functions; the hand edits come last, since each write by the functions
        // rewrites the whole file in their own layout.
        const QString common = QString::fromUtf8(
            "set\tSystem\tSection\tTovrinStatus\n"
            "set\tSystem\tDelayTime\t1\n"
            "set\tTovrinStatus\tSeaOrAir\t1\n"
            "set\tTovrinStatus\tVCode\tAuto\n"
            "set\tTovrinStatus\tOPMode\t0\n"
            "set\tTovrinStatus\tShowOKBtn\tN\n"
            "set\tTovrinStatus\tFromWhat\t0\n"
            "set\tTovrinStatus\tIEType\tY\n"
            "set\tTovrinStatus\tSeaAir\tA\n"
            "set\tTovrinStatus\tAppWay\t\n"
            "set\tTovrinStatus\tModalResult\t9\n"
            "set\tTovrinStatus\tConsignee\t碁銹裏墻恒粧嫺股份有限公司\n"
            "set\tTovrinStatus\tAddress\t台北市信義路1～3號\n"
            "set\tBroker\tName\t報關行\n"
            "set\tBroker\tFee\t€ 12 – 15 — 約\n"
            "set\tBroker\tBox\t╔═╗▓\n"
            "set\tBroker\tMixed\ta=b|c\n"
            "set\tBroker\tPadded\t\"  padded  \"\n"
            "set\tBroker\tSingle\t'single'\n"
            "set\tOther\tModalResult\t5\n");
        const QString edits = QString::fromUtf8(
            "edit\tTovrinStatus\t; 呼叫端的註記 Note=not a key\n"
            "edit\tBroker\t  Mixed Case Key  =  value with blanks  \n"
            "edit\tBroker\tline without an equals sign\n"
            "edit\tBroker\t[half a header\n"
            "edit\tBroker\t\x1AZKey\x1A=\x1A z value \x1A\x1A\n"
            "edit\tOther\t;comment=1\n");

        QTest::newRow("new file: ANSI, code page 950")
            << false
            << common + QString::fromUtf8("set\tTovrinStatus\tHAWBNo\t1～3號碁€\x1A\n") + edits
                   + QString::fromUtf8("edit\tTovrinStatus\t  mawbno  =  \"160-00000051\"\x1A\n")
            << QStringList{"transType=SeaAir", "MAWB=MAWBNo", "HAWB=HAWBNo"}
            << QStringList{"TovrinStatus|MAWBNo|160-00000051", QString::fromUtf8("TovrinStatus|HAWBNo|1～3號碁€"),
                           QString::fromUtf8("TovrinStatus|Consignee|碁銹裏墻恒粧嫺股份有限公司"),
                           QString::fromUtf8("Broker|Fee|€ 12 – 15 — 約"), "Broker|Padded|  padded  ",
                           "Broker|Single|single", "Broker|mixed case key|value with blanks", "Broker|ZKey|z value",
                           "Broker|Mixed|a=b|c"};
        QTest::newRow("UTF-16LE file")
            << true
            << common + QString::fromUtf8("set\tTovrinStatus\tMAWBNo\t160-00000051\x1A\n"
                                          "set\tBroker\tCircled\t①②\n"
                                          "set\tBroker\tEmoji\t船😀\n")
                   + edits + QString::fromUtf8("edit\tTovrinStatus\t\tHAWBNO\t=\t'1～3號 碁€①'\x1A\n")
            << QStringList{"transType=SeaAir", "MAWB=MAWBNo", "HAWB=HAWBNo"}
            << QStringList{"TovrinStatus|MAWBNo|160-00000051", QString::fromUtf8("TovrinStatus|HAWBNo|1～3號 碁€①"),
                           QString::fromUtf8("Broker|Circled|①②"), QString::fromUtf8("Broker|Emoji|船😀"),
                           "Broker|ZKey|z value"};
    }
    void lookupThroughTheApi()
    {
        QFETCH(bool, utf16);
        QFETCH(QString, script);
        QFETCH(QStringList, query);
        QFETCH(QStringList, expect);

        ToolRun tool;
        tool.writeFile(QStringLiteral("settings.ini"),
                       "[Pages]\nGB321=" + m_replica->url(QStringLiteral("/APGQ/GB321")).toString().toUtf8()
                           + "\n[Exchange]\nEncoding=CP950\n[Trace]\nFile=trace.log\n");
        const QString ini = tool.exchangePath();
        const auto apply = [&](const QString &lines) {
            tool.writeFile(QStringLiteral("script.txt"), lines.toUtf8());
            return caller({QStringLiteral("apply"), windowsPath(ini), windowsPath(tool.path(QStringLiteral("script.txt")))});
        };

        // 1. The caller writes the query and its own sections.
        if (utf16)
            QCOMPARE(caller({QStringLiteral("new-utf16"), windowsPath(ini)}), QString());
        QCOMPARE(apply(script), QString());
        const QByteArray written = tool.readFile(QStringLiteral("Tovrin.ini"));
        QCOMPARE(written.startsWith("\xFF\xFE"), utf16);
        ApiView before = dump(tool, ini);
        for (const QString &item : std::as_const(expect)) {
            const QStringList parts = item.split(u'|');
            QCOMPARE(before.value(parts.at(0), parts.at(1)), parts.mid(2).join(u'|'));
        }
        QCOMPARE(readerDisagreements(before, ini), QStringList());

        // 2. The tool runs the lookup (here, not from the Windows program: see the top of this file).
        const int rc = tool.run(120000);
        if (rc != 0)
            qWarning("the tool's trace:\n%s", tool.readFile(QStringLiteral("trace.log")).right(3000).constData());
        QCOMPARE(rc, 0);

        // 3. The results, the query as typed, everything else as it was.
        ApiView after = dump(tool, ini);
        QCOMPARE(after.value(QStringLiteral("TovrinStatus"), QStringLiteral("AppWay")), QStringLiteral("C3"));
        QCOMPARE(after.value(QStringLiteral("TovrinStatus"), QStringLiteral("RLDate")), QStringLiteral("2024/05/08"));
        QCOMPARE(after.value(QStringLiteral("TovrinStatus"), QStringLiteral("ModalResult")), QStringLiteral("1"));
        const QStringList results{QStringLiteral("AppWay"), QStringLiteral("RLDate"), QStringLiteral("ModalResult")};
        QCOMPARE(after.flat(true, QStringLiteral("TovrinStatus"), results),
                 before.flat(true, QStringLiteral("TovrinStatus"), results));
        const QHash<QString, QString> typed = typedValues(tool.readFile(QStringLiteral("trace.log")));
        for (const QString &field : std::as_const(query)) {
            const QString id = field.section(u'=', 0, 0);
            QVERIFY2(typed.contains(id), qPrintable(QStringLiteral("nothing typed into %1").arg(id)));
            QCOMPARE(typed.value(id), before.value(QStringLiteral("TovrinStatus"), field.section(u'=', 1)));
        }
        QCOMPARE(readerDisagreements(after, ini), QStringList());

        // 4. Our writer: what it writes, the functions read; what the file cannot hold, it refuses.
        const exchange::PairList ours{
            {QStringLiteral("Written"), QString::fromUtf8("碁銹裏墻恒粧嫺 1～3號 € –—")},
            {QStringLiteral("zkey"), QStringLiteral("replaced")},
            {QStringLiteral("MIXED CASE KEY"), QString::fromUtf8("新值")},
        };
        exchange::writeValues(ini, QStringLiteral("Broker"), ours, "CP950");
        for (const auto &[key, value] : ours)
            after.set(QStringLiteral("Broker"), key, value);
        const QByteArray beforeCircled = tool.readFile(QStringLiteral("Tovrin.ini"));
        bool refused = false;
        try {
            exchange::writeValue(ini, QStringLiteral("Broker"), QStringLiteral("Circled"), QString::fromUtf8("③"), "CP950");
        } catch (const exchange::WriteError &) {
            refused = true;
        }
        QCOMPARE(refused, !utf16); // code page 950 has no ①-③; UTF-16 has
        if (refused)
            QCOMPARE(tool.readFile(QStringLiteral("Tovrin.ini")), beforeCircled);
        else
            after.set(QStringLiteral("Broker"), QStringLiteral("Circled"), QString::fromUtf8("③"));
        ApiView ourWrites = dump(tool, ini);
        QCOMPARE(ourWrites.flat(false), after.flat(false));

        // 5. The functions go on updating the file we wrote, and we read what they wrote.
        QCOMPARE(apply(QString::fromUtf8("set\tTovrinStatus\tModalResult\t7\nset\tLater\tNote\t後來€\n")), QString());
        ourWrites.set(QStringLiteral("TovrinStatus"), QStringLiteral("ModalResult"), QStringLiteral("7"));
        ourWrites.set(QStringLiteral("Later"), QStringLiteral("Note"), QString::fromUtf8("後來€"));
        ApiView updated = dump(tool, ini);
        QCOMPARE(updated.flat(false), ourWrites.flat(false));
        QCOMPARE(readerDisagreements(updated, ini), QStringList());
        QCOMPARE(tool.readFile(QStringLiteral("Tovrin.ini")).startsWith("\xFF\xFE"), utf16);
    }

    // The tables behind the Windows code page names, byte for byte against Windows' conversion
    // functions: every byte and two-byte sequence read, every character of the BMP written.
    void codePageTablesMatchTheApi()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QList<int> codePages{874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};
        QStringList args{QStringLiteral("tables"), windowsPath(dir.path())};
        for (int cp : codePages)
            args << QString::number(cp);
        QCOMPARE(caller(args, nullptr, 300000), QString());

        for (int cp : codePages) {
            const auto table = exchange::detail::WindowsCodePage::get(cp);
            QVERIFY2(table, qPrintable(QStringLiteral("no table for code page %1").arg(cp)));
            QFile file(dir.filePath(QStringLiteral("%1.txt").arg(cp)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QHash<char16_t, QByteArray> windowsBytes; // what WideCharToMultiByte writes; absent: nothing
            QList<QPair<QByteArray, QList<char16_t>>> reads;
            while (!file.atEnd()) {
                const QByteArray line = file.readLine().trimmed();
                const qsizetype colon = line.indexOf(':');
                const QByteArray head = line.left(colon);
                const QList<QByteArray> tail = line.mid(colon + 1).simplified().split(' ');
                if (line.startsWith("b ")) {
                    QList<char16_t> units;
                    for (const QByteArray &u : tail) {
                        if (!u.isEmpty())
                            units << char16_t(u.toUShort(nullptr, 16));
                    }
                    reads.append({QByteArray::fromHex(head.mid(2)), units});
                } else if (line.startsWith("c ") && tail.value(0) != "-") {
                    windowsBytes.insert(char16_t(head.mid(2).toUShort(nullptr, 16)), QByteArray::fromHex(tail.join()));
                }
            }
            QStringList differences;
            int windowsPairs = 0;
            int ourPairs = 0;
            for (const auto &[bytes, units] : std::as_const(reads)) {
                const QString ours = table->decode(bytes);
                if (bytes.size() == 2 && ours.size() == 1 && ours.at(0) != QChar(0xFFFD))
                    ++ourPairs;
                if (units.size() != 1)
                    continue; // not one character to Windows
                // Windows' default character stands for what the table lacks, unless it is the character.
                const char16_t c = units.first();
                const bool defined = (c != u'?' && c != 0x30FB) || windowsBytes.value(c) == bytes;
                if (!defined) {
                    if (!ours.contains(QChar(0xFFFD)))
                        differences << QStringLiteral("%1: undefined for Windows, we read U+%2")
                                           .arg(QString::fromLatin1(bytes.toHex(' ')), QString::number(ours.at(0).unicode(), 16));
                    continue;
                }
                if (bytes.size() == 2)
                    ++windowsPairs;
                if (ours != QString(QChar(c)))
                    differences << QStringLiteral("%1: Windows reads U+%2, we read %3")
                                       .arg(QString::fromLatin1(bytes.toHex(' ')), QString::number(c, 16),
                                            QString::fromLatin1(ours.toUtf8().toHex(' ')));
            }
            for (int c = 0; c < 0x10000; ++c) {
                if (c >= 0xD800 && c < 0xE000)
                    continue;
                const char16_t ch = char16_t(c);
                const std::optional<QByteArray> ours = table->encode(QStringView(&ch, 1));
                const QByteArray windows = windowsBytes.value(ch);
                if (ours.value_or(QByteArray()) != windows)
                    differences << QStringLiteral("U+%1: Windows writes \"%2\", we write \"%3\"")
                                       .arg(QString::number(c, 16), QString::fromLatin1(windows.toHex(' ')),
                                            ours ? QString::fromLatin1(ours->toHex(' ')) : QStringLiteral("nothing"));
            }
            if (windowsPairs != ourPairs)
                differences << QStringLiteral("Windows defines %1 two-byte sequences, we %2").arg(windowsPairs).arg(ourPairs);
            QVERIFY2(differences.isEmpty(), qPrintable(QStringLiteral("code page %1, %2 differences: %3")
                                                          .arg(cp).arg(differences.size())
                                                          .arg(differences.mid(0, 20).join(QStringLiteral("; ")))));
        }
    }
};

QTEST_GUILESS_MAIN(PrivateProfileInterop)
#include "test_interop_private_profile.moc"
