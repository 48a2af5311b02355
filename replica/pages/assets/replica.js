/* Shared script of the replica pages (Tovrin offline demo).
 *
 * - Replica.params: the page's own query parameters (turnDelay, queryDelay, turnFail, queryFail, ...).
 * - Replica.carryParams(names): same-origin links and forms of the page pass those parameters on
 *   to the page they lead to; `csp` is always passed on, so that a page served under a policy
 *   leads to pages under the same policy.
 * - Replica.instrumentFields(ids): every script assignment to .value / .checked of those elements
 *   is recorded, raw and in order, in window.replicaFieldLog ({id, prop, value}) before the
 *   browser applies it (an <input> drops line breaks; the log keeps them).
 * - Replica.recordQuery(items): shows the queried values in #queryState (as text, never HTML),
 *   counts queries in its data-query-count attribute and appends them to window.replicaQueries.
 * - Replica.StatusGrid: the Kendo-like result grid of the status pages (pager text
 *   "1 - 50 共 51 筆" in span.k-pager-info.k-label, rows in tbody[role="rowgroup"], next-page
 *   control titled "下一頁"), fed page by page from /api/status. Options make the manifest's
 *   container grid of it (other endpoint, 10 rows a page, ids on the grid, pager and rows).
 *   The page parameter rowsPerPage=N gives the page's grid N rows a page instead; pagerRange=0
 *   leaves the range out of the pager text. On the status pages: grid=kendo draws the grid as
 *   Kendo does (header cells with data-field and data-title in a header table of their own,
 *   body and pager redrawn in place by a new query); columns=LIST reorders or adds columns (the
 *   server arranges the cells); headers=none|other|spaced changes the header cells; pagerCount=
 *   comma|fullwidth|dashes and pagerTotal=N change the numbers the pager shows.
 * - blockUI=1 (Replica.setBlockUI(true) on pages that always do it): while a grid's request runs,
 *   div.blockUI.blockOverlay covers the page and takes every click, as the portal's pages do;
 *   blockUI=flicker lets it come and go meanwhile, blockUI=stay never lifts it.
 * - noDataAlert=1 (status pages): a query without rows reports "查無資料" by alert() and shows no
 *   grid at all.
 * - Queries that load a new page (page parameter submitQuery=1): Replica.submitsQuery() says
 *   whether a query button submits; Replica.submitQuery(values) loads the page again with the
 *   queried field values; on that new document Replica.submittedQuery() hands them back, the page
 *   puts them into its fields (before instrumenting them) and runs its query in place through
 *   Replica.queryInPlace(fn).
 *
 * - Replica.fetchNow(url): an earlier query's answer fetched while the document loads (the pages
 *   that open showing one, prior=...); Replica.later(ms, fn): fn after ms (queryStart=MS);
 *   Replica.queryInto(result, endpoint, query, show): a query's answer fetched into a result area
 *   (queryDelay, queryFail, queryStart), the last query's shown.
 *
 * Nothing here may use eval, new Function or string timers: pages must work under csp=noeval.
 */
