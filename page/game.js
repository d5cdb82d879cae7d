/**
 * The sample coin gacha game: the player buys gacha pulls in the store, every pull drops a capsule
 * holding coins, and the coins and prizes are kept in the shell's save text.
 */
var CoinGame = (function () {
    'use strict';

    const SAVE_VERSION = 1;

    function newState() {
        return { coins: 0, pulls: 0, prizes: {}, ledger: new CoinBridge.CreditLedger() };
    }

    /** Reads a save text; null (nothing stored) gives a new game. Throws on a text it cannot read. */
    function parseSave(text) {
        const state = newState();
        if (text === null) return state;
        const saved = JSON.parse(text);
        if (!saved || saved.version !== SAVE_VERSION) throw new Error('unknown save text version');
        state.coins = Number.isSafeInteger(saved.coins) ? saved.coins : 0;
        state.pulls = Number.isSafeInteger(saved.pulls) ? saved.pulls : 0;
        for (const id of Object.keys(saved.prizes || {})) {
            if (Number.isSafeInteger(saved.prizes[id])) state.prizes[id] = saved.prizes[id];
        }
        state.ledger = new CoinBridge.CreditLedger(saved.credited);
        return state;
    }

    /** The save text: the credited transactions travel in the same text as the coins they paid for. */
    function serialize(state) {
        return JSON.stringify({
            version: SAVE_VERSION,
            coins: state.coins,
            pulls: state.pulls,
            prizes: state.prizes,
            credited: state.ledger.toJSON(),
        });
    }

    // FNV-1a over the UTF-16 units; good enough to spread transaction ids over the prize table.
    function hash(text) {
        let h = 0x811c9dc5;
        for (let i = 0; i < text.length; i++) {
            h ^= text.charCodeAt(i);
            h = Math.imul(h, 0x01000193) >>> 0;
        }
        return h;
    }

    function findProduct(config, productId) {
        return config.products.find((p) => p.id === productId) || null;
    }

    function machineFor(config, option) {
        return config.machines[option] || config.machines[1];
    }

    /**
     * The prizes of a delivery. They are drawn from the transaction id, so a delivery always holds
     * the same prizes however often the store repeats it.
     */
    function drawPrizes(config, product) {
        const item = findProduct(config, product.productId);
        if (!item) throw new Error('unknown product ' + product.productId);
        const prizes = machineFor(config, product.option).prizes;
        const total = prizes.reduce((sum, p) => sum + p.weight, 0);
        const drawn = [];
        for (let i = 0; i < item.pulls; i++) {
            let roll = hash(product.transactionID + '#' + i) % total;
            let k = 0;
            while (roll >= prizes[k].weight) roll -= prizes[k++].weight;
            drawn.push(prizes[k]);
        }
        return drawn;
    }

    /**
     * Credits a delivery to the state once. Returns the prizes and whether they were credited now
     * (false for a delivery that was credited before).
     */
    function applyDeposit(state, config, product) {
        const prizes = drawPrizes(config, product);
        const credited = state.ledger.credit(product, () => {
            for (const prize of prizes) {
                state.coins += prize.coins;
                state.prizes[prize.id] = (state.prizes[prize.id] || 0) + 1;
            }
            state.pulls += prizes.length;
        });
        return { credited: credited, prizes: prizes };
    }

    /**
     * Serves one "IapDepositItem": credits it once, stores the credit, then confirms it. The save
     * goes first, so a crash in between makes the store repeat the delivery, and the ledger in the
     * save text keeps the repeat from being credited twice. A delivery that cannot be credited is
     * left open in the store (the call throws and sends nothing).
     */
    function creditAndConfirm(state, config, product, bridge) {
        const result = applyDeposit(state, config, product);
        if (result.credited) bridge.setSaveData(serialize(state));
        bridge.confirm(product.productId);
        return result;
    }

    return { newState: newState, parseSave: parseSave, serialize: serialize, drawPrizes: drawPrizes,
             applyDeposit: applyDeposit, creditAndConfirm: creditAndConfirm, findProduct: findProduct,
             machineFor: machineFor };
})();

