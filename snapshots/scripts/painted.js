// Whether the page has painted what it shows now. Asked first, it waits for that many animation
// frames (the second starts only once the first has been painted) and answers false; from then on
// it answers whether they have come. A page that has been replaced meanwhile starts again.
(function (token, frames) {
    var state = window[token];
    if (state === undefined) {
        var done = false;
        Object.defineProperty(window, token, {configurable: true, enumerable: false, get: function () { return done; }});
        var next = function (left) {
            requestAnimationFrame(function () {
                if (left > 1)
                    next(left - 1);
                else
                    done = true;
            });
        };
        next(frames);
        return false;
    }
    if (state)
        delete window[token];
    return state;
})
