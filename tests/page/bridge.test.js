'use strict';
// The page-side bridge module: the envelope in both directions, the delivery script's receiver, and
// the pairing of answers with the requests that wait for them.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const CoinBridge = require(path.join(__dirname, '../../page/coin-bridge.js'));

// A bridge whose sends are recorded as decoded messages, and a helper that delivers a message the
// way the shell does: by evaluating the delivery script against the installed receiver.
function fixture() {
    const sent = [];
    const errors = [];
    const bridge = new CoinBridge.Bridge({
        post: (text) => sent.push(Object.assign({ text: text }, CoinBridge.decodeEnvelope(text))),
        onError: (e) => errors.push(e),
    });
    const root = {};
    bridge.install(root);
    const deliver = (key, value) => {
        const script = "myGameInstance.SendMessage('NativeMessageMediator', 'OnWebViewMessage', '" +
            CoinBridge.encodeEnvelope(key, value) + "');";
        return new Function('myGameInstance', 'return ' + script)(root.myGameInstance);
    };
    return { bridge, sent, errors, deliver, root };
}

// A save text may begin with U+FEFF, which a default TextDecoder would strip as a byte-order mark.
const TEXTS = ['', 'ab', 'say "hi" \\ \'quoted\'\nnext\r\tline', '🎰 コイン ガチャ', '\u0000\u007f\u0080\uffff',
    '\ufeff{"coins":3}', '\ufeff\ufeff'];