(function () {
    'use strict';
    if (typeof document === 'undefined') return;

    const config = COIN_GAME_CONFIG;
    const $ = (id) => document.getElementById(id);
    const ERROR_TEXTS = {
        101: 'No network connection.',
        201: 'The store is busy or not ready.',
        202: 'This product is not sold right now.',
        300: 'Purchasing is unavailable on this device.',
        301: 'An earlier purchase is still pending.',
        302: 'The product is unavailable.',
        303: 'The purchase signature was invalid.',
        305: 'The payment was declined.',
        306: 'The purchase was a duplicate.',
        307: 'The store reported an unknown failure.',
        391: 'The purchase was cancelled.',
        401: 'No unfinished purchase was found.',
        402: 'An unfinished purchase is still being delivered.',
    };

    let state = CoinGame.newState();
    let loaded = false;
    let storeState = 'waiting';
    let shownCoins = 0;
    const waitingDeposits = [];
    const catalogue = new Map();

    const bridge = new CoinBridge.Bridge({
        onError: (error, context) => notice('error', 'Bridge: ' + error.message + (context ? ' (' + context.slice(0, 60) + ')' : '')),
    });

    function notice(kind, text) {
        const list = $('notices');
        const li = document.createElement('li');
        li.className = kind;
        const time = new Date().toTimeString().slice(0, 8);
        li.textContent = time + '  ' + text;
        list.insertBefore(li, list.firstChild);
        while (list.children.length > 40) list.removeChild(list.lastChild);
        $('notice-count').textContent = String(Number($('notice-count').textContent) + 1);
    }

    function errorText(error) {
        if (error instanceof CoinBridge.BridgeError && error.code !== null) {
            const name = CoinBridge.IAP_ERROR_NAMES[error.code] || 'unknown';
            return 'Error ' + error.code + ' ' + name + ': ' + (ERROR_TEXTS[error.code] || 'purchase failed.');
        }
        return error.message;
    }

    function describe(key, value) {
        switch (key) {
            case 'OnApplicationFocus': return ['life', CoinBridge.parseBoolean(value) ? 'Focus gained' : 'Focus lost'];
            case 'OnApplicationPause': return ['life', CoinBridge.parseBoolean(value) ? 'Paused' : 'Resumed'];
            case 'OnDeepLink': return ['link', 'Deep link: ' + value];
            case 'SendAdjustLog': {
                try {
                    const a = JSON.parse(value);
                    return ['info', 'Attribution: adid=' + a.adid + ' idfa=' + (a.idfa || '(none)') + ' tracker=' + a.tracker_name];
                } catch (e) {
                    return ['error', 'Attribution unreadable: ' + value];
                }
            }
            case 'GetSaveData': return ['info', value === CoinBridge.NO_SAVE_DATA ? 'No save data: new game' : 'Save data loaded (' + value.length + ' chars)'];
            case 'IapInitializeFinished': return ['info', 'Store ready'];
            case 'IapInitializeFailed': return ['error', 'Store failed to start: ' + value];
            case 'IapStartPurchseFailed':
            case 'IapPurchseFailed':
            case 'IapForwardRemainPurchaseFailed':
                return ['error', key + ' ' + value + ' ' + (CoinBridge.IAP_ERROR_NAMES[value] || 'unknown code')];
            case 'IapFoundRemainProduct': return ['info', 'Unfinished purchase found: ' + value];
            case 'IapDepositItem': return ['info', 'Delivery arrived'];
            default: return ['info', key + ' ' + value];
        }
    }

    function render() {
        $('pulls').textContent = String(state.pulls);
        for (const el of document.querySelectorAll('[data-prize]')) {
            if (!(el instanceof HTMLElement)) continue;
            el.querySelector('b').textContent = String(state.prizes[el.dataset.prize] || 0);
        }
        animateCoins();
        const ready = loaded && bridge.isConnected();
        for (const item of config.products) {
            const button = /** @type {HTMLButtonElement} */ ($('buy-' + item.id));
            const info = catalogue.get(item.id);
            button.querySelector('.title').textContent = info ? info.localizedTitle || item.label : item.label;
            const waiting = storeState === 'waiting' ? 'loading…' : 'unavailable';
            button.querySelector('.price').textContent = info ? info.localizedPriceString : ready ? waiting : '—';
            button.disabled = !ready || !info || bridge.isPurchasing();
        }
        $('cancel').hidden = !bridge.isPurchasing();
    }

    function animateCoins() {
        const target = state.coins;
        const step = () => {
            if (shownCoins === target) return;
            const delta = Math.ceil(Math.abs(target - shownCoins) / 8);
            shownCoins += target > shownCoins ? delta : -delta;
            $('coins').textContent = shownCoins.toLocaleString('en-US');
            if (shownCoins !== target) requestAnimationFrame(step);
        };
        if (window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches) shownCoins = target;
        if (shownCoins === target) $('coins').textContent = target.toLocaleString('en-US');
        else requestAnimationFrame(step);
    }

    function reveal(prizes) {
        const tray = $('tray');
        const machine = $('machine');
        machine.classList.remove('spin');
        void machine.offsetWidth;
        machine.classList.add('spin');
        tray.textContent = '';
        prizes.forEach((prize, i) => {
            const capsule = document.createElement('div');
            capsule.className = 'capsule ' + prize.id;
            capsule.style.animationDelay = (0.6 + i * 0.15) + 's';
            capsule.title = prize.name + ' +' + prize.coins;
            capsule.innerHTML = '<span></span><em>+' + prize.coins + '</em>';
            tray.appendChild(capsule);
        });
        const best = prizes.reduce((a, b) => (b.coins > a.coins ? b : a));
        const sum = prizes.reduce((s, p) => s + p.coins, 0);
        $('banner').textContent = best.name + '!  +' + sum.toLocaleString('en-US') + ' coins';
    }

    function handleDeposit(product) {
        if (!loaded) {
            waitingDeposits.push(product);
            return;
        }
        let result;
        try {
            result = CoinGame.creditAndConfirm(state, config, product, bridge);
        } catch (e) {
            notice('error', 'Not credited: ' + e.message);
            return;
        }
        if (result.credited) {
            reveal(result.prizes);
            notice('good', 'Credited ' + product.productId + ' (' + product.transactionID + '), ' + result.prizes.length + (result.prizes.length === 1 ? ' pull' : ' pulls'));
        } else {
            notice('info', 'Already credited ' + product.transactionID + ': confirming again');
        }
        render();
    }

    async function buy(item) {
        if (bridge.isPurchasing()) return;
        const request = bridge.purchase(item.id, item.gachaId);
        render();
        try {
            const outcome = await request;
            if (outcome.type === 'remain') {
                notice('info', 'Delivering an unfinished purchase first (' + outcome.productId + ')');
                const forwarding = bridge.forwardRemain();
                render();
                await forwarding;
                $('banner').textContent = 'Your earlier purchase arrived. Tap again to buy.';
            }
        } catch (e) {
            // Failures the shell sent are in the notice panel already; page-side ones are not.
            if (!(e instanceof CoinBridge.BridgeError)) notice('error', errorText(e));
            $('banner').textContent = errorText(e);
        }
        render();
    }

    let resetArmed = null;
    function reset() {
        if (!resetArmed) {
            $('reset').textContent = 'Tap again to erase';
            resetArmed = setTimeout(() => {
                resetArmed = null;
                $('reset').textContent = 'Reset';
            }, 3000);
            return;
        }
        clearTimeout(resetArmed);
        resetArmed = null;
        $('reset').textContent = 'Reset';
        bridge.deleteSaveData();
        state = CoinGame.newState();
        $('tray').textContent = '';
        $('banner').textContent = 'A fresh start!';
        notice('info', 'Save data deleted');
        render();
    }

    function buildShop() {
        const shop = $('shop');
        for (const item of config.products) {
            const button = document.createElement('button');
            button.id = 'buy-' + item.id;
            button.className = 'buy' + (item.gachaId !== 1 ? ' festival' : '');
            button.innerHTML = '<span class="title"></span><span class="pulls"></span><span class="price"></span>';
            button.querySelector('.pulls').textContent = item.pulls + (item.pulls === 1 ? ' pull' : ' pulls') + ' · ' + CoinGame.machineFor(config, item.gachaId).name;
            button.addEventListener('click', () => buy(item));
            shop.appendChild(button);
        }
        const shelf = $('shelf');
        const seen = new Set();
        for (const key of Object.keys(config.machines)) {
            for (const prize of config.machines[key].prizes) {
                if (seen.has(prize.id)) continue;
                seen.add(prize.id);
                const el = document.createElement('div');
                el.className = 'prize ' + prize.id;
                el.dataset.prize = prize.id;
                el.innerHTML = '<i></i><span></span><b>0</b>';
                el.querySelector('span').textContent = prize.name;
                shelf.appendChild(el);
            }
        }
    }

    async function boot() {
        buildShop();
        bridge.on('*', (value, key) => {
            const d = describe(key, value);
            notice(d[0], d[1]);
        });
        bridge.onDeposit(handleDeposit);
        bridge.install(window);
        $('cancel').addEventListener('click', () => {
            bridge.cancelPurchase();
            render();
        });
        $('reset').addEventListener('click', reset);
        $('news').addEventListener('click', () => {
            bridge.jumpUrl(config.links.news);
            notice('link', 'Opening ' + config.links.news);
        });
        $('connect').addEventListener('click', () => {
            bridge.sorvaniConnect(config.links.hostApp);
            notice('link', 'Opening Sorvani; without the app its store page opens in a second');
        });
        $('notice-toggle').addEventListener('click', () => $('panel').classList.toggle('open'));
        render();

        if (!bridge.isConnected()) {
            $('banner').textContent = 'Open this page in coin-shell to play.';
            notice('error', 'window.CoinShell is missing: nothing can be bought or saved');
            return;
        }
        try {
            state = CoinGame.parseSave(await bridge.getSaveData());
        } catch (e) {
            notice('error', 'Save data unreadable, starting over: ' + e.message);
            state = CoinGame.newState();
        }
        loaded = true;
        shownCoins = state.coins;
        $('banner').textContent = state.pulls ? 'Welcome back!' : 'Buy a pull to spin the machine!';
        render();
        bridge.gameStatus('UserReady');
        for (const product of waitingDeposits.splice(0)) handleDeposit(product);
        try {
            const infos = await bridge.initialize(config.products.map((p) => p.id));
            for (const info of infos) catalogue.set(info.productId, info);
            storeState = 'ready';
            const missing = config.products.filter((p) => !catalogue.has(p.id));
            if (missing.length) notice('error', 'Not in the store: ' + missing.map((p) => p.id).join(', '));
        } catch (e) {
            storeState = 'failed';
            if (!(e instanceof CoinBridge.BridgeError)) notice('error', errorText(e));
        }
        render();
    }

    boot();
})();
