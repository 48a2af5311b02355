// window.chrome.webview.postMessage(text) for the page: the text goes to the console behind tag,
// other values as JSON.
(function (tag) {
    var send = console.log.bind(console);
    var c = window.chrome;
    if (!c || typeof c !== 'object') {
        c = {};
        window.chrome = c;
    }
    c.webview = {
        postMessage: function (m) {
            send(tag + (typeof m === 'string' ? m : String(JSON.stringify(m))));
        }
    };
})
