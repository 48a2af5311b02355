// The lookups' page facts hold together (every page reachable, every link's page declared, pagers
// with their unit), and the dialogs spell no id, function or selector of a page outside their
// declarations: a plain scan of the sources' string literals, no parser.
#include "dialogs/Lookup.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#if !defined(TOVRIN_SOURCE_DIR) || !defined(TOVRIN_DIALOG_SOURCES)
#error "TOVRIN_SOURCE_DIR must name the source tree, TOVRIN_DIALOG_SOURCES the dialogs' sources"
#endif

using automation::PageFacts;
using automation::PageItem;

namespace {

// The sources that hold dialog scripts: those the dialogs' library is built from, as paths in the
// source tree.
QStringList dialogSources()
{
    QStringList out;
    const QString root = QStringLiteral(TOVRIN_SOURCE_DIR "/");
    for (const QString &path : QStringLiteral(TOVRIN_DIALOG_SOURCES).split(QLatin1Char('|'), Qt::SkipEmptyParts))
        out << (path.startsWith(root) ? path.mid(root.size()) : path);
    return out;
}

// The scripts kept as resources: they take every id, selector and function name as arguments.
QStringList scriptResources()
{
    QStringList out;
    for (const QString &dir : {QStringLiteral("automation/scripts"), QStringLiteral("dialogs/scripts"),
                               QStringLiteral("pagecheck/scripts")}) {
        for (const QString &name : QDir(QStringLiteral(TOVRIN_SOURCE_DIR "/") + dir).entryList({QStringLiteral("*.js")}))
            out << dir + QLatin1Char('/') + name;
    }
    return out;
}

// A script's code: comment lines dropped.
QString codeOf(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().startsWith(QLatin1String("//")))
            lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QString source(const QString &path)
{
    QFile file(QStringLiteral(TOVRIN_SOURCE_DIR "/") + path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The text outside the page-facts blocks ("namespace page {" to "} // namespace page"), comment
// lines dropped.
QString outsideDeclarations(const QString &text)
{
    QString out;
    bool inside = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed() == QLatin1String("namespace page {"))
            inside = true;
        else if (line.trimmed() == QLatin1String("} // namespace page"))
            inside = false;
        else if (!inside && !line.trimmed().startsWith(QLatin1String("//")))
            out += line + QLatin1Char('\n');
    }
    return out;
}

// The contents of the string literals, escapes of quotes and backslashes undone.
QStringList literals(const QString &code)
{
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
    QStringList out;
    for (auto it = literal.globalMatch(code); it.hasNext();) {
        QString text = it.next().captured(1);
        text.replace(QLatin1String("\\\""), QLatin1String("\"")).replace(QLatin1String("\\\\"), QLatin1String("\\"));
        out << text;
    }
    return out;
}

} // namespace

class PageFactsTest : public QObject {
    Q_OBJECT

private slots:
    void everyPageIsReachableAndEveryItemNamed()
    {
        const QStringList roles = dialogs::pageDefaults().keys();
        QStringList names;
        for (const dialogs::Lookup &lookup : dialogs::lookups()) {
            names << lookup.name;
            QCOMPARE(dialogs::lookupForSection(lookup.section), &lookup);
            const QList<PageFacts> pages = lookup.pages();
            QVERIFY(!pages.isEmpty());
            const auto samplePage = std::find_if(pages.begin(), pages.end(), [&](const PageFacts &page) {
                return lookup.sample.page.isEmpty() ? &page == &pages.first() : page.name == lookup.sample.page;
            });
            QVERIFY2(samplePage != pages.end(), qPrintable(lookup.name + QStringLiteral(": --sample names no page of its own")));
            QVERIFY(!lookup.sample.parameters != lookup.sample.refusal.isEmpty());
            for (const PageFacts &page : pages) {
                const QString where = lookup.name + QLatin1Char(' ') + page.name;
                QVERIFY2(!page.name.isEmpty() && !page.items.isEmpty(), qPrintable(where));
                if (page.role.isEmpty()) {
                    const bool linked = std::any_of(pages.begin(), pages.end(), [&](const PageFacts &other) {
                        return std::any_of(other.items.begin(), other.items.end(), [&](const PageItem &item) {
                            return item.kind == PageItem::Kind::Link && item.opens == page.name && !item.isAfterQuery();
                        });
                    });
                    QVERIFY2(linked, qPrintable(where + QStringLiteral(": neither a role nor a link to it")));
                } else {
                    QVERIFY2(roles.contains(page.role), qPrintable(where + QStringLiteral(": no such [Pages] key")));
                }
                const bool hasPager = std::any_of(page.items.begin(), page.items.end(), [](const PageItem &i) { return i.isPager(); });
                for (const PageItem &item : page.items) {
                    const QString what = where + QLatin1Char(' ') + item.locator();
                    QVERIFY2(!item.label.isEmpty(), qPrintable(what));
                    if (item.isPager())
                        QVERIFY2(item.isAfterQuery() && item.pagerFormat().startsWith(QStringLiteral("共 N ")), qPrintable(what));
                    if (item.withRows)
                        QVERIFY2(item.isAfterQuery() && hasPager, qPrintable(what + QStringLiteral(": rows without a pager")));
                    if (!item.opens.isEmpty()) {
                        QVERIFY2(std::any_of(pages.begin(), pages.end(), [&](const PageFacts &p) { return p.name == item.opens; }),
                                 qPrintable(what + QStringLiteral(": opens a page not declared")));
                    }
                }
            }
            if (lookup.sample.parameters) {
                const PageFacts &results = *samplePage;
                QVERIFY2(std::any_of(results.items.begin(), results.items.end(), [](const PageItem &i) { return i.isAfterQuery(); }),
                         qPrintable(lookup.name + QStringLiteral(": --sample has no result to look for")));
            }
        }
        QCOMPARE(names, (QStringList{"status", "gb319", "manifest", "vessel", "company"}));
    }

