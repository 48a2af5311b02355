// Gives the keyboard focus to the first of the fields that the page shows and lets the user type
// into; true when one took it. Each argument: a function that finds a field.
(function () {
    for (var i = 0; i < arguments.length; ++i) {
        var e = arguments[i]();
        if (e && !e.disabled && !e.readOnly && e.getClientRects().length > 0
            && getComputedStyle(e).visibility !== 'hidden') {
            e.focus();
            return document.activeElement === e;
        }
    }
    return false;
})
