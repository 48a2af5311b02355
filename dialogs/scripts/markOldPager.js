// Marks the pager that stands before the query, so that a ready wait never takes it for the
// query's answer. pager: a function that finds it.
(function (pager) {
    var p = pager();
    if (p)
        p.setAttribute('data-tovrin-before', '1');
    return null;
})
