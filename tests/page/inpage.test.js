'use strict';
// The in-page test store: the conversation a page has with coin-shell, answered inside the page when
// the shell is absent. Each case drives the store with the page's messages and reads what it delivers,
// in order, with the timers stepped by hand.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const CoinBridge = require(path.join(__dirname, '../../page/coin-bridge.js'));

const PULL = 'com.sorvani.coin.gacha';
const TEN = 'com.sorvani.coin.gacha10';

// Timers run when run() is called, in the order of their due time.
function clock() {
    let now = 1000;
    let queue = [];
    let next = 1;
    return {
        now: () => now,
        timers: {
            setTimeout: (fn, ms) => { const id = next++; queue.push({ id, at: now + (ms || 0), fn }); return id; },
            clearTimeout: (id) => { queue = queue.filter((t) => t.id !== id); },
        },
        run(ms) {
            const until = now + (ms || 0);
            for (;;) {
                queue.sort((a, b) => a.at - b.at || a.id - b.id);
                if (!queue.length || queue[0].at > until) break;
                const t = queue.shift();
                now = Math.max(now, t.at);
                t.fn();
            }
            now = until;
        },
    };
}

function memory() {
    const items = new Map();
    return { getItem: (k) => (items.has(k) ? items.get(k) : null), setItem: (k, v) => items.set(k, v), removeItem: (k) => items.delete(k) };
}

// One document: a store over the given storage, and the page's side of it.
function page(storage, time, options) {
    const got = [];
    const store = new CoinBridge.InPageStore(Object.assign({
        storage, timers: time.timers, now: time.now,
        deliver: (text) => got.push(CoinBridge.decodeEnvelope(text)),
    }, options || {}));
    const send = (key, value) => store.post(CoinBridge.encodeEnvelope(key, typeof value === 'string' ? value : JSON.stringify(value)));
    const take = (ms) => { time.run(ms); return got.splice(0).map((m) => m.key + ' ' + String(m.key === 'IapDepositItem' ? JSON.parse(m.value).option : m.value).slice(0, 60)); };
    const deposit = () => { time.run(); const d = got.filter((m) => m.key === 'IapDepositItem').pop(); got.length = 0; return JSON.parse(d.value); };
    return { store, send, take, deposit, got };
}

test('answers are read as --store-answer reads them', () => {
    assert.deepEqual(CoinBridge.parseStoreAnswers('approve,cancel,PaymentDeclined,defer,defer:5s'), [
        { kind: 'approve' }, { kind: 'fail', reason: 4 }, { kind: 'fail', reason: 5 },
        { kind: 'defer', delayMs: 2000 }, { kind: 'defer', delayMs: 5000 }]);
    for (const bad of ['', 'yes', 'approve,', 'Approve', 'defer:5']) {
        assert.throws(() => CoinBridge.parseStoreAnswers(bad), TypeError, bad);
    }
});

test('a purchase, its confirmation and the scripted sequence with the last answer repeating', () => {
    const time = clock();
    const p = page(memory(), time, { answers: 'approve,PaymentDeclined,cancel' });
    p.send('GetSaveData', '');
    p.send('IapInitialize', { productIds: [PULL, 'com.example.unknown'] });
    assert.deepEqual(p.take().map((m) => m.slice(0, 40)), ['GetSaveData (null)', 'IapInitializeFinished {"productInfos":[{']);
    p.send('IapPurchaseProduct', { productId: PULL, gachaId: 12 });
    p.send('IapPurchaseProduct', { productId: PULL, gachaId: 13 });
    const d = p.deposit();
    assert.equal(d.option, '12');
    assert.match(d.transactionID, /^T[0-9a-f]{24}$/);
    assert.equal(JSON.parse(d.receipt).transactionId, d.transactionID);
    assert.deepEqual(p.take(), []);
    // The second request came while the first was with the store: 201, before the deposit.
    p.send('IapPurchaseProduct', { productId: PULL, gachaId: 14 });
    assert.deepEqual(p.take(), ['IapStartPurchseFailed 201']);
    p.send('SetSaveData', '{"coins":10}');
    p.send('IapConfirmProduct', PULL);
    p.send('IapPurchaseProduct', { productId: PULL, gachaId: 15 });
    // A request while the store answers the purchase is refused before the product is looked at.
    p.send('IapPurchaseProduct', { productId: 'com.example.unknown', gachaId: 1 });
    assert.deepEqual(p.take(), ['IapStartPurchseFailed 201', 'IapPurchseFailed 305']);
    p.send('IapPurchaseProduct', { productId: 'com.example.unknown', gachaId: 1 });
    assert.deepEqual(p.take(), ['IapStartPurchseFailed 202']);
    for (let i = 0; i < 2; i++) {
        p.send('IapPurchaseProduct', { productId: PULL, gachaId: 16 });
        assert.deepEqual(p.take(), ['IapPurchseFailed 391']);
    }
    assert.deepEqual(p.store.transactions(), []);
    p.send('GetSaveData', '');
    assert.deepEqual(p.take(), ['GetSaveData {"coins":10}']);
});

