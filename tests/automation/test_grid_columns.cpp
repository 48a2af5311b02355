// Where a grid's columns are, from its header cells: the names a column's header may carry, the
// designed cells where the headers say nothing known, and no guess where they say two things.
#include "automation/GridColumns.h"

#include <QTest>

using namespace automation::grid;

namespace {

// A header with no field and no title, only the text it shows, so a match through it can come from
// the shown text alone.
HeaderCell text(const QString &t) { return {QString(), QString(), t}; }
// The title doubles as the shown text; a row that must tell the two apart spells its cell out
// instead, as "by data-title" does.
HeaderCell kendo(const QString &field, const QString &title) { return {field, title, title}; }

// Two columns: A (names a, 甲) in cell 1 by design, B (names b, 乙) in cell 2.
const QList<Column> kColumns{{QStringLiteral("A"), {QStringLiteral("a"), QStringLiteral("甲")}, 1},
                             {QStringLiteral("B"), {QStringLiteral("b"), QStringLiteral("乙")}, 2}};

// "N3" named in cell 3, "D1" designed cell 1, "A2,4" ambiguous on cells 2 and 4, "T2" its designed
// cell 2 taken (cells from 1, as a message counts them).
QString described(const Placement &p)
{
    switch (p.how) {
    case Placement::How::Named:
        return QStringLiteral("N%1").arg(p.cell + 1);
    case Placement::How::Designed:
        return QStringLiteral("D%1").arg(p.cell + 1);
    case Placement::How::Ambiguous: {
        QStringList cells;
        for (int c : p.cells)
            cells << QString::number(c + 1);
        return QLatin1Char('A') + cells.join(QLatin1Char(','));
    }
    // The expected string also carries what the taken cell shows, after a blank: "T2 乙".
    case Placement::How::CellTaken:
        return QStringLiteral("T%1 %2").arg(p.cell + 1).arg(p.shown);
    }
    // Reached only by a value the switch doesn't list; the empty string then matches no expected
    // placement.
    return {};
}

} // namespace

// Lets the test table carry header lists as column data; it has to stand at global scope, ahead of
// the addColumn and QFETCH that use the type.
Q_DECLARE_METATYPE(QList<HeaderCell>)

