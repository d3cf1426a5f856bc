// The simulated merchant chat page. It builds the list the way the platform's page does: by
// script, so the serialised list stands on one line (no line feed between the items), and an
// answered conversation stays in the list with its data-random, nickname and last message (the
// merchant's reply) but without its chat-unreply-time element until the buyer writes again.
// The list is updated in place (never rebuilt); the reply box and the selection survive every
// update.
(function () {
    'use strict';

    // The platform pushes new messages to its page; the simulated page asks for its state this
    // often, so that a message shows within a tenth of a second as on the real page.
    var POLL_MS = 100;
    var PLATFORM_REFRESH_MS = 20000;

    // The platform's own requests, made as the page boots and again now and then, with both
    // XMLHttpRequest and fetch.
    function requestPlatformData() {
        var userInfo = new XMLHttpRequest();
        userInfo.open('POST', '/janus/api/new/userinfo');
        userInfo.setRequestHeader('Content-Type', 'application/json');
        userInfo.send('{}');

        fetch('/earth/api/mallInfo/commonMallInfo', {
            method: 'POST',
            headers: { 'Content-Type': 'application/json' },
            body: '{}'
        }).then(function (r) { return r.text(); }).catch(function () { });

        fetch('/chats/getToken?version=3&t=' + Date.now())
            .then(function (r) { return r.text(); }).catch(function () { });
    }
    requestPlatformData();

    var page = {
        workspace: null,
        rev: 0,             // answers older than this are stale
        repliesOnTheWay: 0, // replies sent whose recording the platform has not confirmed yet
        reloadAt: '',       // a test's moment to reload the page at, once
        leaving: false,     // the page reloads: it sends nothing more
        selected: '',
        todayTabActive: true,
        items: {},          // buyer id -> {item, nickname, message, time, waiting, click, cover}
        newcomer: null,     // a test's buyer who writes as soon as an item is measured, once
        historyKey: ''
    };

    function el(tag, className, text) {
        var node = document.createElement(tag);
        if (className) node.className = className;
        if (text !== undefined) node.textContent = text;
        return node;
    }

    function oneLine(text) {
        return String(text).replace(/\r\n|\r|\n/g, ' ');
    }

    function track(report) {
        fetch('/sim/page/track', {
            method: 'POST',
            headers: { 'Content-Type': 'application/json' },
            body: JSON.stringify(report)
        }).catch(function () { });
    }

    function postJson(url, body) {
        return fetch(url, {
            method: 'POST',
            headers: { 'Content-Type': 'application/json' },
            body: JSON.stringify(body)
        }).then(function (r) { return r.json(); });
    }

    // ---- login screen: signs a merchant in with the name typed

    function wireLogin() {
        var button = document.getElementById('loginButton');
        if (!button) return;
        button.addEventListener('click', function () {
            var user = document.getElementById('loginUser').value.trim();
            if (user) postJson('/sim/page/login', { user: user }).catch(function () { });
        });
    }

    // ---- workspace

    function buildWorkspace(state) {
        var login = document.getElementById('login');
        if (login) login.remove();
        var ws = el('div', 'workspace');
        ws.setAttribute('keywords', '拼多多客服平台');

        var top = el('div', 'top-bar');
        var logo = el('img');
        logo.src = '/logo.png';
        logo.alt = '';
        page.shopName = el('span', 'shop', state.shop);
        page.userName = el('span', 'user', state.user);
        top.append(logo, page.shopName, page.userName);

        var main = el('div', 'main');
        var side = el('div', 'sidebar');
        var tabs = el('div', 'conv-tab');
        page.todayTab = el('div', 'conv-tab-item conv-today');
        var recentTab = el('div', 'conv-tab-item conv-recent', '最近联系');
        page.tabLine = el('div', 'tabs-active-line');
        tabs.append(page.todayTab, recentTab, page.tabLine);
        page.todayTab.addEventListener('click', function () { setTodayTab(true); });
        recentTab.addEventListener('click', function () { setTodayTab(false); });

        page.list = el('div', 'conv-list');
        page.list.addEventListener('click', function (e) {
            var item = e.target.closest('.chat-item');
            // An item that ignores clicks opens nothing; a click on a layer over an item finds none.
            if (item && page.items[item.dataset.buyer].click !== 'ignored') {
                select(item.dataset.buyer);
                reloadAt('click');
            }
        });
        new MutationObserver(onMeasured).observe(page.list, {subtree: true, attributeFilter: ['usertop']});
        side.append(tabs, page.list);

        var pane = el('div', 'chat-pane');
        page.header = el('div', 'chat-header', '请选择会话');
        page.errorSlot = el('div', 'error-slot');
        page.history = el('div', 'chat-history');
        page.replyBox = el('textarea');
        page.replyBox.id = 'replyTextarea';
        page.replyBox.placeholder = '输入回复内容，按Enter发送';
        page.replyBox.addEventListener('keydown', onReplyKey);
        page.replyBox.addEventListener('input', function () { reloadAt('typing'); });
        pane.append(page.header, page.errorSlot, page.history, page.replyBox);

        main.append(side, pane);
        ws.append(top, main);
        document.getElementById('app').prepend(ws);
        page.workspace = ws;
        page.errorText = '';
        page.historyKey = '';
        setTodayTab(state.todayTabActive);

        requestPlatformData();
        setInterval(requestPlatformData, PLATFORM_REFRESH_MS);
    }

    function setTodayTab(active) {
        page.todayTabActive = active;
        page.tabLine.className = 'tabs-active-line ' + (active ? 'left' : 'right');
    }

    function setText(node, text) {
        if (node.textContent !== text) node.textContent = text;
    }

    function updateError(text) {
        if (text === page.errorText) return;
        page.errorText = text;
        // The text exists in the page only while it is shown.
        page.errorSlot.replaceChildren();
        if (text) page.errorSlot.append(el('div', 'error-tip', text));
    }

    // One conversation item, appended right after the one before it: no white space inside or
    // between the items.
    function createItem(conv) {
        var item = el('div', 'chat-item');
        item.setAttribute('data-random', conv.id + '-0-unTimeout');
        item.dataset.buyer = conv.id;
        var info = el('div', 'chat-item-info');
        var entry = {
            item: item,
            nickname: el('span', 'nickname-span', conv.nickname),
            message: el('p', 'chat-message-content', ''),
            time: el('p', 'chat-unreply-time', ''),
            waiting: false,
            click: 'opens',
            cover: null
        };
        info.append(entry.nickname, entry.message);
        item.append(el('div', 'chat-item-avatar'), info);
        page.list.append(item);
        page.items[conv.id] = entry;
        if (conv.id === page.selected) item.classList.add('active');
        return entry;
    }

    function updateItem(entry, conv) {
        setText(entry.nickname, conv.nickname);
        if (entry.item.dataset.buyer === page.selected) setText(page.header, conv.nickname);
        setText(entry.message, oneLine(conv.message));
        if (conv.waiting) {
            setText(entry.time, conv.secondsLeft + '秒');
            if (!entry.waiting) entry.message.parentNode.append(entry.time);
        } else if (entry.waiting) {
            entry.time.remove();
        }
        entry.waiting = conv.waiting;
    }

    function updateList(conversations) {
        conversations.forEach(function (conv) {
            var entry = page.items[conv.id] || createItem(conv);
            updateItem(entry, conv);
            entry.click = conv.click || 'opens';
        });
        sortList(conversations);
        placeCovers();
    }

    // The items in the platform's order. Nodes are moved only when the order changed, so a list
    // by first message is never touched; items the state does not list yet stay on top.
    function sortList(conversations) {
        var shown = Array.prototype.map.call(page.list.querySelectorAll('.chat-item'), function (item) {
            return item.dataset.buyer;
        });
        var wanted = conversations.map(function (conv) { return conv.id; });
        var tail = shown.slice(shown.length - wanted.length);
        if (tail.join('\n') === wanted.join('\n')) return;
        wanted.forEach(function (id) { page.list.append(page.items[id].item); });
    }

    // A layer of the page over each item whose click it covers; it takes the click itself.
    function placeCovers() {
        Object.keys(page.items).forEach(function (id) {
            var entry = page.items[id];
            if (entry.click !== 'covered') {
                if (entry.cover) entry.cover.remove();
                entry.cover = null;
                return;
            }
            if (!entry.cover) {
                entry.cover = el('div', 'item-cover');
                page.list.append(entry.cover);
            }
            entry.cover.style.top = entry.item.offsetTop + 'px';
            entry.cover.style.height = entry.item.offsetHeight + 'px';
        });
    }

    // A test's newcomer: the first position stored on an item puts the buyer's conversation on
    // top at once (before anything else can read the page), and the platform records the message.
    function onMeasured(records) {
        var newcomer = page.newcomer;
        var measured = records.some(function (record) { return record.target.hasAttribute('usertop'); });
        if (!newcomer || !measured || page.items[newcomer.id]) return;
        page.newcomer = null;
        var entry = createItem(newcomer);
        page.list.prepend(entry.item);
        updateItem(entry, { nickname: newcomer.nickname, message: newcomer.text, waiting: true, secondsLeft: 180 });
        placeCovers();
        postJson('/sim/page/newcomer', newcomer).catch(function () { });
    }

    function updateHistory(lines) {
        var key = JSON.stringify(lines);
        if (key === page.historyKey) return;
        page.historyKey = key;
        page.history.replaceChildren();
        lines.forEach(function (line) {
            page.history.append(el('div', 'history-line ' + (line.fromBuyer ? 'buyer' : 'merchant'), line.text));
        });
        page.history.scrollTop = page.history.scrollHeight;
    }

    function select(buyerId) {
        if (page.selected === buyerId) return;
        var previous = page.items[page.selected];
        if (previous) previous.item.classList.remove('active');
        page.selected = buyerId;
        var entry = page.items[buyerId];
        if (entry) {
            entry.item.classList.add('active');
            setText(page.header, entry.nickname.textContent);
        }
    }

    // A test's reload: the page reloads itself once at the moment asked for, and sends nothing
    // more on its way out.
    function reloadAt(moment) {
        if (page.reloadAt !== moment) return false;
        page.reloadAt = '';
        page.leaving = true;
        location.reload();
        return true;
    }

    // Enter sends the text to the selected buyer; Shift+Enter and every other key type as usual.
    function onReplyKey(e) {
        if (e.key !== 'Enter' || e.shiftKey || e.isComposing) return;
        e.preventDefault();
        if (page.leaving || reloadAt('enter')) return;
        var text = page.replyBox.value;
        var entry = page.items[page.selected];
        if (!entry || text === '') return;
        if (page.reloadAt === 'sending') {
            // The reply goes out as the page leaves (keepalive outlives it); the box is never
            // seen empty on this page.
            page.reloadAt = '';
            page.leaving = true;
            fetch('/sim/page/reply', {
                method: 'POST',
                keepalive: true,
                headers: { 'Content-Type': 'application/json' },
                body: JSON.stringify({ buyerId: page.selected, text: text })
            }).catch(function () { });
            location.reload();
            return;
        }
        page.replyBox.value = '';
        // Answered: the reply is the conversation's last message now, and it waits no more.
        updateItem(entry, { nickname: entry.nickname.textContent, message: text, waiting: false });
        page.repliesOnTheWay++;
        postJson('/sim/page/reply', { buyerId: page.selected, text: text }).then(function (answer) {
            if (answer.rev > page.rev) page.rev = answer.rev;
        }).catch(function () { }).finally(function () { page.repliesOnTheWay--; });
        // A tracking report, fired and forgotten as the platform's pages do: its answer is never read.
        track({ event: 'reply', buyerId: page.selected });
        if (page.reloadAt === 'sent') {
            page.reloadAt = '';
            setTimeout(function () { page.leaving = true; location.reload(); }, 300);
        }
    }

    function apply(state) {
        if (state.reloadAt) page.reloadAt = state.reloadAt;
        if (state.newcomerWhenMeasured) page.newcomer = state.newcomerWhenMeasured;
        // A state may have been asked for before the last reply was recorded: while a reply is on
        // its way every state is, and once it is confirmed the older ones are.
        if (page.repliesOnTheWay > 0 || state.rev < page.rev) return;
        page.rev = state.rev;
        if (!state.signedIn) return;
        if (!page.workspace) buildWorkspace(state);
        setText(page.shopName, state.shop);
        setText(page.userName, state.user);
        setText(page.todayTab, '今日接待(' + state.todayCount + ')');
        updateError(state.error);
        updateList(state.conversations);
        if (page.selected) updateHistory(state.history);
    }

    function poll() {
        var url = '/sim/page/state?selected=' + encodeURIComponent(page.selected);
        fetch(url, { cache: 'no-store' })
            .then(function (r) { return r.json(); })
            .then(apply)
            .catch(function () { })
            .finally(function () { setTimeout(poll, POLL_MS); });
    }

    document.addEventListener('DOMContentLoaded', function () {
        wireLogin();
        var dialog = document.querySelector('.dialog-close');
        if (dialog) {
            dialog.addEventListener('click', function () {
                var layer = document.querySelector('.fullscreen-dialog-manager');
                if (layer) layer.remove();
            });
        }
        poll();
    });
})();
