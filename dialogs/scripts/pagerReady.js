// The query's answer is there: a pager that was not there before it (not marked), showing a count,
// on a grid that is not loading, on a page no overlay covers. pager, loading: functions that find
// them; busy: a function that tells whether the page is covered while a request runs.
(function (pager, loading, busy) {
    var p = pager();
    return !!p && !p.hasAttribute('data-tovrin-before') && /共\s*\d/.test(p.innerText) && !loading() && !busy();
})
