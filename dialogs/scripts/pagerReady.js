// The query's answer is there: a pager that was not there before it (not marked), showing a count,
// on a grid that is not loading. pager, loading: functions that find them.
(function (pager, loading) {
    var p = pager();
    return !!p && !p.hasAttribute('data-tovrin-before') && /共\s*\d/.test(p.innerText) && !loading();
})
