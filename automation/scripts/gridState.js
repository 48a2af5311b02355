// What a grid shows: [the pager's text, the first row's text], null for either that is not there,
// and, where busy is given, whether the page is busy with a request. pager, firstRow: functions
// that find the elements; busy: a function that tells.
(function (pager, firstRow, busy) {
    function text(find) {
        try {
            var e = find();
            return e ? e.innerText : null;
        } catch (x) {
            return null;
        }
    }
    if (!busy)
        return [text(pager), text(firstRow)];
    var b = false;
    try {
        b = !!busy();
    } catch (x) {
        b = false;
    }
    return [text(pager), text(firstRow), b];
})
