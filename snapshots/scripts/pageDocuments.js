// The page's documents as they stand now, after their scripts: the top document and every
// same-origin frame (depth first, in document order) as HTML text with the doctype line in front.
// What the fields hold now (typed, or filled by the tool; never a password) is written into their
// attributes, on a copy: the page itself is not touched. A frame of another origin cannot be read
// and is left out.
(function () {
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
    function htmlOf(doc) {
        var copy = doc.documentElement.cloneNode(true);
        // The copy has the same elements in the same order: each field's state is read from the
        // page's own element.
        var selector = 'input, textarea, option';
        var fields = doc.documentElement.querySelectorAll(selector);
        var copies = copy.querySelectorAll(selector);
        for (var i = 0; i < fields.length && i < copies.length; i++) {
            var f = fields[i], c = copies[i];
            var tag = f.tagName.toLowerCase();
            if (tag === 'option') {
                if (f.selected) c.setAttribute('selected', ''); else c.removeAttribute('selected');
            } else if (tag === 'textarea') {
                c.textContent = f.value;
            } else if (f.type === 'checkbox' || f.type === 'radio') {
                if (f.checked) c.setAttribute('checked', ''); else c.removeAttribute('checked');
            } else if (f.type !== 'file' && f.type !== 'password') {
                c.setAttribute('value', f.value);
            }
        }
        return doctypeOf(doc) + '\n' + copy.outerHTML + '\n';
    }
    var frames = [];
    function walk(doc) {
        var list = doc.querySelectorAll('iframe, frame');
        for (var i = 0; i < list.length; i++) {
            var inner = null;
            try { inner = list[i].contentDocument; } catch (e) { inner = null; }
            if (inner && inner.documentElement) {
                frames.push(htmlOf(inner));
                walk(inner);
            }
        }
    }
    walk(document);
    return {page: htmlOf(document), frames: frames};
})
