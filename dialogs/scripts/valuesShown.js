// The values have arrived once the table's first value cell (the second cell of its first row)
// shows one. table: a function that finds it.
(function (table) {
    var t = table();
    var b = t && t.querySelector('tbody');
    var r = b && b.rows[0];
    return !!r && r.cells.length > 1 && r.cells[1].innerText.trim() !== '';
})
