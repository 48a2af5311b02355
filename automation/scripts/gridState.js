// What a grid shows: [the pager's text, the first row's text], null for either that is not there.
// pager, firstRow: functions that find the elements.
(function (pager, firstRow) {
    function text(find) {
        try {
            var e = find();
            return e ? e.innerText : null;
        } catch (x) {
            return null;
        }
    }
    return [text(pager), text(firstRow)];
})
