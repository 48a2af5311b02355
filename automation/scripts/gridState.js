// What a grid shows: {pager: the pager's text, firstRow: the first row's text} (null for either
// that is not there) and, where busy is given, busy: whether the page is busy with a request, and
// covers: how often the page has covered itself since the first look at this document (an observer
// that look sets, so that a cover that came and went between two looks is known; null where the
// page cannot be watched). pager, firstRow: functions that find the elements; busy: a function
// that tells.
(function (pager, firstRow, busy) {
    function text(find) {
        try {
            var e = find();
            return e ? e.innerText : null;
        } catch (x) {
            return null;
        }
    }
    function covered() {
        try {
            return !!busy();
        } catch (x) {
            return false;
        }
    }
    if (!busy)
        return {pager: text(pager), firstRow: text(firstRow), busy: false, covers: null};
    var w = window;
    if (typeof w.__tovrinCovers !== 'number' && typeof MutationObserver === 'function') {
        w.__tovrinCovers = 0;
        var was = covered();
        new MutationObserver(function () {
            var now = covered();
            if (now && !was)
                w.__tovrinCovers++;
            was = now;
        }).observe(document.documentElement,
                   {childList: true, subtree: true, attributes: true, attributeFilter: ['class', 'style']});
    }
    return {
        pager: text(pager),
        firstRow: text(firstRow),
        busy: covered(),
        covers: typeof w.__tovrinCovers === 'number' ? w.__tovrinCovers : null
    };
})
