// The values have begun to arrive once the table's first row of two cells or more (in any of its
// bodies) shows text in its last cell. table: a function that finds it.
(function (table) {
    var t = table();
    for (var b = 0; t && b < t.tBodies.length; ++b) {
        var rows = t.tBodies[b].rows;
        for (var i = 0; i < rows.length; ++i) {
            var c = rows[i].cells;
            if (c.length > 1)
                return c[c.length - 1].innerText.trim() !== '';
        }
    }
    return false;
})
