// What several elements show in one look, so that none is read from one answer of the page and
// another from the next: {name: what the element shows, or null where it is not there}. With
// fields false, what it shows is its innerText (a result cell); with fields true, its value (a
// form field; a check box or radio button: whether it is checked).
// elements: {name: a function that finds the element}.
(function (elements, fields) {
    var out = {};
    Object.keys(elements).forEach(function (name) {
        var e = null;
        try {
            e = elements[name]();
        } catch (x) {
            e = null;
        }
        if (!e)
            out[name] = null;
        else if (!fields)
            out[name] = e.innerText;
        else if (e.type === 'checkbox' || e.type === 'radio')
            out[name] = !!e.checked;
        else
            out[name] = typeof e.value === 'string' ? e.value : null;
    });
    return out;
})
