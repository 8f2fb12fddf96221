'use strict';
// The public board: follows the server's live stream and draws the board it keeps. The stream sends the
// whole board first, then what each update changed, each message with the version it brings the board
// to; a change to another version than the page's asks for the whole board again. Every name is put in
// as text (textContent), never as markup.
(function () {
  const decoder = new TextDecoder('utf-8');
  const PageTurnMs = 8000;
  let snapshot = null;
  let version = 0;
  let askedWhole = false;
  let pageIndex = 0;
  let delay = 500;

  function number(value) {
    return Number(value).toLocaleString('ru-RU', { maximumFractionDigits: 6 });
  }

  function cell(row, text, className) {
    const td = document.createElement('td');
    td.textContent = text;
    if (className) td.className = className;
    row.appendChild(td);
    return td;
  }

  // Splits the rows into pages that fit the section below its heading, by their measured heights (a
  // wrapped name makes a taller row); the rows off the current page are hidden. A section that does not
  // clip (the one-column page of a phone) shows every row. Returns the number of pages.
  function pageRows(section, rows) {
    if (getComputedStyle(section).overflowY !== 'hidden') return 1;
    const room = section.getBoundingClientRect().bottom - rows[0].getBoundingClientRect().top;
    const heights = rows.map((tr) => tr.getBoundingClientRect().height);
    const starts = [0];
    let used = 0;
    heights.forEach((height, i) => {
      if (i > starts[starts.length - 1] && used + height > room) {
        starts.push(i);
        used = 0;
      }
      used += height;
    });
    const page = pageIndex % starts.length;
    const from = starts[page];
    const to = page + 1 < starts.length ? starts[page + 1] : rows.length;
    rows.forEach((tr, i) => tr.classList.toggle('off', i < from || i >= to));
    return starts.length;
  }

  // A table when it fits its section, its names keeping their usual words whole (their least widths
  // in board.css); cards otherwise. Judged on all the rows, so that turning a page never changes it.
  function chooseCards(section) {
    section.classList.remove('cards');
    if (section.querySelector('table').getBoundingClientRect().width > section.clientWidth + 0.5) {
      section.classList.add('cards');
    }
  }

  function drawBoard(id, bids) {
    const section = document.getElementById(id);
    const body = section.querySelector('tbody');
    const rows = [];
    for (const bid of bids) {
      const tr = document.createElement('tr');
      cell(tr, String(bid.number), 'n');
      cell(tr, bid.time);
      cell(tr, bid.state, 'name');
      cell(tr, bid.resource, 'name');
      cell(tr, number(bid.quantity), 'n');
      cell(tr, number(bid.price), 'n');
      rows.push(tr);
    }
    if (bids.length === 0) {
      const tr = document.createElement('tr');
      cell(tr, 'заявок нет', 'empty').colSpan = 6;
      rows.push(tr);
    }
    body.replaceChildren(...rows);
    chooseCards(section);
    const pages = pageRows(section, rows);
    const page = pageIndex % pages;
    section.querySelector('.page').textContent = pages > 1 ? 'стр. ' + (page + 1) + ' из ' + pages : '';
  }

  function drawResources(resources) {
    const section = document.getElementById('resources');
    const body = section.querySelector('tbody');
    const rows = [];
    for (const r of resources) {
      const tr = document.createElement('tr');
      cell(tr, r.name, 'name');
      if (!r.known) {
        cell(tr, '—', 'n');
        cell(tr, '—', 'n');
        cell(tr, '—', 'n');
      } else {
        cell(tr, number(r.price), 'n');
        const move = r.price - r.start;
        if (move > 0) {
          cell(tr, '▲ ' + number(move), 'n up');
        } else if (move < 0) {
          cell(tr, '▼ ' + number(-move), 'n down');
        } else {
          cell(tr, '= 0', 'n');
        }
        cell(tr, number(r.quota), 'n');
      }
      rows.push(tr);
    }
    body.replaceChildren(...rows);
    chooseCards(section);
  }

  function drawDeals(deals) {
    const list = document.getElementById('deals');
    const items = [];
    for (const d of deals) {
      const li = document.createElement('li');
      li.textContent = d.time + ' ' + d.seller + ' → ' + d.buyer + ': ' + d.resource + ', ' +
        number(d.quantity) + ' за ' + number(d.price);
      items.push(li);
    }
    if (deals.length === 0) {
      const li = document.createElement('li');
      li.className = 'empty';
      li.textContent = 'сделок ещё нет';
      items.push(li);
    }
    list.replaceChildren(...items);
  }

  function draw() {
    if (!snapshot) return;
    // The prices and the deals first: the room left to the boards, which they page, depends on them.
    drawResources(snapshot.resources || []);
    drawDeals(snapshot.deals || []);
    drawBoard('sale', snapshot.sale || []);
    drawBoard('purchase', snapshot.purchase || []);
  }

  function setStatus(text, live) {
    const status = document.getElementById('status');
    status.textContent = text;
    status.className = live ? 'status live' : 'status';
  }

  // A change: members set or removed, and splices of arrays, each at an index of the array as the
  // splices before it left it.
  function applyChange(board, change) {
    for (const [name, value] of Object.entries(change.set || {})) board[name] = value;
    for (const name of change.unset || []) delete board[name];
    for (const [name, splices] of Object.entries(change.splice || {})) {
      const list = board[name];
      for (const [at, remove, items] of splices) list.splice(at, remove, ...items);
    }
  }

  function take(socket, text) {
    const message = JSON.parse(text);
    // A state's page (state.js) has its own affairs on the same stream.
    if ('state' in message) {
      if (window.birzhaState) window.birzhaState.took(message.state);
      return;
    }
    if (message.board) {
      snapshot = message.board;
    } else if (snapshot && message.base === version) {
      applyChange(snapshot, message);
    } else {
      // An update missed: the whole board is asked for once, and changes wait for it.
      if (!askedWhole) socket.send('whole');
      askedWhole = true;
      return;
    }
    version = message.version;
    askedWhole = false;
    document.documentElement.dataset.version = String(version);
    setStatus('на связи · обновлено ' + snapshot.time, true);
    draw();
  }

  function connect() {
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    const socket = new WebSocket(scheme + location.host + '/live');
    socket.binaryType = 'arraybuffer';
    socket.onopen = function () {
      if (window.birzhaState) window.birzhaState.opened(socket);
      delay = 500;
      version = 0;
      askedWhole = false;
    };
    socket.onmessage = function (event) {
      take(socket, typeof event.data === 'string' ? event.data : decoder.decode(event.data));
    };
    socket.onclose = function () {
      setStatus('нет связи, подключаемся снова…', false);
      setTimeout(connect, delay);
      delay = Math.min(delay * 2, 10000);
    };
  }

  function tick() {
    const now = new Date();
    const two = (n) => String(n).padStart(2, '0');
    document.getElementById('clock').textContent =
      two(now.getHours()) + ':' + two(now.getMinutes()) + ':' + two(now.getSeconds());
  }

  tick();
  setInterval(tick, 1000);
  setInterval(function () { pageIndex += 1; draw(); }, PageTurnMs);
  window.addEventListener('resize', draw);
  connect();
})();
