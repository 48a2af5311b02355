// The grid's header cells, in column order, as [{field, title, text}] (Kendo's data-field and
// data-title, null where a cell has none, and the cell's text): those of the grid's own header
// table (Kendo draws it apart from the body), else the header row of the body's table; null when
// the grid shows none. headerCells: a function that finds the header table's cells (a list);
// rows: a function that finds the body.
(function (headerCells, rows) {
    function read(list) {
        var out = [];
        for (var i = 0; i < list.length; ++i) {
            var c = list[i];
            out.push({ field: c.getAttribute('data-field'), title: c.getAttribute('data-title'), text: c.innerText });
        }
        return out;
    }
    var own = null;
    try {
        own = headerCells();
    } catch (e) {
        own = null;
    }
    if (own && own.length)
        return read(own);
    var body = null;
    try {
        body = rows();
    } catch (e) {
        body = null;
    }
    var table = body && body.closest ? body.closest('table') : null;
    var head = table && table.tHead;
    if (!head || !head.rows.length)
        return null;
    return read(head.rows[head.rows.length - 1].cells);
})
