// What the result area shows and whether the page is covered, as {covered, covers, pager,
// firstRow}: the pager's and the first row's text (null for either that is not there), whether
// the overlay covers the page now, and how often the page has covered itself since the first look
// at this document (an observer that look sets, so that a cover that came and went between two
// looks is known; null where the page cannot be observed). pager, firstRow: functions that find
// them; busy: a function that tells whether the page is covered.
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
                   { childList: true, subtree: true, attributes: true, attributeFilter: ['class', 'style'] });
    }
    return {
        covered: covered(),
        covers: typeof w.__tovrinCovers === 'number' ? w.__tovrinCovers : null,
        pager: text(pager),
        firstRow: text(firstRow)
    };
})
