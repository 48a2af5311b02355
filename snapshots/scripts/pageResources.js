// The documents pageDocuments made, once what they fetch has come in: {pending: n} while fetches
// are still out, the documents when they are all in or when now is true (what has not come is
// left as its address). Null when the page holds none (it has gone meanwhile).
(function (token, now) {
    var take = window[token];
    return typeof take === 'function' ? take(now) : null;
})
