#pragma once
// Which cell of a grid's rows holds what, from the grid's header cells. A site may add a column or
// move one; a lookup that reads its cells by position then reads the wrong ones and writes them
// as if they were right. The header cells say where each column is: by Kendo's data-field or
// data-title, or by their text, compared as labels are compared (automation/Labels.h). Where the
// headers say nothing the lookup knows, the designed cells hold; where they say something that
// does not fit, nothing is guessed.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace automation::grid {

// A header cell as the page shows it: Kendo's data-field and data-title where it has them, and
// its text.
struct HeaderCell {
    QString field;
    QString title;
    QString text;
};

// The header cells in a headers read's answer: [{"field", "title", "text"}, …] (null or absent
// for what a cell lacks). An empty list for null (a grid without header cells); nothing for any
// other answer.
std::optional<QList<HeaderCell>> headerCells(const QString &json);

// Whether the cell carries one of the names: its field, its title or its text.
bool carries(const HeaderCell &cell, const QStringList &names);

// A column a lookup reads: the names its header cell may carry, and the cell (from 0) it is in by
// design.
struct Column {
    QString label; // in the page's words, for a message
    QStringList names;
    int designedCell = 0;
};

// Where one column is.
struct Placement {
    enum class How {
        Named,       // the one cell that carries its names
        Designed,    // no cell carries them, and no known name stands on its designed cell
        Ambiguous,   // its names stand on several cells, or on a cell another column's names stand on
        CellTaken,   // no cell carries them, and another column's name stands on its designed cell
    };
    How how = How::Designed;
    int cell = -1;     // Named, Designed: the cell; CellTaken: its designed cell
    QList<int> cells;  // Ambiguous: the cells
    QString shown;     // CellTaken: that cell's header as the page shows it

    bool ok() const { return how == How::Named || how == How::Designed; }
};

// Where each of the columns is, in their order. Headers that carry none of the columns' names
// (or none at all) leave every column in its designed cell.
QList<Placement> placeColumns(const QList<HeaderCell> &headers, const QList<Column> &columns);

// A header cell as a message shows it: its text, else its title, else its field.
QString shownName(const HeaderCell &cell);

} // namespace automation::grid