(function () {
  'use strict';

  var params = new URLSearchParams(window.location.search);
  window.replicaFieldLog = [];
  window.replicaQueries = [];

  function findDescriptor(obj, prop) {
    while (obj) {
      var d = Object.getOwnPropertyDescriptor(obj, prop);
      if (d) return d;
      obj = Object.getPrototypeOf(obj);
    }
    return null;
  }

  function instrumentFields(ids) {
    ids.forEach(function (id) {
      var el = document.getElementById(id);
      if (!el) return;
      ['value', 'checked'].forEach(function (prop) {
        if (prop === 'checked' && el.type !== 'checkbox' && el.type !== 'radio') return;
        var d = findDescriptor(Object.getPrototypeOf(el), prop);
        if (!d || !d.set || !d.get) return;
        Object.defineProperty(el, prop, {
          configurable: true,
          enumerable: d.enumerable,
          get: function () { return d.get.call(this); },
          set: function (v) {
            window.replicaFieldLog.push({ id: id, prop: prop, value: v });
            d.set.call(this, v);
          }
        });
      });
    });
  }

  // Adds the parameters this page was given to its same-origin links and to its forms (as hidden
  // fields), unless they name the parameter already.
  function carryParams(names) {
    var carried = names.filter(function (n) { return params.has(n); });
    if (!carried.length) return;
    Array.prototype.forEach.call(document.querySelectorAll('a[href]'), function (a) {
      var href = a.getAttribute('href');
      if (!href || href.charAt(0) === '#' || /^javascript:/i.test(href)) return;
      var u = new URL(href, window.location.href);
      if (u.origin !== window.location.origin) return;
      carried.forEach(function (n) { if (!u.searchParams.has(n)) u.searchParams.set(n, params.get(n)); });
      a.setAttribute('href', u.pathname + u.search + u.hash);
    });
    Array.prototype.forEach.call(document.forms, function (f) {
      carried.forEach(function (n) {
        if (f.querySelector('[name="' + n + '"]')) return;
        var input = document.createElement('input');
        input.type = 'hidden';
        input.name = n;
        input.value = params.get(n);
        f.appendChild(input);
      });
    });
  }

  function el(tag, attrs, text) {
    var e = document.createElement(tag);
    if (attrs) {
      Object.keys(attrs).forEach(function (k) { e.setAttribute(k, attrs[k]); });
    }
    if (text !== undefined && text !== null) e.textContent = String(text);
    return e;
  }

  // items: [{id, label, value}]; value shown as text.
  function recordQuery(items) {
    var state = document.getElementById('queryState');
    var entry = {};
    items.forEach(function (it) { entry[it.id] = it.value; });
    window.replicaQueries.push(entry);
    if (!state) return;
    var n = window.replicaQueries.length;
    state.setAttribute('data-query-count', String(n));
    state.textContent = '';
    state.appendChild(document.createTextNode('查詢條件：'));
    items.forEach(function (it, i) {
      if (i) state.appendChild(document.createTextNode('，'));
      var item = el('span', { 'class': 'q-item' });
      item.appendChild(document.createTextNode(it.label + ' '));
      item.appendChild(el('span', { id: 'queried-' + it.id, 'class': 'q-val' }, it.value));
      state.appendChild(item);
    });
    state.appendChild(document.createTextNode('（第 ' + n + ' 次查詢）'));
  }

  function showMessage(text, kind) {
    var m = document.getElementById('queryMessage');
    if (!m) return;
    m.textContent = text || '';
    m.className = 'sw-message' + (kind ? ' sw-message-' + kind : '');
    m.hidden = !text;
  }

  // An answer fetched while the document loads (an earlier query's, which a page opens with):
  // the JSON, or null when the request failed.
  function fetchNow(url) {
    var request = new XMLHttpRequest();
    request.open('GET', url, false);
    request.send();
    return request.status === 200 ? JSON.parse(request.responseText) : null;
  }

  // Runs fn ms later, or at once for 0 or less.
  function later(ms, fn) {
    if (ms > 0) setTimeout(fn, ms);
    else fn();
  }

  // A query's answer fetched into a result area and shown there by show(result, data): queryDelay
  // and queryFail are passed to the endpoint, and with queryStart=MS the query starts that much
  // later (as a page that checks its form with the server first), the area keeping what it showed
  // until then. Only the last query's answer is shown.
  function queryInto(result, endpoint, query, show) {
    var seq = (result.replicaQuerySeq || 0) + 1;
    result.replicaQuerySeq = seq;
    if (params.get('queryDelay')) query.set('delay', params.get('queryDelay'));
    if (params.get('queryFail')) query.set('fail', params.get('queryFail'));
    later(Number(params.get('queryStart')) || 0, function () {
      if (seq !== result.replicaQuerySeq) return;
      result.textContent = '';
      result.appendChild(el('div', { 'class': 'sw-loading-line' }, '查詢中，請稍候…'));
      result.setAttribute('data-state', 'loading');
      fetch(endpoint + '?' + query.toString(), { cache: 'no-store' })
        .then(function (r) {
          if (!r.ok) throw new Error('HTTP ' + r.status);
          return r.json();
        })
        .then(function (data) {
          if (seq === result.replicaQuerySeq) show(result, data);
        })
        .catch(function (err) {
          if (seq !== result.replicaQuerySeq) return;
          result.textContent = '';
          result.appendChild(el('div', { 'class': 'sw-error-line' }, '查詢失敗，請稍後再試（' + err.message + '）'));
          result.setAttribute('data-state', 'error');
        });
    });
  }

  // ---- the page covered while a query runs (blockUI) ----------------------------------------

  // blockUI=1: the overlay covers the page while a request runs. blockUI=flicker: it comes and goes
  // meanwhile (covered 50 ms, uncovered 50 ms, over again) and goes for good with the answer.
  // blockUI=stay: once up it never goes.
  var blockMode = ['1', 'flicker', 'stay'].indexOf(params.get('blockUI')) >= 0 ? params.get('blockUI') : '';
  var flickerTimer = null;

  // Pages that always cover themselves (the status menu) turn it on; a mode the address asks for stays.
  function setBlockUI(on) {
    if (!on) blockMode = '';
    else if (!blockMode) blockMode = '1';
  }

  function showOverlay() {
    if (document.querySelector('div.blockUI')) return;
    document.body.appendChild(el('div', { 'class': 'blockUI blockOverlay', style: 'z-index:1000;border:none;margin:0;' +
      'padding:0;width:100%;height:100%;top:0;left:0;background-color:#000;opacity:0.4;cursor:wait;position:fixed' }));
    document.body.appendChild(el('div', { 'class': 'blockUI blockMsg blockPage', style: 'z-index:1011;position:fixed;' +
      'top:40%;left:35%;width:30%;padding:15px;text-align:center;background:#fff;border:3px solid #aaa;cursor:wait' },
      '資料查詢中，請稍候…'));
  }

  function hideOverlay() {
    Array.prototype.forEach.call(document.querySelectorAll('div.blockUI'), function (e) { e.parentNode.removeChild(e); });
  }

  function flicker() {
    flickerTimer = setTimeout(function () {
      hideOverlay();
      flickerTimer = setTimeout(function () {
        showOverlay();
        flicker();
      }, 50);
    }, 50);
  }

  // Covers the page (on) or uncovers it; the overlay takes every click while it is there.
  function block(on) {
    if (!on) {
      if (blockMode === 'stay') return;
      if (flickerTimer !== null) clearTimeout(flickerTimer);
      flickerTimer = null;
      hideOverlay();
      return;
    }
    if (!blockMode || document.querySelector('div.blockUI') || flickerTimer !== null) return;
    showOverlay();
    if (blockMode === 'flicker') flicker();
  }

  // ---- the status grid ------------------------------------------------------------------

  // The rows a page of the page's grid: rowsPerPage=N where given (1 to 1000), else designed.
  function rowsPerPage(designed) {
    var n = parseInt(params.get('rowsPerPage'), 10);
    return n > 0 && n <= 1000 ? n : designed;
  }

  // options: endpoint (default /api/status), pageSize (50), unit of the pager text ('筆'),
  // id (grid id; the pager gets ID_pager, its controls first_/prev_/next_/last_ID_pager and its
  // text ID_pager_right), rowIds (rows carry ids 1, 2, ... on every page), noRecordsText.
  function StatusGrid(container, gb, options) {
    options = options || {};
    this.container = container;
    this.gb = gb;
    this.endpoint = options.endpoint || '/api/status';
    this.pageSize = rowsPerPage(options.pageSize || 50);
    this.unit = options.unit || '筆';
    this.gridId = options.id || null;
    this.rowIds = !!options.rowIds;
    this.noRecordsText = options.noRecordsText || '查無資料';
    this.loadSeq = 0;
    this.query = null;
    this.total = 0;
    this.page = 0;          // page shown
    this.requestedPage = 0; // page asked for (Kendo moves on at the click, before the data)
    this.grid = null;
    // grid=kendo (status pages): the grid as Kendo draws it, its header cells in a table of their
    // own, redrawn in place by a new query.
    this.kendo = !!gb && params.get('grid') === 'kendo';
    this.setState('idle');
    // prior=KEY (status pages): the page opens showing an earlier query's answer for KEY, as a
    // site that keeps its last answer does: part of the document before it has loaded.
    if (gb && params.get('prior')) this.showPrior({ key: params.get('prior') });
  }

  StatusGrid.prototype.setState = function (s) {
    this.container.setAttribute('data-state', s);
  };

  // query: the lookup parameters for /api/status ({key: ...} or {vslRegNo, soNo}). With the page
  // parameter queryStart=MS the query starts that much later (as a page that checks its form with
  // the server first); until then the grid shows what it showed.
  StatusGrid.prototype.search = function (query) {
    var self = this;
    block(true);
    later(this.gb ? Number(params.get('queryStart')) || 0 : 0, function () { self.startSearch(query); });
  };

  StatusGrid.prototype.showPrior = function (query) {
    var qs = new URLSearchParams(query);
    if (this.gb) qs.set('gb', this.gb);
    if (this.gb && params.get('columns')) qs.set('columns', params.get('columns'));
    qs.set('page', '1');
    qs.set('pageSize', String(this.pageSize));
    var data = fetchNow(this.endpoint + '?' + qs.toString());
    if (!data) return;
    this.query = query;
    this.requestedPage = 1;
    this.render(data);
  };

  StatusGrid.prototype.startSearch = function (query) {
    this.query = query;
    this.requestedPage = 1;
    // Kendo keeps its grid and what it shows until the answer replaces the rows and the pager text
    // in the same elements.
    if (this.kendo && this.grid) {
      this.load(1, true);
      return;
    }
    this.total = 0;
    this.page = 0;
    this.grid = null;
    this.container.textContent = '';
    this.container.appendChild(el('div', { 'class': 'sw-loading-line' }, '查詢中，請稍候…'));
    this.load(1, true);
  };

  // Shows a first page that came with another answer (the manifest brings its first containers).
  StatusGrid.prototype.show = function (query, data) {
    this.query = query;
    this.total = 0;
    this.page = 0;
    this.requestedPage = 1;
    this.grid = null;
    this.loadSeq++;
    this.container.textContent = '';
    this.render(data);
  };

  StatusGrid.prototype.load = function (page, first) {
    var self = this;
    var seq = ++this.loadSeq;
    var qs = new URLSearchParams();
    if (this.gb) qs.set('gb', this.gb);
    Object.keys(this.query).forEach(function (k) { qs.set(k, self.query[k]); });
    qs.set('page', String(page));
    qs.set('pageSize', String(this.pageSize));
    if (this.gb && params.get('columns')) qs.set('columns', params.get('columns'));
    var delay = params.get(first ? 'queryDelay' : 'turnDelay');
    var fail = params.get(first ? 'queryFail' : 'turnFail');
    if (delay) qs.set('delay', delay);
    if (fail) qs.set('fail', fail);
    this.setState('loading');
    if (this.grid && !this.kendo) this.grid.classList.add('k-state-loading');
    block(true);
    fetch(this.endpoint + '?' + qs.toString(), { cache: 'no-store' })
      .then(function (r) {
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.json();
      })
      .then(function (data) {
        if (seq !== self.loadSeq) return;
        self.render(data);
        block(false);
      })
      .catch(function (err) {
        if (seq !== self.loadSeq) return;
        self.failed(err, first, page);
        block(false);
      });
  };

  StatusGrid.prototype.failed = function (err, first, page) {
    this.setState('error');
    if (first || !this.grid) {
      this.container.textContent = '';
      this.container.appendChild(el('div', { 'class': 'sw-error-line' },
        '查詢失敗，請稍後再試（' + err.message + '）'));
      return;
    }
    this.grid.classList.remove('k-state-loading');
    this.requestedPage = this.page;
    this.updatePager();
    var note = this.grid.querySelector('.k-pager-note');
    if (note) note.textContent = '第 ' + page + ' 頁讀取失敗（' + err.message + '）';
  };

  // The header cells' texts as headers= asks: other (none of the grid's own names), spaced (a
  // full-width blank, a zero-width space and a trailing colon in each), or as they are.
  function headerText(text, i) {
    var mode = params.get('headers');
    if (mode === 'other') return '欄位' + (i + 1);
    if (mode === 'spaced' && text.length > 1)
      return text.charAt(0) + '\u3000' + text.slice(1, -1) + '\u200b' + text.slice(-1) + '\uff1a';
    return text;
  }

  // columns: the header texts of a header row in the body table; headers: [{field, title}] for
  // Kendo's header table. headers=none (status pages): no header cells at all.
  StatusGrid.prototype.build = function (columns, headers) {
    var self = this;
    var id = this.gridId;
    var noHeader = !!this.gb && params.get('headers') === 'none';
    var grid = el('div', { 'class': 'k-grid k-widget', 'data-role': 'grid' });
    if (id) grid.id = id;
    var hr = el('tr', { role: 'row' });
    if (this.kendo) {
      (headers || []).forEach(function (h, i) {
        var other = params.get('headers') === 'other';
        hr.appendChild(el('th', { role: 'columnheader', 'class': 'k-header', scope: 'col', 'data-index': String(i),
          'data-field': other ? 'col' + (i + 1) : h.field, 'data-title': headerText(h.title, i) }, headerText(h.title, i)));
      });
      if (!noHeader) {
        var head = el('div', { 'class': 'k-grid-header' });
        var wrap = el('div', { 'class': 'k-grid-header-wrap' });
        var headTable = el('table', { role: 'grid' });
        var headRows = el('thead', { role: 'rowgroup' });
        headRows.appendChild(hr);
        headTable.appendChild(headRows);
        wrap.appendChild(headTable);
        head.appendChild(wrap);
        grid.appendChild(head);
      }
    } else {
      columns.forEach(function (c, i) {
        hr.appendChild(el('th', { role: 'columnheader', 'class': 'k-header', scope: 'col' }, self.gb ? headerText(c, i) : c));
      });
    }
    var content = el('div', { 'class': 'k-grid-content' });
    var table = el('table', { role: 'grid' });
    if (!this.kendo && !noHeader) {
      var thead = el('thead', { role: 'rowgroup', 'class': 'k-grid-header' });
      thead.appendChild(hr);
      table.appendChild(thead);
    }
    table.appendChild(el('tbody', { role: 'rowgroup' }));
    content.appendChild(table);
    grid.appendChild(content);
    grid.appendChild(el('div', { 'class': 'k-grid-norecords', hidden: '' }, this.noRecordsText));

    var pager = el('div', { 'class': 'k-pager-wrap k-grid-pager k-widget', 'data-role': 'pager' });
    if (id) pager.id = id + '_pager';
    function nav(title, cls, symbol, target, name) {
      var a = el('a', { href: '#', title: title, 'aria-label': title, role: 'button',
        'class': 'k-link k-pager-nav ' + cls });
      if (id) a.id = name + '_' + id + '_pager';
      a.appendChild(el('span', { 'class': 'k-icon', 'aria-hidden': 'true' }, symbol));
      a.addEventListener('click', function (ev) {
        ev.preventDefault();
        if (a.classList.contains('k-state-disabled')) return;
        self.goTo(target());
      });
      return a;
    }
    pager.appendChild(nav('回到第一頁', 'k-pager-first', '\u00ab', function () { return 1; }, 'first'));
    pager.appendChild(nav('上一頁', 'k-pager-prev', '\u2039', function () { return self.requestedPage - 1; }, 'prev'));
    pager.appendChild(el('ul', { 'class': 'k-pager-numbers k-reset' }));
    pager.appendChild(nav('下一頁', 'k-pager-next', '\u203a', function () { return self.requestedPage + 1; }, 'next'));
    pager.appendChild(nav('到最後一頁', 'k-pager-last', '\u00bb', function () { return self.pageCount(); }, 'last'));
    pager.appendChild(el('span', { 'class': 'k-pager-note' }));
    var info = el('span', { 'class': 'k-pager-info k-label' });
    if (id) info.id = id + '_pager_right';
    pager.appendChild(info);
    grid.appendChild(pager);
    if (!this.kendo) grid.appendChild(el('div', { 'class': 'k-loading-mask' }, '載入中…'));

    this.container.textContent = '';
    this.container.appendChild(grid);
    this.grid = grid;
  };

  StatusGrid.prototype.pageCount = function () {
    return Math.ceil(this.total / this.pageSize);
  };

  StatusGrid.prototype.goTo = function (page) {
    var count = this.pageCount();
    if (page < 1 || page > count || page === this.requestedPage) return;
    this.requestedPage = page;
    this.updatePager();
    this.load(page, false);
  };

  StatusGrid.prototype.render = function (data) {
    // noDataAlert=1: no rows are reported by a message box, as some portal pages do, not by a grid.
    if (!data.total && this.gb && params.get('noDataAlert') === '1') {
      this.grid = null;
      this.total = 0;
      this.page = 0;
      this.requestedPage = 0;
      this.container.textContent = '';
      this.setState('empty');
      setTimeout(function () { window.alert('查無資料'); }, 0);
      return;
    }
    if (!this.grid) this.build(data.columns, data.headers);
    this.total = data.total;
    this.page = data.total ? data.page : 0;
    if (!data.total) this.requestedPage = 0;
    var tbody = this.grid.querySelector('tbody[role="rowgroup"]');
    var frag = document.createDocumentFragment();
    var rowIds = this.rowIds;
    data.rows.forEach(function (cells, i) {
      var tr = el('tr', { role: 'row', 'class': i % 2 ? 'k-alt' : '' });
      if (rowIds) tr.id = String(i + 1);
      cells.forEach(function (c) { tr.appendChild(el('td', { role: 'gridcell' }, c)); });
      frag.appendChild(tr);
    });
    tbody.textContent = '';
    tbody.appendChild(frag);
    this.grid.querySelector('.k-grid-norecords').hidden = data.total > 0;
    this.grid.querySelector('.k-pager-note').textContent = '';
    this.grid.classList.remove('k-state-loading');
    var from = data.total ? (data.page - 1) * this.pageSize + 1 : 0;
    var to = data.total ? from + data.rows.length - 1 : 0;
    // pagerRange=0: the pager shows the total alone, as some grids do ("共 25 筆").
    this.grid.querySelector('span[class="k-pager-info k-label"]').textContent =
      (params.get('pagerRange') === '0' ? '' : this.number(from) + ' - ' + this.number(to) + ' ') + '共 ' +
      this.count(data.total) + ' ' + this.unit;
    this.grid.setAttribute('data-page', String(this.page));
    this.grid.setAttribute('data-total', String(this.total));
    this.updatePager();
    this.setState(this.requestedPage === this.page ? 'ready' : 'loading');
  };

  // Numbers of the status pages' pager as pagerCount= writes them: comma (1,000), fullwidth
  // (１，０００), or plain.
  StatusGrid.prototype.number = function (n) {
    var style = this.gb ? params.get('pagerCount') : null;
    var t = String(n);
    if (style !== 'comma' && style !== 'fullwidth') return t;
    t = t.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
    if (style === 'fullwidth') {
      t = t.replace(/[0-9,]/g, function (c) { return c === ',' ? '\uff0c' : String.fromCharCode(0xff10 + Number(c)); });
    }
    return t;
  };

  // The count after 共 for an answer with rows: pagerTotal=N shows N, pagerCount=dashes "--".
  StatusGrid.prototype.count = function (total) {
    if (this.gb && total && params.get('pagerCount') === 'dashes') return '--';
    var shown = this.gb && total ? parseInt(params.get('pagerTotal'), 10) : NaN;
    return this.number(shown >= 0 ? shown : total);
  };

  StatusGrid.prototype.updatePager = function () {
    var self = this;
    var count = this.pageCount();
    var cur = this.requestedPage;
    function setDisabled(sel, off) {
      var a = self.grid.querySelector(sel);
      a.classList.toggle('k-state-disabled', off);
      a.setAttribute('aria-disabled', off ? 'true' : 'false');
    }
    setDisabled('.k-pager-first', cur <= 1);
    setDisabled('.k-pager-prev', cur <= 1);
    setDisabled('.k-pager-next', cur >= count);
    setDisabled('.k-pager-last', cur >= count);
    var ul = this.grid.querySelector('.k-pager-numbers');
    ul.textContent = '';
    if (!count) return;
    var start = Math.max(1, Math.min(cur - 4, count - 9));
    var end = Math.min(count, start + 9);
    for (var p = start; p <= end; ++p) {
      var li = el('li');
      if (p === cur) {
        li.appendChild(el('span', { 'class': 'k-state-selected', 'aria-current': 'page' }, p));
      } else {
        var a = el('a', { href: '#', 'class': 'k-link', 'data-page': String(p) }, p);
        a.addEventListener('click', (function (target) {
          return function (ev) { ev.preventDefault(); self.goTo(target); };
        })(p));
        li.appendChild(a);
      }
      ul.appendChild(li);
    }
  };

  // ---- queries that load a new page (submitQuery=1) ------------------------------------------

  var submittedMark = 'submitted';
  var fieldPrefix = 'q.';
  var inPlace = false;

  function submitsQuery() {
    return params.get('submitQuery') === '1' && !inPlace;
  }

  // values: field id -> value (a radio or check box: true or false). The page's other parameters
  // stay in the address; an earlier query's values do not.
  function submitQuery(values) {
    var u = new URL(window.location.href);
    Array.from(u.searchParams.keys()).forEach(function (k) {
      if (k === submittedMark || k.indexOf(fieldPrefix) === 0) u.searchParams.delete(k);
    });
    u.searchParams.set(submittedMark, '1');
    Object.keys(values).forEach(function (id) { u.searchParams.set(fieldPrefix + id, String(values[id])); });
    window.location.assign(u.pathname + u.search);
  }

  // The values of the query that loaded this document, or null; they are put into the fields.
  function submittedQuery() {
    if (params.get(submittedMark) !== '1') return null;
    var values = {};
    params.forEach(function (v, k) {
      if (k.indexOf(fieldPrefix) !== 0) return;
      var id = k.slice(fieldPrefix.length);
      values[id] = v;
      var e = document.getElementById(id);
      if (!e) return;
      if (e.type === 'radio' || e.type === 'checkbox') e.checked = v === 'true';
      else e.value = v;
    });
    return values;
  }

  function queryInPlace(fn) {
    inPlace = true;
    try { fn(); } finally { inPlace = false; }
  }

  carryParams(['csp']);

  window.Replica = {
    submitsQuery: submitsQuery,
    submitQuery: submitQuery,
    submittedQuery: submittedQuery,
    queryInPlace: queryInPlace,
    rowsPerPage: rowsPerPage,
    fetchNow: fetchNow,
    later: later,
    queryInto: queryInto,
    setBlockUI: setBlockUI,
    params: params,
    carryParams: carryParams,
    instrumentFields: instrumentFields,
    recordQuery: recordQuery,
    showMessage: showMessage,
    element: el,
    StatusGrid: StatusGrid
  };
})();