    // The [Pages] roles settings.ini knows, with the addresses used when it names none.
    void pageDefaults_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("address");
        const QString sw = QStringLiteral("https://portal.sw.nat.gov.tw/APGQ/");
        for (const char *page : {"GB301", "GB307", "GB309", "GB321", "GB319"})
            QTest::newRow(page) << QString::fromLatin1(page) << sw + QString::fromLatin1(page);
        QTest::newRow("CompanyBasic") << "CompanyBasic" << "https://fbfh.trade.gov.tw/fb/web/queryBasicf.do";
        QTest::newRow("ManifestEntry") << "ManifestEntry" << "";
        QTest::newRow("VesselRegister") << "VesselRegister" << "";
    }
    void pageDefaults()
    {
        QFETCH(QString, role);
        QFETCH(QString, address);
        const QMap<QString, QString> defaults = dialogs::pageDefaults();
        QVERIFY(defaults.contains(role));
        QCOMPARE(defaults.value(role), address);
        QCOMPARE(defaults.size(), 8);
    }

    // An id, a function name or a selector is written once, in the page facts: a script that
    // spells one of them elsewhere would go unchecked by --check-pages when the page changes.
    void dialogsSpellPageFactsOnlyInTheirDeclarations()
    {
        QSet<QString> names;     // ids, function names, scopes: as whole words
        QSet<QString> selectors; // selectors and link locators: as they stand
        for (const dialogs::Lookup &lookup : dialogs::lookups()) {
            for (const PageFacts &page : lookup.pages()) {
                for (const PageItem &item : page.items) {
                    if (!item.id.isEmpty())
                        names << item.id;
                    if (!item.scope.isEmpty())
                        names << item.scope;
                    if (item.kind == PageItem::Kind::Function)
                        names << item.name;
                    if (!item.selector.isEmpty() && item.elementName() != item.selector)
                        names << item.elementName();
                    if (!item.selector.isEmpty())
                        selectors << item.selector;
                    if (item.kind == PageItem::Kind::Link)
                        selectors << item.locator();
                }
            }
        }
        static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
        QStringList found;
        const QStringList scripts = scriptResources();
        QVERIFY(scripts.size() >= 5);
        const QStringList sources = dialogSources();
        // Every lookup's module is among them.
        for (const char *module : {"ClearanceStatusDialog.cpp", "ClearanceStatusRules.h", "AirWaybillFlowDialog.cpp",
                                   "ManifestDialog.cpp", "VesselRegistrationDialog.cpp", "CompanyDialog.cpp", "LookupDialog.cpp"})
            QVERIFY2(sources.contains(QStringLiteral("dialogs/") + QLatin1String(module)), module);
        for (const QString &path : sources + scripts) {
            const QString text = source(path);
            QVERIFY2(!text.isEmpty(), qPrintable(path));
            // A script resource is scanned whole, a C++ source for its string literals.
            const QStringList pieces = path.endsWith(QLatin1String(".js")) ? QStringList{codeOf(text)}
                                                                            : literals(outsideDeclarations(text));
            for (const QString &literal : pieces) {
                for (auto it = word.globalMatch(literal); it.hasNext();) {
                    const QString token = it.next().captured();
                    if (names.contains(token))
                        found << QStringLiteral("%1: \"%2\" spells %3").arg(path, literal, token);
                }
                for (const QString &selector : std::as_const(selectors)) {
                    if (literal.contains(selector))
                        found << QStringLiteral("%1: \"%2\" spells %3").arg(path, literal, selector);
                }
                // A lookup by id or selector of its own is a page fact not declared.
                static const QRegularExpression lookupOf(
                    QStringLiteral(R"re((getElementById|querySelector|querySelectorAll)\('(?!tbody'))re"));
                if (lookupOf.match(literal).hasMatch())
                    found << QStringLiteral("%1: \"%2\" looks an element up by itself").arg(path, literal);
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The scan sees what it is meant to see.
    void scanFindsASpelledId()
    {
        const QString code = QStringLiteral("namespace page {\nconst X a = byId(\"declNo\");\n} // namespace page\n"
                                            "QString s = \"document.getElementById('declNo').value\";\n"
                                            "// \"declNo\" in a comment\n");
        QCOMPARE(literals(outsideDeclarations(code)), QStringList{"document.getElementById('declNo').value"});
    }
};

QTEST_GUILESS_MAIN(PageFactsTest)
#include "test_page_facts.moc"
