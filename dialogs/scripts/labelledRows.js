// Each row of the table's first body as {label, value}: the text of its first and of its second
// cell (null for a cell the row lacks), read in one go so that a label and its value come from the
// same moment of the page. Null when there is no table or no body. table: a function that finds it.
(function (table) {
    var t = table();
    var b = t && t.querySelector('tbody');
    if (!b)
        return null;
    var out = [];
    for (var i = 0; i < b.rows.length; ++i) {
        var c = b.rows[i].cells;
        out.push({label: c.length > 0 ? c[0].innerText : null, value: c.length > 1 ? c[1].innerText : null});
    }
    return out;
})
