// The page's documents as they stand now, after their scripts, made to be opened from disk with no
// network: the top document and every same-origin frame (depth first, in document order) as HTML
// text with the doctype line in front; each frame of the copies points at its own file
// (frame-1.html, …). The copies are made in a document of their own that loads nothing and runs
// nothing, so the page itself is not touched and asks its site for nothing more. In them:
// - what the fields hold now (typed, or filled by the tool) is written into their attributes, but
//   nothing of a password: neither the value nor the value attribute of a password field, or of a
//   field whose autocomplete names a password;
// - the page's scripts are left out (a comment names each), its event handler attributes kept
//   inert (data-tovrin-onclick, …), its javascript: addresses taken away;
// - its same-origin style sheets are taken in as <style> elements, as its style sheet objects hold
//   them now (rules its scripts added included); the images it shows become data: addresses drawn
//   from what is on screen (a picture code is not asked for again); what the style sheets refer to
//   (background images, fonts) is fetched once more from the page's own site, preferring the cache;
// - a policy in front lets the copy fetch nothing when it is opened, and it says it is UTF-8.
// Those fetches go on after this has answered: pending counts them, and pageResources hands over
// the finished documents. What could not be taken in is said in notes.
(function (token) {
    var started = Date.now();
    var notes = [];
    var perItem = 2 * 1024 * 1024;
    var budget = 8 * 1024 * 1024;
    var resources = [];   // {url, data}: fetched later, found by their placeholder
    var byUrl = {};
    var pending = 0;
    var origin = location.origin;
    var inert = new DOMParser().parseFromString('<!DOCTYPE html><html></html>', 'text/html');

    function absolute(url, base) {
        try { return new URL(url, base).href; } catch (e) { return url; }
    }
    function sameOrigin(url) {
        try { return new URL(url).origin === origin; } catch (e) { return false; }
    }
    function note(text) {
        if (notes.indexOf(text) < 0 && notes.length < 50)
            notes.push(text);
    }
    // A placeholder for what the page's site is asked for again; its answer replaces it.
    function fetched(url) {
        if (/^data:/i.test(url))
            return url;
        if (!sameOrigin(url)) {
            note('left out (another site): ' + url);
            return url;
        }
        if (byUrl.hasOwnProperty(url))
            return byUrl[url];
        var n = resources.length;
        var placeholder = 'tovrin-resource:' + token + ':' + n;
        var item = {url: url, data: null};
        resources.push(item);
        byUrl[url] = placeholder;
        pending++;
        var abort = typeof AbortController === 'function' ? new AbortController() : null;
        var timer = setTimeout(function () { if (abort) abort.abort(); }, 1500);
        fetch(url, {credentials: 'same-origin', cache: 'force-cache', mode: 'same-origin',
                    signal: abort ? abort.signal : undefined})
            .then(function (response) { return response.ok ? response.blob() : null; })
            .then(function (blob) {
                if (!blob || blob.size > perItem || blob.size > budget)
                    return null;
                budget -= blob.size;
                var type = (blob.type || 'application/octet-stream').split(';')[0].trim();
                return new Promise(function (resolve) {
                    var reader = new FileReader();
                    reader.onload = function () { resolve(reader.result); };
                    reader.onerror = function () { resolve(null); };
                    reader.readAsDataURL(new Blob([blob], {type: type}));
                });
            })
            .catch(function () { return null; })
            .then(function (data) {
                clearTimeout(timer);
                item.data = data;
                pending--;
            });
        return placeholder;
    }
    function withUrlsTaken(css, base) {
        return css.replace(/url\(\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|([^)\s'"]*))\s*\)/g,
            function (all, dq, sq, bare) {
                var raw = (dq !== undefined ? dq : sq !== undefined ? sq : bare).replace(/\\(.)/g, '$1');
                if (!raw || raw.charAt(0) === '#')
                    return all;
                return 'url("' + fetched(absolute(raw, base)) + '")';
            });
    }
    // A style sheet's rules as text, what they refer to taken in; null when it cannot be read
    // (another site's).
    function cssOf(sheet, base) {
        var rules;
        try { rules = sheet.cssRules; } catch (e) { return null; }
        var out = [];
        for (var i = 0; i < rules.length; i++) {
            var rule = rules[i];
            if (rule.type === 3) { // @import
                var inner = rule.styleSheet ? cssOf(rule.styleSheet, rule.styleSheet.href || base) : null;
                if (inner === null) {
                    note('style sheet left out (cannot be read): ' + absolute(rule.href, base));
                    continue;
                }
                var media = rule.media ? rule.media.mediaText : '';
                out.push(media ? '@media ' + media + ' {\n' + inner + '\n}' : inner);
            } else {
                out.push(withUrlsTaken(rule.cssText, base));
            }
        }
        return out.join('\n');
    }
    function doctypeOf(doc) {
        var t = doc.doctype;
        if (!t)
            return '<!-- no doctype: the page ran in ' + (doc.compatMode === 'BackCompat' ? 'quirks' : 'standards')
                + ' mode -->';
        var line = '<!DOCTYPE ' + t.name;
        if (t.publicId)
            line += ' PUBLIC "' + t.publicId + '"';
        if (t.systemId)
            line += (t.publicId ? '' : ' SYSTEM') + ' "' + t.systemId + '"';
        return line + '>';
    }
    function isSecret(field) {
        if (field.type === 'password' || (field.getAttribute('type') || '').toLowerCase() === 'password')
            return true;
        var tokens = (field.getAttribute('autocomplete') || '').toLowerCase().split(/\s+/);
        for (var i = 0; i < tokens.length; i++) {
            if (tokens[i].indexOf('password') >= 0)
                return true;
        }
        return false;
    }
    function pairs(original, copy, selector, each) {
        var a = original.querySelectorAll(selector), b = copy.querySelectorAll(selector);
        for (var i = 0; i < a.length && i < b.length; i++)
            each(a[i], b[i]);
    }

    // Frames in the order of their files: depth first, in document order.
    var frameDocs = [];
    var frameNumber = new Map();
    function number(doc) {
        var list = doc.querySelectorAll('iframe, frame');
        for (var i = 0; i < list.length; i++) {
            var inner = null;
            try { inner = list[i].contentDocument; } catch (e) { inner = null; }
            if (inner && inner.documentElement) {
                frameDocs.push(inner);
                frameNumber.set(list[i], frameDocs.length);
                number(inner);
            }
        }
    }

    function htmlOf(doc) {
        var root = doc.documentElement;
        var copy = inert.importNode(root, true);
        var base = doc.baseURI;

        // What the fields hold now; never a password.
        pairs(root, copy, 'input, textarea, option', function (f, c) {
            var tag = f.tagName.toLowerCase();
            if (tag === 'option') {
                if (f.selected) c.setAttribute('selected', ''); else c.removeAttribute('selected');
            } else if (isSecret(f)) {
                c.removeAttribute('value');
                if (tag === 'textarea')
                    c.textContent = '';
            } else if (tag === 'textarea') {
                c.textContent = f.value;
            } else if (f.type === 'checkbox' || f.type === 'radio') {
                if (f.checked) c.setAttribute('checked', ''); else c.removeAttribute('checked');
            } else if (f.type !== 'file') {
                c.setAttribute('value', f.value);
            }
        });

        // Style sheets as the page holds them now.
        var sheetOf = new Map();
        for (var s = 0; s < doc.styleSheets.length; s++) {
            var sheet = doc.styleSheets[s];
            if (sheet.ownerNode)
                sheetOf.set(sheet.ownerNode, sheet);
        }
        pairs(root, copy, 'link, style', function (node, c) {
            var sheet = sheetOf.get(node);
            var isLink = node.tagName.toLowerCase() === 'link';
            if (!isLink) {
                if (sheet) {
                    var text = cssOf(sheet, base);
                    c.textContent = text === null ? '' : text;
                } else {
                    c.textContent = withUrlsTaken(c.textContent, base);
                }
                return;
            }
            var href = absolute(node.getAttribute('href') || '', base);
            if (!sheet || sheet.disabled) {
                // Icons, preloads, alternate style sheets: nothing the page showed.
                c.parentNode.replaceChild(inert.createComment(' link left out: ' + href.replace(/--/g, '- -') + ' '), c);
                return;
            }
            var css = cssOf(sheet, sheet.href || base);
            if (css === null) {
                note('style sheet left out (another site): ' + href);
                c.parentNode.replaceChild(inert.createComment(' style sheet of another site left out: '
                                                              + href.replace(/--/g, '- -') + ' '), c);
                return;
            }
            var style = inert.createElement('style');
            style.setAttribute('data-tovrin-href', href);
            if (node.getAttribute('media'))
                style.setAttribute('media', node.getAttribute('media'));
            style.textContent = css;
            c.parentNode.replaceChild(style, c);
        });

        // The images as they are on screen.
        pairs(root, copy, 'img', function (img, c) {
            var src = img.currentSrc || img.src;
            c.removeAttribute('srcset');
            c.removeAttribute('sizes');
            if (!src || /^data:/i.test(src))
                return;
            var data = null;
            if (img.complete && img.naturalWidth > 0 && budget > 0) {
                try {
                    var canvas = doc.createElement('canvas');
                    canvas.width = img.naturalWidth;
                    canvas.height = img.naturalHeight;
                    canvas.getContext('2d').drawImage(img, 0, 0);
                    data = canvas.toDataURL('image/png');
                    budget -= data.length;
                } catch (e) {
                    data = null; // another site's picture cannot be read
                }
            }
            if (data)
                c.setAttribute('src', data);
            else {
                c.setAttribute('src', src);
                note('image left out: ' + src);
            }
        });
        pairs(root, copy, 'picture source', function (source, c) { c.removeAttribute('srcset'); });

        // Each frame at its file; another site's frame has none.
        pairs(root, copy, 'iframe, frame', function (frame, c) {
            var n = frameNumber.get(frame);
            var src = frame.getAttribute('src');
            c.removeAttribute('srcdoc');
            if (src)
                c.setAttribute('data-tovrin-src', absolute(src, base));
            if (n)
                c.setAttribute('src', 'frame-' + n + '.html');
            else
                c.removeAttribute('src');
        });

        // The page's scripts left out; every address absolute, since the copy lies elsewhere.
        var all = copy.querySelectorAll('*');
        var addressed = {href: 1, src: 1, action: 1, formaction: 1, poster: 1, background: 1, data: 1, cite: 1};
        for (var i = 0; i < all.length; i++) {
            var e = all[i];
            var tag = e.tagName.toLowerCase();
            if (tag === 'script') {
                var from = e.getAttribute('src');
                e.parentNode.replaceChild(inert.createComment(' script left out' + (from ? ': ' + absolute(from, base).replace(/--/g, '- -') : '')
                                                              + ' '), e);
                continue;
            }
            if (tag === 'base' || (tag === 'meta' && (e.hasAttribute('charset')
                    || /^(content-type|refresh|content-security-policy)$/i.test(e.getAttribute('http-equiv') || '')))) {
                e.parentNode.removeChild(e);
                continue;
            }
            var names = [];
            for (var a = 0; a < e.attributes.length; a++)
                names.push(e.attributes[a].name);
            for (var k = 0; k < names.length; k++) {
                var name = names[k], value = e.getAttribute(name);
                var lower = name.toLowerCase();
                if (/^on[a-z]+$/.test(lower)) {
                    e.setAttribute('data-tovrin-' + lower, value);
                    e.removeAttribute(name);
                } else if (lower === 'style') {
                    if (value.indexOf('url(') >= 0)
                        e.setAttribute(name, withUrlsTaken(value, base));
                } else if (addressed[lower] && !(tag === 'img' && lower === 'src') && !((tag === 'iframe' || tag === 'frame') && lower === 'src')) {
                    if (/^\s*javascript:/i.test(value)) {
                        e.setAttribute('data-tovrin-' + lower, value);
                        if (lower === 'href')
                            e.setAttribute('href', '#');
                        else
                            e.removeAttribute(name);
                    } else if (lower === 'background') {
                        e.setAttribute(name, fetched(absolute(value, base)));
                    } else if (value && value.charAt(0) !== '#') {
                        e.setAttribute(name, absolute(value, base));
                    }
                }
            }
        }

        // Style sheets the page's scripts built without an element of their own.
        var head = copy.querySelector('head');
        if (!head) {
            head = inert.createElement('head');
            copy.insertBefore(head, copy.firstChild);
        }
        var adopted = doc.adoptedStyleSheets || [];
        for (var j = 0; j < adopted.length; j++) {
            var css = cssOf(adopted[j], base);
            if (css) {
                var built = inert.createElement('style');
                built.textContent = css;
                head.appendChild(built);
            }
        }
        // In front: what the copy is, and that it fetches nothing when it is opened.
        var policy = inert.createElement('meta');
        policy.setAttribute('http-equiv', 'Content-Security-Policy');
        policy.setAttribute('content', "default-src 'none'; style-src 'unsafe-inline'; img-src data:; font-src data:; "
                                       + "media-src data:; frame-src 'self' file:; form-action 'none'; base-uri 'none'");
        head.insertBefore(policy, head.firstChild);
        var charset = inert.createElement('meta');
        charset.setAttribute('charset', 'utf-8');
        head.insertBefore(charset, head.firstChild);
        return doctypeOf(doc) + '\n' + copy.outerHTML + '\n';
    }

    number(document);
    var page = htmlOf(document);
    var frames = [];
    for (var f = 0; f < frameDocs.length; f++)
        frames.push(htmlOf(frameDocs[f]));

    // What the fetches bring in, once they are done (or at the latest when asked to finish).
    function finish() {
        var pattern = new RegExp('tovrin-resource:' + token + ':(\\d+)', 'g');
        function fill(html) {
            return html.replace(pattern, function (all, n) {
                var item = resources[+n];
                if (!item.data)
                    note('left out (not fetched in time): ' + item.url);
                return item.data || item.url;
            });
        }
        var out = {page: fill(page), frames: frames.map(fill), notes: notes, ms: Date.now() - started};
        return out;
    }
    Object.defineProperty(window, token, {
        configurable: true,
        enumerable: false,
        value: function (now) {
            if (pending > 0 && !now)
                return {pending: pending};
            delete window[token];
            return finish();
        }
    });
    return pending > 0 ? {pending: pending} : window[token](true);
})
