// The element is there, and holds rows where it is a table section. element: a function that finds it.
(function (element) {
    try {
        var e = element();
        return !!e && (e.rows === undefined || e.rows.length > 0);
    } catch (x) {
        return false;
    }
})
