// Every row of every body of the table, in order, each as its cells {text, header: whether it is
// a th, columns: how many it spans}, read in one go so that a label and its value come from the
// same moment of the page. Null when there is no table. table: a function that finds it.
(function (table) {
    var t = table();
    if (!t)
        return null;
    var out = [];
    for (var b = 0; b < t.tBodies.length; ++b) {
        var rows = t.tBodies[b].rows;
        for (var i = 0; i < rows.length; ++i) {
            var cells = rows[i].cells;
            var row = [];
            for (var c = 0; c < cells.length; ++c)
                row.push({text: cells[c].innerText, header: cells[c].tagName === 'TH', columns: cells[c].colSpan});
            out.push(row);
        }
    }
    return out;
})
