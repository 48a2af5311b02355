// The query's answer may be there: a pager showing a count (in half- or full-width digits), on a
// grid that is not loading, on a page no overlay covers. Whether it is this query's answer and not
// the one that stood before it, the dialog's looks decide. pager, loading: functions that find
// them; busy: a function that tells whether the page is covered while a request runs.
(function (pager, loading, busy) {
    var p = pager();
    return !!p && /共\s*[0-9\uff10-\uff19]/.test(p.innerText) && !loading() && !busy();
})
