// What a grid shows: {pager: the pager's text, firstRow: the first row's text} (null for either
// that is not there) and, where busy is given, busy: whether the page is busy with a request.
// pager, firstRow: functions that find the elements; busy: a function that tells.
(function (pager, firstRow, busy) {
    function text(find) {
        try {
            var e = find();
            return e ? e.innerText : null;
        } catch (x) {
            return null;
        }
    }
    var b = false;
    if (busy) {
        try {
            b = !!busy();
        } catch (x) {
            b = false;
        }
    }
    return {pager: text(pager), firstRow: text(firstRow), busy: b};
})
