'use strict';
// The state's page: its code, its affairs and what it sent, beside the public board (board.js). The code
// comes in the address's fragment (#CODE, never sent in a request line); it is taken out of the address
// at once, kept in the tab's session storage, and goes only to this page's own server: in the header
// X-Code of a request, and as the first message of the live stream. Everything from the server is put
// in as text (textContent), never as markup.
(function () {
  const CodeKey = 'birzha-code';
  const CodeShape = /^[A-Za-z0-9._~-]{1,64}$/;
  const BoardNames = { sale: 'Продажа', purchase: 'Покупка' };
  let code = '';
  let resourcesShown = false;

  function takeCode() {
    if (location.hash.length > 1) {
      let given = '';
      try {
        given = decodeURIComponent(location.hash.slice(1));
      } catch (e) {
        given = '';
      }
      // Out of the address before anything else: history and bookmarks never hold it.
      history.replaceState(null, '', location.pathname + location.search);
      if (CodeShape.test(given)) sessionStorage.setItem(CodeKey, given);
    }
    const kept = sessionStorage.getItem(CodeKey) || '';
    return CodeShape.test(kept) ? kept : '';
  }

  function number(value) {
    return Number(value).toLocaleString('ru-RU', { maximumFractionDigits: 6 });
  }

  function byId(id) {
    return document.getElementById(id);
  }

  function item(text, className) {
    const li = document.createElement('li');
    li.textContent = text;
    if (className) li.className = className;
    return li;
  }

  function say(text, kind) {
    const answer = byId('answer');
    answer.textContent = text;
    answer.className = 'note' + (kind ? ' ' + kind : '');
  }

  function access(text, bad) {
    const line = byId('access');
    line.textContent = text;
    line.className = bad ? 'note bad' : 'note';
  }

  function describe(p) {
    const board = BoardNames[p.board] || '';
    if (p.kind === 'bid') {
      return board + ': ' + p.resource + ', ' + number(p.quantity) + ' шт., ' + number(p.price) +
        (p.priceOf === 'unit' ? ' за единицу' : ' за лот');
    }
    return (p.kind === 'withdraw' ? 'Снять заявку № ' : 'Принять заявку № ') + number(p.number) + ' (' + board + ')';
  }

  function statusText(p) {
    switch (p.status) {
      case 'posted': return 'выставлена №' + p.posted;
      case 'accepted': return 'принята';
      case 'declined': return 'отклонена: ' + p.reason;
      default: return 'ожидает';
    }
  }

  function fillResources(names) {
    if (resourcesShown || !Array.isArray(names)) return;
    const select = byId('resource');
    select.replaceChildren(...names.map((name) => {
      const option = document.createElement('option');
      option.value = name;
      option.textContent = name;
      return option;
    }));
    resourcesShown = true;
  }

  function drawSent(proposals) {
    const items = proposals.map((p) => {
      const li = item('', 'proposal');
      li.dataset.id = String(p.id);
      const what = document.createElement('span');
      what.textContent = describe(p) + ' — ';
      const status = document.createElement('span');
      status.className = 'status-' + p.status;
      status.textContent = statusText(p);
      li.append(what, status);
      return li;
    });
    byId('sent').replaceChildren(...(items.length ? items : [item('ничего не отправлено', 'empty')]));
  }

  function drawBids(bids) {
    const items = bids.map((b) => {
      const li = item(BoardNames[b.board] + ' № ' + b.number + ': ' + b.resource + ', ' + number(b.quantity) +
        ' шт., ' + number(b.price));
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'small';
      button.textContent = 'Снять';
      button.addEventListener('click', () => {
        byId('kind').value = 'withdraw';
        byId('board').value = b.board;
        byId('number').value = String(b.number);
        showFields();
        byId('send').scrollIntoView();
      });
      li.appendChild(button);
      return li;
    });
    byId('bids').replaceChildren(...(items.length ? items : [item('заявок нет', 'empty')]));
  }

  function drawAffairs(affairs) {
    const t = affairs.totals || {};
    const line = (label, x) => label + ': ' + (x ? x.count + ' сдел., ' + number(x.quantity) + ' шт. на ' + number(x.sum) : '0');
    byId('totals').textContent = line('куплено', t.bought) + '; ' + line('продано', t.sold);
    const items = (affairs.deals || []).map((d) => item(d.time + ' ' + (d.side === 'sold' ? 'продано → ' : 'куплено ← ') +
      d.party + ': ' + d.resource + ', ' + number(d.quantity) + ' шт. за ' + number(d.price)));
    byId('affairs').replaceChildren(...(items.length ? items : [item('сделок ещё нет', 'empty')]));
  }

  function took(state) {
    const shown = Boolean(state);
    for (const id of ['send', 'sent-section', 'bids-section', 'affairs-section']) byId(id).hidden = !shown;
    if (!state) {
      byId('name').textContent = 'Государство';
      access('Код не принят: откройте адрес с карточки своего государства или спросите у биржи.', true);
      return;
    }
    byId('name').textContent = state.name;
    access('');
    fillResources(state.resources);
    drawSent(state.proposals || []);
    drawBids((state.affairs && state.affairs.bids) || []);
    drawAffairs(state.affairs || {});
  }

  function showFields() {
    const kind = byId('kind').value;
    for (const e of document.querySelectorAll('#form .bid')) e.hidden = kind !== 'bid';
    document.querySelector('#form .number').hidden = kind === 'bid';
  }

  // A whole or decimal number as typed ("12,5" too); NaN for anything else.
  function typedNumber(id) {
    const text = byId(id).value.trim().replace(',', '.');
    return /^-?\d+(\.\d+)?$/.test(text) ? Number(text) : NaN;
  }

  function request() {
    const kind = byId('kind').value;
    const board = byId('board').value;
    if (kind !== 'bid') {
      const n = typedNumber('number');
      if (Number.isNaN(n)) return 'номер заявки: введите число';
      return { kind: kind, board: board, number: n };
    }
    const quantity = typedNumber('quantity');
    const price = typedNumber('price');
    if (Number.isNaN(quantity)) return 'количество: введите число';
    if (Number.isNaN(price)) return 'цена: введите число';
    const priceOf = document.querySelector('input[name=priceOf]:checked').value;
    return { kind: 'bid', board: board, resource: byId('resource').value, quantity: quantity, price: price,
      priceOf: priceOf };
  }

  async function send(event) {
    event.preventDefault();
    const body = request();
    if (typeof body === 'string') {
      say(body, 'bad');
      return;
    }
    const button = byId('submit');
    button.disabled = true;
    try {
      const response = await fetch('/proposal', {
        method: 'POST', cache: 'no-store', credentials: 'omit', referrerPolicy: 'no-referrer',
        headers: { 'Content-Type': 'application/json', 'X-Code': code }, body: JSON.stringify(body),
      });
      const text = await response.text();
      if (response.ok) {
        say('Отправлено: ждёт решения биржи.', 'good');
      } else if (response.status === 403) {
        say('Код не принят.', 'bad');
      } else {
        say(text.trim() || 'Не отправлено.', 'bad');
      }
    } catch (e) {
      say('Нет связи с биржей: отправьте ещё раз.', 'bad');
    } finally {
      button.disabled = false;
    }
  }

  code = takeCode();
  // board.js calls these: its stream opened, and a message of the state came on it.
  window.birzhaState = {
    opened: function (socket) {
      if (code) socket.send('code:' + code);
    },
    took: took,
  };
  document.addEventListener('DOMContentLoaded', () => {
    if (!code) {
      access('Нет кода: откройте адрес с карточки своего государства.', true);
    }
    byId('kind').addEventListener('change', showFields);
    byId('form').addEventListener('submit', send);
    showFields();
  });
})();
