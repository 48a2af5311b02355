// Whether the element is there and its text holds the words (a page's "nothing found").
// element: a function that finds it.
(function (element, words) {
    try {
        var e = element();
        return !!e && e.innerText.indexOf(words) >= 0;
    } catch (x) {
        return false;
    }
})
