// What the page after the user's query shows: {resultTable: whether the result table is there,
// bodies: its bodies, rows: its rows in every body (both null without it), form: whether the query
// form is there, list: whether the page lists a result, siteError: the page's own error (else null)}.
// resultTable: a function that finds it; form, list: functions that tell whether each is there;
// error: the error's text, or null.
(function (resultTable, form, list, error) {
    function there(check) {
        try {
            return !!check();
        } catch (e) {
            return false;
        }
    }
    var t = null;
    try {
        t = resultTable();
    } catch (e) {
    }
    var rows = 0;
    for (var b = 0; t && b < t.tBodies.length; ++b)
        rows += t.tBodies[b].rows.length;
    return {resultTable: !!t, bodies: t ? t.tBodies.length : null, rows: t ? rows : null, form: there(form),
            list: there(list), siteError: error};
})
