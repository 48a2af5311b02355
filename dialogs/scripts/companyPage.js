// What a page shows that has no result table to count: {resultTable: whether the result table is
// there, form: whether the query form is, listRows: the rows of the pop-up's values table where
// the page lists a result (else null), siteError: the page's own error (else null)}.
// resultTable, form, list: functions that tell whether each is there; valuesTable: a function that
// finds the pop-up's table; error: the error's text, or null.
(function (resultTable, form, list, valuesTable, error) {
    function there(check) {
        try {
            return !!check();
        } catch (e) {
            return false;
        }
    }
    var rows = null;
    if (there(list)) {
        var t = valuesTable();
        var b = t && t.getElementsByTagName('tbody')[0];
        rows = b ? b.getElementsByTagName('tr').length : null;
    }
    return {resultTable: there(resultTable), form: there(form), listRows: rows, siteError: error};
})
