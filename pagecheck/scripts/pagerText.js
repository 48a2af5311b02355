// A pager's text, or null when it is not there. pager: a function that finds it.
(function (pager) {
    try {
        var t = pager().innerText;
        return typeof t === 'string' ? t : null;
    } catch (e) {
        return null;
    }
})