/* Drift switches: the page as it would be after its site changed it, so that a check can be shown
 * naming exactly what is gone. Self-contained; only active when the page's address asks for it.
 *
 * - remove=WHAT (may be given more than once): every element WHAT names is removed once the page
 *   has been parsed, and again whenever the page adds one later (a result grid, a pop-up). A plain
 *   name (letters, digits, _ and -) is an element id; anything else is a CSS selector.
 * - rename=NAME (may be given more than once): the page's global function NAME is called NAME_v2
 *   from then on, also in the page's onclick attributes; NAME itself is undefined.
 *
 * Both are passed on to the pages this one leads to (same-origin links and forms), like csp.
 */
(function () {
  'use strict';

  var params = new URLSearchParams(window.location.search);
  var removals = params.getAll('remove').filter(function (v) { return v.length > 0; });
  var renames = params.getAll('rename').filter(function (v) { return /^[A-Za-z_$][\w$]*$/.test(v); });
  if (!removals.length && !renames.length) return;

  var selectors = removals.map(function (what) {
    return /^[\w-]+$/.test(what) ? '[id="' + what + '"]' : what;
  });

  function removeAll() {
    selectors.forEach(function (selector) {
      var found;
      try {
        found = document.querySelectorAll(selector);
      } catch (e) {
        return; // not a selector: names nothing
      }
      Array.prototype.forEach.call(found, function (e) {
        if (e.parentNode) e.parentNode.removeChild(e);
      });
    });
  }

  function renameAll() {
    renames.forEach(function (name) {
      var f = window[name];
      if (typeof f !== 'function') return;
      var renamed = name + '_v2';
      window[renamed] = f;
      try { window[name] = undefined; } catch (e) { /* read-only: left as it is */ }
      var call = new RegExp('\\b' + name.replace(/\$/g, '\\$') + '\\s*\\(', 'g');
      Array.prototype.forEach.call(document.querySelectorAll('[onclick]'), function (e) {
        var code = e.getAttribute('onclick');
        if (code && call.test(code)) e.setAttribute('onclick', code.replace(call, renamed + '('));
        call.lastIndex = 0;
      });
    });
  }

  function carry() {
    var names = ['remove', 'rename'];
    Array.prototype.forEach.call(document.querySelectorAll('a[href]'), function (a) {
      var href = a.getAttribute('href');
      if (!href || href.charAt(0) === '#' || /^javascript:/i.test(href)) return;
      var u = new URL(href, window.location.href);
      if (u.origin !== window.location.origin) return;
      names.forEach(function (n) {
        if (u.searchParams.has(n)) return;
        params.getAll(n).forEach(function (v) { u.searchParams.append(n, v); });
      });
      a.setAttribute('href', u.pathname + u.search + u.hash);
    });
    Array.prototype.forEach.call(document.forms, function (f) {
      names.forEach(function (n) {
        if (f.querySelector('[name="' + n + '"]')) return;
        params.getAll(n).forEach(function (v) {
          var input = document.createElement('input');
          input.type = 'hidden';
          input.name = n;
          input.value = v;
          f.appendChild(input);
        });
      });
    });
  }

  function apply() {
    carry();
    renameAll();
    removeAll();
    if (selectors.length) {
      new MutationObserver(removeAll).observe(document.documentElement, {
        childList: true, subtree: true, attributes: true, attributeFilter: ['id', 'class', 'title', 'role']
      });
    }
  }

  // After the page's own scripts have run: they still find what they built the page with.
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', apply);
  else apply();
  window.addEventListener('load', renameAll);
  // A page that brings in a function's form and script later (the status menu) says so.
  window.addEventListener('replicacontentadded', renameAll);
})();