test('an unconfirmed deposit is a remain purchase of the next document, forwarded with its option', () => {
    const time = clock();
    const storage = memory();
    const first = page(storage, time, { answers: 'approve' });
    first.send('IapInitialize', { productIds: [PULL, TEN] });
    first.send('IapPurchaseProduct', { productId: TEN, gachaId: 7 });
    const paid = first.deposit();
    // A reload: a new document with the same storage.
    const next = page(storage, time, { answers: 'approve' });
    next.send('IapForwardRemainPurchase', '');
    next.send('IapInitialize', { productIds: [PULL, TEN] });
    next.take();
    next.send('IapPurchaseProduct', { productId: PULL, gachaId: 1 });
    assert.deepEqual(next.take(), ['IapFoundRemainProduct com.sorvani.coin.gacha10']);
    next.send('IapForwardRemainPurchase', '');
    const again = next.deposit();
    assert.deepEqual(again, paid);
    next.send('IapForwardRemainPurchase', '');
    next.send('IapPurchaseProduct', { productId: PULL, gachaId: 1 });
    assert.deepEqual(next.take(), ['IapForwardRemainPurchaseFailed 402', 'IapStartPurchseFailed 201']);
    next.send('IapConfirmProduct', TEN);
    next.send('IapForwardRemainPurchase', '');
    assert.deepEqual(next.take(), ['IapForwardRemainPurchaseFailed 401']);
    next.send('IapPurchaseProduct', { productId: PULL, gachaId: 2 });
    assert.equal(next.deposit().option, '2');
});

test('a cancelled deposit and a cancelled forward wait to be forwarded again', () => {
    const time = clock();
    const p = page(memory(), time, { answers: 'approve' });
    p.send('IapInitialize', { productIds: [PULL] });
    p.send('IapPurchaseProduct', { productId: PULL, gachaId: 3 });
    const paid = p.deposit();
    p.send('IapCancelProduct', '');
    p.send('IapPurchaseProduct', { productId: PULL, gachaId: 4 });
    assert.deepEqual(p.take(), ['IapFoundRemainProduct com.sorvani.coin.gacha']);
    p.send('IapForwardRemainPurchase', '');
    p.take();
    p.send('IapCancelProduct', '');
    p.send('IapForwardRemainPurchase', '');
    assert.deepEqual(p.deposit(), paid);
});

test('a deferred purchase: a cancel ends the wait, and the approval arrives as a remain purchase, also after a reload', () => {
    const time = clock();
    const storage = memory();
    const p = page(storage, time, { answers: 'defer:5s,approve' });
    p.send('IapInitialize', { productIds: [PULL, TEN] });
    p.take();
    p.send('IapPurchaseProduct', { productId: TEN, gachaId: 9 });
    assert.deepEqual(p.take(1000), []);
    p.send('IapPurchaseProduct', { productId: PULL, gachaId: 1 });
    assert.deepEqual(p.take(), ['IapStartPurchseFailed 201']);
    p.send('IapCancelProduct', '');
    p.send('IapPurchaseProduct', { productId: PULL, gachaId: 1 });
    const bought = p.deposit();
    p.send('IapConfirmProduct', PULL);
    assert.equal(bought.option, '1');
    // The page reloads before the approval; the new document finds it once it is due.
    const next = page(storage, time, {});
    next.send('IapInitialize', { productIds: [PULL, TEN] });
    next.take(1000);
    next.send('IapForwardRemainPurchase', '');
    assert.deepEqual(next.take(), ['IapForwardRemainPurchaseFailed 401']);
    time.run(4000);
    next.send('IapForwardRemainPurchase', '');
    assert.equal(next.deposit().option, '9');
    next.send('IapConfirmProduct', TEN);
    assert.deepEqual(next.store.transactions(), []);
});

test('a deferred purchase still waited for is deposited when approved', () => {
    const time = clock();
    const p = page(memory(), time, { answers: 'defer' });
    p.send('IapInitialize', { productIds: [PULL] });
    p.take();
    p.send('IapPurchaseProduct', { productId: PULL, gachaId: 5 });
    assert.deepEqual(p.take(1999), []);
    assert.deepEqual(p.take(1), ['IapDepositItem 5']);
});

test('without scripted answers the player is asked, and a refusal is a cancel', () => {
    const time = clock();
    const asked = [];
    let yes = false;
    const p = page(memory(), time, { ask: (q) => { asked.push(q); return yes; } });
    p.send('IapInitialize', { productIds: [PULL] });
    p.send('IapPurchaseProduct', { productId: PULL, gachaId: 1 });
    assert.deepEqual(p.take().slice(1), ['IapPurchseFailed 391']);
    yes = true;
    p.send('IapPurchaseProduct', { productId: PULL, gachaId: 1 });
    assert.deepEqual(p.take(), ['IapDepositItem 1']);
    assert.match(asked[0], /^Buy 1 pull for \$0\.99\?/);
});