test('envelope is compact JSON, key first, one byte value per UTF-8 byte, and round-trips', () => {
    for (const text of TEXTS) {
        const envelope = CoinBridge.encodeEnvelope('OnDeepLink', text);
        const bytes = Array.from(Buffer.from(text, 'utf8'));
        assert.equal(envelope, '{"key":"OnDeepLink","value":[' + bytes.join(',') + ']}');
        assert.deepEqual(CoinBridge.decodeEnvelope(envelope), { key: 'OnDeepLink', value: text });
        // The shell places the envelope between single quotes unescaped: it must hold none of these.
        assert.doesNotMatch(envelope, /['\\\n\r]/);
    }
});

test('decoding fills absent members and replaces invalid UTF-8', () => {
    const cases = [
        ['{"key":"K"}', { key: 'K', value: '' }],
        ['{"key":"K","value":null}', { key: 'K', value: '' }],
        ['{"value":[97]}', { key: '', value: 'a' }],
        ['{ "value" : [ 98 ], "key" : "K" }', { key: 'K', value: 'b' }],
        ['{"key":"K","value":[255,97,237,160,128]}', { key: 'K', value: '\ufffda\ufffd\ufffd\ufffd' }],
    ];
    for (const [text, expected] of cases) assert.deepEqual(CoinBridge.decodeEnvelope(text), expected, text);
    for (const bad of ['ua=Mozilla/5.0', '[1]', 'null', '{"key":1}', '{"value":"ab"}',
                       '{"value":[256]}', '{"value":[-1]}', '{"value":[1.5]}', '{"value":["1"]}']) {
        assert.throws(() => CoinBridge.decodeEnvelope(bad), bad);
    }
    assert.throws(() => CoinBridge.encodeEnvelope('K', 5), TypeError);
});

test('the receiver routes only OnWebViewMessage of NativeMessageMediator, and survives bad input', () => {
    const f = fixture();
    const got = [];
    f.bridge.on('OnDeepLink', (v) => got.push(['link', v]));
    f.bridge.on('*', (v, k) => got.push(['any', k, v]));
    f.bridge.on('OnDeepLink', () => { throw new Error('listener fault'); });
    assert.equal(f.deliver('OnDeepLink', 'sorv://x?a=1&b=\'2\''), true);
    assert.equal(f.root.myGameInstance.SendMessage('Other', 'OnWebViewMessage', '{"key":"OnDeepLink","value":[]}'), false);
    assert.equal(f.root.myGameInstance.SendMessage('NativeMessageMediator', 'Other', '{"key":"OnDeepLink","value":[]}'), false);
    assert.equal(f.root.myGameInstance.SendMessage('NativeMessageMediator', 'OnWebViewMessage', 'ua=WebKit'), false);
    assert.deepEqual(got, [['any', 'OnDeepLink', 'sorv://x?a=1&b=\'2\''], ['link', 'sorv://x?a=1&b=\'2\'']]);
    assert.deepEqual(f.errors.map((e) => e.constructor.name + ' ' + (e instanceof SyntaxError ? '' : e.message)),
                     ['Error listener fault', 'SyntaxError ']);
});

test('deliveries kept by a stand-in receiver before installation are passed on in order', () => {
    const bridge = new CoinBridge.Bridge({ post: () => {} });
    const got = [];
    bridge.on('*', (v, k) => got.push(k + '=' + v));
    const root = { myGameInstance: { pending: [
        ['NativeMessageMediator', 'OnWebViewMessage', CoinBridge.encodeEnvelope('OnApplicationFocus', 'True')],
        ['Other', 'OnWebViewMessage', CoinBridge.encodeEnvelope('OnDeepLink', 'x')],
        ['NativeMessageMediator', 'OnWebViewMessage', CoinBridge.encodeEnvelope('OnDeepLink', 'y')],
    ] } };
    bridge.install(root);
    assert.deepEqual(got, ['OnApplicationFocus=True', 'OnDeepLink=y']);
});

test('typed events read booleans and records', () => {
    const f = fixture();
    const got = [];
    f.bridge.onFocus((b) => got.push(b));
    f.bridge.onPause((b) => got.push(b));
    f.bridge.onAttribution((a) => got.push(a.tracker_name));
    f.deliver('OnApplicationFocus', 'True');
    f.deliver('OnApplicationFocus', 'False');
    f.deliver('OnApplicationPause', 'True');
    f.deliver('SendAdjustLog', '{"adid":"a","idfa":"","tracker_name":"Organic"}');
    assert.deepEqual(got, [true, false, true, 'Organic']);
});

test('requests send their messages and settle on their answers', async () => {
    const f = fixture();
    const save = f.bridge.getSaveData();
    const save2 = f.bridge.getSaveData();
    f.deliver('GetSaveData', '(null)');
    f.deliver('GetSaveData', '{"coins":3}');
    assert.equal(await save, null);
    assert.equal(await save2, '{"coins":3}');

    const init = f.bridge.initialize(['p1', 'p2']);
    f.deliver('IapInitializeFinished', '{"productInfos":[{"productId":"p1","localizedPriceString":"¥120"}]}');
    assert.deepEqual((await init).map((i) => i.localizedPriceString), ['¥120']);
    const failing = f.bridge.initialize(['p1']);
    f.deliver('IapInitializeFailed', 'PurchasingUnavailable');
    await assert.rejects(failing, { name: 'BridgeError', key: 'IapInitializeFailed', code: null });
    await assert.rejects(f.bridge.initialize([]), TypeError);

    f.bridge.setSaveData('{"a":"b"}');
    f.bridge.confirm('p1');
    assert.deepEqual(f.sent.map((m) => [m.key, m.value]), [
        ['GetSaveData', ''], ['GetSaveData', ''], ['IapInitialize', '{"productIds":["p1","p2"]}'],
        ['IapInitialize', '{"productIds":["p1"]}'], ['SetSaveData', '{"a":"b"}'], ['IapConfirmProduct', 'p1']]);
});

test('a purchase resolves with its deposit or the remain purchase, and rejects with the error code', async () => {
    const deposit = '{"productId":"p1","transactionID":"t1","receipt":"r","option":"10"}';
    const cases = [
        ['IapDepositItem', deposit, { type: 'deposit', product: JSON.parse(deposit) }],
        ['IapFoundRemainProduct', 'p0', { type: 'remain', productId: 'p0' }],
        ['IapStartPurchseFailed', '101', 101],
        ['IapStartPurchseFailed', '202', 202],
        ['IapPurchseFailed', '391', 391],
    ];
    for (const [key, value, expected] of cases) {
        const f = fixture();
        const request = f.bridge.purchase('p1', 10);
        assert.deepEqual([f.sent[0].key, f.sent[0].value], ['IapPurchaseProduct', '{"productId":"p1","gachaId":10}']);
        // Only one purchase waits at a time: answers carry no request id to tell two apart.
        await assert.rejects(f.bridge.purchase('p2', 1), /already waiting/);
        f.deliver('IapForwardRemainPurchaseFailed', '401');
        assert.equal(f.bridge.isPurchasing(), true, 'a forward failure does not answer a purchase');
        f.deliver(key, value);
        if (typeof expected === 'number') await assert.rejects(request, { name: 'BridgeError', key, code: expected });
        else assert.deepEqual(await request, expected);
        assert.equal(f.bridge.isPurchasing(), false);
        assert.equal(f.sent.length, 1);
    }
});

test('forwarding a remain purchase resolves with its deposit or rejects with the code; cancel gives up', async () => {
    const f = fixture();
    const forward = f.bridge.forwardRemain();
    f.deliver('IapFoundRemainProduct', 'p0');
    f.deliver('IapDepositItem', '{"productId":"p0","transactionID":"t0","receipt":"","option":"7"}');
    assert.equal((await forward).option, '7');
    const refused = f.bridge.forwardRemain();
    f.deliver('IapForwardRemainPurchaseFailed', '402');
    await assert.rejects(refused, { code: 402, message: 'IapForwardRemainPurchaseFailed 402 RestoreProcessing' });

    const waiting = f.bridge.purchase('p1', 1);
    f.bridge.cancelPurchase();
    await assert.rejects(waiting, /cancelled/);
    assert.deepEqual(f.sent.map((m) => m.key),
        ['IapForwardRemainPurchase', 'IapForwardRemainPurchase', 'IapPurchaseProduct', 'IapCancelProduct']);
});

test('a request whose send fails rejects at once and frees its slot', async () => {
    const bridge = new CoinBridge.Bridge({ post: () => { throw new Error('no shell'); } });
    await assert.rejects(bridge.purchase('p1', 1), /no shell/);
    assert.equal(bridge.isPurchasing(), false);
    await assert.rejects(bridge.getSaveData(), /no shell/);
    await assert.rejects(bridge.initialize(['p1']), /no shell/);
});

test('the ledger credits each transaction once, also after a round trip through the save text', () => {
    const ledger = new CoinBridge.CreditLedger();
    let coins = 0;
    const add = () => { coins += 100; };
    const t1 = { productId: 'p1', transactionID: 't1' };
    assert.equal(ledger.credit(t1, add), true);
    assert.equal(ledger.credit(t1, add), false);
    assert.equal(coins, 100);
    assert.throws(() => ledger.credit({ productId: 'p1', transactionID: 't2' }, () => { throw new Error('full'); }), /full/);
    assert.equal(ledger.has('t2'), false, 'a credit that failed is not recorded');
    assert.throws(() => ledger.credit({ productId: 'p1', transactionID: '' }, add), TypeError);

    const restored = new CoinBridge.CreditLedger(JSON.parse(JSON.stringify(ledger)));
    assert.equal(restored.credit(t1, add), false);
    assert.equal(restored.credit({ transactionID: 't3' }, add), true);
    assert.equal(coins, 200);

    const small = new CoinBridge.CreditLedger(['a', 'b', 'c'], { limit: 2 });
    assert.deepEqual(small.toJSON(), ['b', 'c']);
});

test('the type declarations name every export of the module and nothing else', () => {
    const fs = require('node:fs');
    const declared = fs.readFileSync(path.join(__dirname, '../../page/coin-bridge.d.ts'), 'utf8')
        .split('\n').map((line) => /^export declare (?:const|function|class) (\w+)/.exec(line)).filter(Boolean).map((m) => m[1]);
    assert.deepEqual(declared.sort(), Object.keys(CoinBridge).sort());
});