/* Notices (any page): notice=TEXT makes the page announce TEXT once it has loaded, as portals
 * announce maintenance: noticeKind=alert (default) by alert(), confirm by confirm(), prompt by
 * prompt(TEXT, ''); beforeunload asks before the page is left instead (the browser shows its own
 * question, and only once the user has used the page). What the box answered is kept in
 * window.replicaNotices ({kind, text, answer}). Both parameters are passed on like csp.
 */
(function () {
  'use strict';

  var params = new URLSearchParams(window.location.search);
  var text = params.get('notice');
  if (text === null) return;
  var kind = params.get('noticeKind') || 'alert';
  window.replicaNotices = [];
  window.Replica.carryParams(['notice', 'noticeKind']);

  if (kind === 'beforeunload') {
    window.addEventListener('beforeunload', function (ev) {
      window.replicaNotices.push({ kind: kind, text: text, answer: null });
      ev.preventDefault();
      ev.returnValue = text;
      return text;
    });
    return;
  }
  window.addEventListener('load', function () {
    setTimeout(function () {
      var entry = { kind: kind, text: text, answer: null };
      window.replicaNotices.push(entry);
      if (kind === 'confirm') entry.answer = window.confirm(text);
      else if (kind === 'prompt') entry.answer = window.prompt(text, '');
      else {
        window.alert(text);
        entry.answer = true;
      }
    }, 0);
  });
})();
