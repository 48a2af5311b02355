// The text of the first of the elements that is shown and says something (trimmed), else null: a
// page's error box that is hidden or empty says nothing. all: a function that finds them.
(function (all) {
    var list = all();
    for (var i = 0; list && i < list.length; ++i) {
        var e = list[i];
        var text = (e.innerText || '').trim();
        if (text && e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden')
            return text;
    }
    return null;
})