class TestGridColumns : public QObject {
    Q_OBJECT
private slots:
    void headerCells_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("cells"); // -1: no answer to read
        // The second cell as field|title|text, compared only when there are at least two cells.
        QTest::addColumn<QString>("second");
        QTest::newRow("kendo")
            << R"([{"field":"seqNo","title":"序號","text":"序號"},{"field":"proDateTime","title":"處理日期時間","text":"處理日期時間"}])"
            << 2 << "proDateTime|處理日期時間|處理日期時間";
        // A null value and an absent key both read as empty, hence the two bare bars before the
        // text.
        QTest::newRow("text only") << R"([{"field":null,"title":null,"text":"序號"},{"text":"處理時間"}])" << 2 << "||處理時間";
        QTest::newRow("no header cells") << "[]" << 0 << "";
        // Null is a readable answer with an empty list, unlike the rows below, which give no list
        // at all.
        QTest::newRow("null: no grid header") << "null" << 0 << "";
        QTest::newRow("a string") << R"("序號")" << -1 << "";
        QTest::newRow("a cell as an array") << R"([["a","b","c"]])" << -1 << "";
        // A number is not turned into "3"; one wrong member makes the whole answer unreadable.
        QTest::newRow("a number for a text") << R"([{"field":"a","title":"b","text":3}])" << -1 << "";
        QTest::newRow("truncated") << R"([{"field":"a")" << -1 << "";
    }
    void headerCells()
    {
        QFETCH(QString, json);
        QFETCH(int, cells);
        QFETCH(QString, second);
        // Qualified because this slot has the same name and would hide the function inside the
        // class.
        const std::optional<QList<HeaderCell>> got = automation::grid::headerCells(json);
        QCOMPARE(got.has_value(), cells >= 0);
        // The comparison above has already settled that no value was expected, so stop before the
        // list is dereferenced.
        if (!got)
            return;
        QCOMPARE(got->size(), cells);
        if (cells > 1)
            QCOMPARE(QStringList({got->at(1).field, got->at(1).title, got->at(1).text}).join(QLatin1Char('|')), second);
    }

    void placement_data()
    {
        QTest::addColumn<QList<HeaderCell>>("headers");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        const HeaderCell x = text(QStringLiteral("x"));
        // Designed cells count from 0 and the expected strings from 1, so A's design of 1 reads
        // "D2".
        QTest::newRow("no headers: designed") << QList<HeaderCell>{} << "D2" << "D3";
        QTest::newRow("unknown headers: designed") << QList<HeaderCell>{x, x, x, x} << "D2" << "D3";
        QTest::newRow("as designed, by text") << QList<HeaderCell>{x, text("甲"), text("乙"), x} << "N2" << "N3";
        QTest::newRow("moved") << QList<HeaderCell>{text("乙"), x, x, text("甲")} << "N4" << "N1";
        QTest::newRow("a column added before") << QList<HeaderCell>{x, x, text("甲"), text("乙"), x} << "N3" << "N4";
        // The titles are names of neither column, so only the fields can match.
        QTest::newRow("by data-field") << QList<HeaderCell>{x, kendo("a", "名稱一"), kendo("b", "名稱二")} << "N2" << "N3";
        QTest::newRow("by data-title") << QList<HeaderCell>{x, {"f1", "甲", ""}, {"f2", "乙", ""}} << "N2" << "N3";
        // Compared as labels are: blanks of any width, format characters, a trailing colon.
        QTest::newRow("written loosely") << QList<HeaderCell>{x, text(" 甲\u200b："), text("乙\u3000")} << "N2" << "N3";
        QTest::newRow("one found, the other in its designed cell")
            << QList<HeaderCell>{text("甲"), x, x} << "N1" << "D3";
        // B's designed index 2 lies past the two headers given, and it is still placed there.
        QTest::newRow("one found, the other's cell beyond the headers") << QList<HeaderCell>{x, text("甲")} << "N2"
                                                                        << "D3";
        QTest::newRow("a name on two cells") << QList<HeaderCell>{x, text("甲"), text("乙"), text("a")} << "A2,4" << "N3";
        // The field names A and the title names B, so both columns are ambiguous over this single
        // cell.
        QTest::newRow("a cell named for both") << QList<HeaderCell>{x, {"a", "乙", "乙"}, x} << "A2" << "A2";
        // A is named nowhere and its designed index 1 shows B's name, so falling back would read
        // B's data as A's.
        QTest::newRow("the other's name on its designed cell") << QList<HeaderCell>{x, text("乙"), x} << "T2 乙"
                                                               << "N2";
    }
    void placement()
    {
        QFETCH(QList<HeaderCell>, headers);
        QFETCH(QString, a);
        QFETCH(QString, b);
        const QList<Placement> placed = placeColumns(headers, kColumns);
        QCOMPARE(placed.size(), 2);
        QCOMPARE(described(placed.at(0)), a);
        QCOMPARE(described(placed.at(1)), b);
        // Only the Named and Designed placements of A count as ok; ambiguous and taken ones must
        // not.
        QCOMPARE(placed.at(0).ok(), a.startsWith(QLatin1Char('N')) || a.startsWith(QLatin1Char('D')));
    }

    void shownName()
    {
        // The shown text comes first, trimmed and with its inner line break made one blank.
        QCOMPARE(automation::grid::shownName({"f", "t", " 處理\n時間 "}), QStringLiteral("處理 時間"));
        QCOMPARE(automation::grid::shownName({"f", "t", ""}), QStringLiteral("t"));
        // Text of blanks alone counts as empty, so with no title either the field is used.
        QCOMPARE(automation::grid::shownName({"f", "", " "}), QStringLiteral("f"));
        QCOMPARE(automation::grid::shownName({}), QString());
    }
};

QTEST_GUILESS_MAIN(TestGridColumns)
#include "test_grid_columns.moc"
