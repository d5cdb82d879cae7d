'use strict';
// The bundled page script as the shell loads it: the game's crediting of deliveries, which must
// survive restarts through the save text and never credit one transaction twice.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

// Arrays made inside the page's context are compared after Array.from, which builds them here.
function loadPage() {
    const context = vm.createContext({ TextEncoder, TextDecoder });
    vm.runInContext(fs.readFileSync(path.join(__dirname, '../../page/index.js'), 'utf8'), context);
    return context;
}

const page = loadPage();
const { CoinGame, COIN_GAME_CONFIG: config } = page;
const deposit = (productId, transactionID, option) => ({ productId, transactionID, receipt: 'r', option });

test('the catalogue holds the three gacha products', () => {
    assert.deepEqual(Array.from(config.products, (p) => p.id),
        ['com.sorvani.coin.gacha', 'com.sorvani.coin.gacha10', 'com.sorvani.coin.campaign.gacha10']);
});

test('a delivery is credited once, across a restart through the save text', () => {
    let state = CoinGame.parseSave(null);
    const ten = deposit('com.sorvani.coin.gacha10', 'txn-10', '1');
    const first = CoinGame.applyDeposit(state, config, ten);
    assert.equal(first.credited, true);
    assert.equal(first.prizes.length, 10);
    const coins = first.prizes.reduce((s, p) => s + p.coins, 0);
    assert.equal(state.coins, coins);
    assert.equal(CoinGame.applyDeposit(state, config, ten).credited, false);

    // The store repeats an unconfirmed delivery after a restart: the saved ledger recognises it.
    state = CoinGame.parseSave(CoinGame.serialize(state));
    assert.equal(state.coins, coins);
    assert.equal(state.pulls, 10);
    const again = CoinGame.applyDeposit(state, config, ten);
    assert.equal(again.credited, false);
    assert.equal(state.coins, coins);

    const one = CoinGame.applyDeposit(state, config, deposit('com.sorvani.coin.gacha', 'txn-1', '1'));
    assert.equal(one.credited, true);
    assert.equal(state.coins, coins + one.prizes[0].coins);
    assert.equal(state.pulls, 11);
});

test('a deposit is saved before it is confirmed, and a repeat after a restart is only confirmed', () => {
    const sent = [];
    const bridge = new page.CoinBridge.Bridge({ post: (text) => sent.push(page.CoinBridge.decodeEnvelope(text)) });
    const keys = () => sent.splice(0).map((m) => m.key + ' ' + (m.key === 'SetSaveData' ? JSON.parse(m.value).coins : m.value));
    const ten = deposit('com.sorvani.coin.gacha10', 'txn-A', '1');
    let state = CoinGame.newState();
    const coins = CoinGame.creditAndConfirm(state, config, ten, bridge).prizes.reduce((s, p) => s + p.coins, 0);
    assert.deepEqual(keys(), ['SetSaveData ' + coins, 'IapConfirmProduct com.sorvani.coin.gacha10']);

    // Killed before the confirmation reached the store: the next run loads the saved text and
    // gets the same transaction again as a remain purchase.
    state = CoinGame.parseSave(CoinGame.serialize(state));
    assert.equal(CoinGame.creditAndConfirm(state, config, ten, bridge).credited, false);
    assert.deepEqual(keys(), ['IapConfirmProduct com.sorvani.coin.gacha10']);
    assert.equal(state.coins, coins);

    assert.throws(() => CoinGame.creditAndConfirm(state, config, deposit('other', 'txn-B', '1'), bridge));
    assert.deepEqual(keys(), [], 'a delivery the game cannot credit stays open');
});

test('prizes follow the transaction and the machine named by the option', () => {
    const a = CoinGame.drawPrizes(config, deposit('com.sorvani.coin.campaign.gacha10', 'txn-7', '2'));
    const b = CoinGame.drawPrizes(config, deposit('com.sorvani.coin.campaign.gacha10', 'txn-7', '2'));
    assert.deepEqual(a, b);
    const festival = new Set(config.machines[2].prizes.map((p) => p.id));
    assert.ok(a.every((p) => festival.has(p.id)));
    // Many transactions reach every prize of the table, so the draw is not stuck on one entry.
    const seen = new Set();
    for (let i = 0; i < 200; i++) {
        for (const p of CoinGame.drawPrizes(config, deposit('com.sorvani.coin.gacha10', 'T' + i, '1'))) seen.add(p.id);
    }
    assert.deepEqual([...seen].sort(), Array.from(config.machines[1].prizes, (p) => p.id).sort());
});

test('an unknown product or an unreadable save text is refused, not credited', () => {
    const state = CoinGame.newState();
    assert.throws(() => CoinGame.applyDeposit(state, config, deposit('other', 't', '1')), /unknown product/);
    assert.equal(state.coins, 0);
    for (const bad of ['{', '{"version":2}', '"text"']) assert.throws(() => CoinGame.parseSave(bad), bad);
});