test('an own configuration: its catalogue, and only its gacha products carry an option when forwarded', () => {
    const time = clock();
    const storage = memory();
    const config = {
        productIds: { PRODUCT_ID_GACHA: 'com.example.coins100' },
        store: { catalogue: [
            { id: 'com.example.coins100', title: '100 coins', priceAmount: 1.5, formattedPrice: '€1.50', currency: 'EUR' },
            { id: 'com.example.skin', title: 'A skin', priceAmount: 3, formattedPrice: '€3.00', currency: 'EUR' },
            { id: 'com.example.sold-out', available: false }] },
    };
    const p = page(storage, time, { answers: 'approve' });
    p.store.configure(config);
    p.send('IapInitialize', { productIds: ['com.example.coins100', 'com.example.skin', 'com.example.sold-out', PULL] });
    time.run();
    const infos = JSON.parse(p.got.splice(0)[0].value).productInfos;
    assert.deepEqual(infos.map((i) => [i.productId, i.localizedPriceString, i.localizedPrice]),
        [['com.example.coins100', '€1.50', '1.5'], ['com.example.skin', '€3.00', '3'], ['com.example.sold-out', '', '0']]);
    p.send('IapPurchaseProduct', { productId: 'com.example.sold-out', gachaId: 1 });
    p.send('IapPurchaseProduct', { productId: PULL, gachaId: 1 });
    assert.deepEqual(p.take(), ['IapStartPurchseFailed 202', 'IapStartPurchseFailed 202']);
    p.send('IapPurchaseProduct', { productId: 'com.example.skin', gachaId: 4 });
    assert.equal(p.deposit().option, '4');
    p.send('IapPurchaseProduct', { productId: 'com.example.coins100', gachaId: 1 });
    p.take();
    const next = page(storage, time, { answers: 'approve' });
    next.store.configure(config);
    next.send('IapInitialize', { productIds: ['com.example.coins100', 'com.example.skin'] });
    next.take();
    next.send('IapForwardRemainPurchase', '');
    assert.deepEqual(next.take(), ['IapDepositItem null']);
});

test('requests it cannot read are not answered', () => {
    const time = clock();
    const p = page(memory(), time, { answers: 'approve' });
    const errors = [];
    const saved = console.error;
    console.error = (text) => errors.push(String(text));
    try {
        p.store.post('not json');
        p.send('IapInitialize', { productIds: [] });
        p.send('IapInitialize', { productIds: [1] });
        p.send('IapInitialize', { productIds: [PULL] });
        p.take();
        for (const bad of [{ productId: 1 }, { productId: PULL, gachaId: 1.5 }, { productId: PULL, gachaId: '1' }, { productId: PULL, gachaId: 2 ** 31 }]) {
            p.send('IapPurchaseProduct', bad);
        }
        assert.deepEqual(p.take(), []);
        assert.equal(errors.length, 6);
    } finally {
        console.error = saved;
    }
});

test('a page that leaves before the store answers finds the approved purchase open in its next document', () => {
    const time = clock();
    const storage = memory();
    const first = page(storage, time, { answers: 'approve' });
    first.send('IapInitialize', { productIds: [PULL] });
    first.take();
    first.send('IapPurchaseProduct', { productId: PULL, gachaId: 6 });
    // No timer of the first document runs: it is gone.
    const next = page(storage, clock(), { answers: 'approve' });
    next.send('IapInitialize', { productIds: [PULL] });
    next.take();
    next.send('IapPurchaseProduct', { productId: PULL, gachaId: 1 });
    assert.deepEqual(next.take(), ['IapFoundRemainProduct com.sorvani.coin.gacha']);
    next.send('IapForwardRemainPurchase', '');
    assert.deepEqual(next.take(), ['IapDepositItem 6']);
});

test('focus and pause notices follow the page: hidden pauses and takes the focus, shown gives both back', () => {
    const time = clock();
    const p = page(memory(), time, {});
    const listeners = {};
    const on = (target) => (name, fn) => { listeners[target + name] = fn; };
    const doc = { visibilityState: 'visible', hasFocus: () => true, addEventListener: on('doc:') };
    p.store.watch({ document: doc, addEventListener: on('win:') });
    doc.visibilityState = 'hidden';
    listeners['doc:visibilitychange']();
    doc.visibilityState = 'visible';
    listeners['doc:visibilitychange']();
    listeners['win:blur']();
    listeners['win:blur']();
    listeners['win:focus']();
    assert.deepEqual(p.take(), ['OnApplicationPause True', 'OnApplicationFocus False', 'OnApplicationPause False',
        'OnApplicationFocus True', 'OnApplicationFocus False', 'OnApplicationFocus True']);
});

test('outside a browser there is no in-page store', () => {
    assert.equal(CoinBridge.inPageStore(), null);
});
