// Built by scripts/build-page from page/config.js page/coin-bridge.js page/game.js; edit those files, not this one.

// ---- config.js ----
/**
 * Settings of the sample coin gacha game. Change the product ids here to match the store's catalogue.
 */
var COIN_GAME_CONFIG = {
    // The catalogue sent with "IapInitialize". gachaId picks the machine whose prize table a delivery
    // is drawn from; it travels with the purchase and comes back as the delivery's option.
    products: [
        { id: 'com.sorvani.coin.gacha', pulls: 1, gachaId: 1, label: '1 pull' },
        { id: 'com.sorvani.coin.gacha10', pulls: 10, gachaId: 1, label: '10 pulls' },
        { id: 'com.sorvani.coin.campaign.gacha10', pulls: 10, gachaId: 2, label: 'Festival 10' },
    ],
    machines: {
        1: {
            name: 'Lucky Coin',
            prizes: [
                { id: 'bronze', name: 'Bronze coin', coins: 10, weight: 60 },
                { id: 'silver', name: 'Silver coin', coins: 50, weight: 28 },
                { id: 'gold', name: 'Gold coin', coins: 200, weight: 10 },
                { id: 'rainbow', name: 'Rainbow coin', coins: 1000, weight: 2 },
            ],
        },
        2: {
            name: 'Festival',
            prizes: [
                { id: 'silver', name: 'Silver coin', coins: 50, weight: 55 },
                { id: 'gold', name: 'Gold coin', coins: 200, weight: 35 },
                { id: 'rainbow', name: 'Rainbow coin', coins: 1000, weight: 10 },
            ],
        },
    },
    links: {
        news: 'https://www.example.com/coin-gacha/news',
        hostApp: 'sorv://live/coin-gacha',
    },
};

// ---- coin-bridge.js ----
/**
 * coin-bridge: the page side of the coin-shell message bridge.
 *
 * Every message is a key and a text value. Both directions carry the same JSON envelope,
 * {"key":"<key>","value":[<one number 0-255 per UTF-8 byte of the value>]}. The page sends it with
 * window.CoinShell.postMessage(text); the shell delivers by evaluating
 * myGameInstance.SendMessage('NativeMessageMediator', 'OnWebViewMessage', '<envelope>').
 *
 * Plain ES2017 with no dependencies. In a browser it defines the global CoinBridge; under a CommonJS
 * loader (node's test runner) it exports the same object. In a browser without the shell (no
 * window.CoinShell) the bridge answers from an in-page test store that speaks as the shell does.
 */
(function (root, factory) {
    'use strict';
    if (typeof module === 'object' && module.exports) {
        module.exports = factory();
    } else {
        root.CoinBridge = factory();
    }
})(typeof self !== 'undefined' ? self : this, function () {
    'use strict';

    /** The receiver and method named by the shell's delivery script. */
    const RECEIVER = 'NativeMessageMediator';
    const METHOD = 'OnWebViewMessage';

    /** What "GetSaveData" answers when nothing is stored. */
    const NO_SAVE_DATA = '(null)';

    /** Names of the purchase error codes that the shell sends as decimal text. */
    const IAP_ERROR_NAMES = Object.freeze({
        101: 'ConnectionError',
        201: 'IapStatusError',
        202: 'ProductIdInvalid',
        300: 'PurchasingUnavailable',
        301: 'ExistingPurchasePending',
        302: 'ProductUnavailable',
        303: 'SignatureInvalid',
        304: 'UserCancelled',
        305: 'PaymentDeclined',
        306: 'DuplicateTransaction',
        307: 'UnknownPurchase',
        391: 'CancelPurchase',
        401: 'RemainPurchaseNotFound',
        402: 'RestoreProcessing',
    });

    const encoder = new TextEncoder();
    // ignoreBOM keeps a leading U+FEFF: it belongs to the text, as the envelope carries no byte-order mark.
    const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

    /**
     * Builds the envelope text for a message.
     * @param {string} key
     * @param {string} value
     * @returns {string} compact JSON, key first
     */
    function encodeEnvelope(key, value) {
        if (typeof key !== 'string' || typeof value !== 'string') {
            throw new TypeError('encodeEnvelope: key and value must be strings');
        }
        return JSON.stringify({ key: key, value: Array.from(encoder.encode(value)) });
    }

    /**
     * Reads an envelope text. A missing or null key or value reads as the empty text; invalid UTF-8
     * becomes U+FFFD, as the shell does on its side.
     * @param {string} text
     * @returns {{key: string, value: string}}
     * @throws {SyntaxError} when the text is not JSON
     * @throws {TypeError} when it is not an envelope
     */
    function decodeEnvelope(text) {
        const parsed = JSON.parse(text);
        if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) {
            throw new TypeError('envelope is not a JSON object');
        }
        const key = parsed.key === undefined || parsed.key === null ? '' : parsed.key;
        if (typeof key !== 'string') {
            throw new TypeError('envelope key is not a string');
        }
        const raw = parsed.value === undefined || parsed.value === null ? [] : parsed.value;
        if (!Array.isArray(raw)) {
            throw new TypeError('envelope value is not an array');
        }
        const bytes = new Uint8Array(raw.length);
        for (let i = 0; i < raw.length; i++) {
            const b = raw[i];
            if (!Number.isInteger(b) || b < 0 || b > 255) {
                throw new TypeError('envelope value holds ' + JSON.stringify(b) + ', not a byte');
            }
            bytes[i] = b;
        }
        return { key: key, value: decoder.decode(bytes) };
    }

    /** "True"/"False" as the shell writes booleans. */
    function parseBoolean(text) {
        return text === 'True';
    }

    /**
     * A failure the shell reported for a request. `code` is the purchase error code for the three
     * purchase failure messages and null for "IapInitializeFailed".
     */
    class BridgeError extends Error {
        constructor(key, value, code) {
            const name = code === null ? '' : ' ' + (IAP_ERROR_NAMES[code] || 'unknown code');
            super(code === null ? key + ': ' + value : key + ' ' + code + name);
            this.name = 'BridgeError';
            this.key = key;
            this.value = value;
            this.code = code;
        }
    }


    // ---- The in-page test store: the bridge in a browser without the shell ----

    /** The shell's failure reasons, by value; a failed purchase's code is 300 plus the value. */
    const FAILURE_REASONS = Object.freeze(['PurchasingUnavailable', 'ExistingPurchasePending', 'ProductUnavailable',
        'SignatureInvalid', 'UserCancelled', 'PaymentDeclined', 'DuplicateTransaction', 'Unknown']);
    /** How long a plain "defer" waits before the store approves, as the shell's test store does. */
    const DEFERRED_APPROVAL_MS = 2000;
    /** The localStorage keys the in-page store keeps its save text and its transactions under. */
    const SAVE_KEY = 'coin-bridge:save';
    const STORE_KEY = 'coin-bridge:store';

    /** The shell's default test-store catalogue and gacha products (those whose remain purchases carry an option). */
    const DEFAULT_CATALOGUE = Object.freeze([
        { id: 'com.sorvani.coin.gacha', title: '1 pull', description: 'One pull of the Lucky Coin machine',
            priceAmount: 0.99, formattedPrice: '$0.99', currency: 'USD', available: true },
        { id: 'com.sorvani.coin.gacha10', title: '10 pulls', description: 'Ten pulls of the Lucky Coin machine',
            priceAmount: 8.99, formattedPrice: '$8.99', currency: 'USD', available: true },
        { id: 'com.sorvani.coin.campaign.gacha10', title: 'Festival 10', description: 'Ten pulls of the Festival machine',
            priceAmount: 7.99, formattedPrice: '$7.99', currency: 'USD', available: true },
    ]);
    const DEFAULT_PRODUCT_IDS = Object.freeze({
        PRODUCT_ID_GACHA: 'com.sorvani.coin.gacha',
        PRODUCT_ID_GACHA_10: 'com.sorvani.coin.gacha10',
        PRODUCT_ID_CAMPAIGN_GACHA10: 'com.sorvani.coin.campaign.gacha10',
    });

    /**
     * Reads answers written as coin-shell's --store-answer takes them: "approve", "cancel", "defer"
     * (approved two seconds later), "defer:<n>s" (approved n seconds later) or a failure reason, alone
     * or several separated by commas (the last one repeating).
     * @returns {{kind: string, reason?: number, delayMs?: number}[]}
     * @throws {TypeError} on a word it does not know
     */
    function parseStoreAnswers(text) {
        if (typeof text !== 'string' || text === '') throw new TypeError('store answers: an empty text');
        return text.split(',').map((word) => {
            if (word === 'approve') return { kind: 'approve' };
            if (word === 'cancel') return { kind: 'fail', reason: FAILURE_REASONS.indexOf('UserCancelled') };
            if (word === 'defer') return { kind: 'defer', delayMs: DEFERRED_APPROVAL_MS };
            const deferred = /^defer:(\d+(?:\.\d+)?)s$/.exec(word);
            if (deferred) return { kind: 'defer', delayMs: Math.round(Number(deferred[1]) * 1000) };
            const reason = FAILURE_REASONS.indexOf(word);
            if (reason < 0) {
                throw new TypeError('unknown store answer ' + JSON.stringify(word) + ' (approve, cancel, defer, ' +
                    'defer:<seconds>s or a failure reason such as PaymentDeclined)');
            }
            return { kind: 'fail', reason: reason };
        });
    }

    /** A storage that forgets everything with the page, for browsers that refuse localStorage. */
    function memoryStorage() {
        const items = new Map();
        return {
            getItem: (k) => (items.has(k) ? items.get(k) : null),
            setItem: (k, v) => { items.set(k, String(v)); },
            removeItem: (k) => { items.delete(k); },
        };
    }

    function randomHex(count) {
        let text = '';
        for (let i = 0; i < count; i++) text += '0123456789abcdef'[Math.floor(Math.random() * 16)];
        return text;
    }

    /**
     * Answers the page's messages as coin-shell and its test store would: the same keys, values, codes
     * and order, the purchase conversation with remain purchases (also after a reload), the save text in
     * localStorage, and focus and pause notices from the page's visibility. Used by the bridge when
     * window.CoinShell is absent; a page reaches it through CoinBridge.inPageStore().
     */
    class InPageStore {
        /**
         * @param {{deliver: function(string): void, storage?: object, answers?: string,
         *   timers?: {setTimeout: function, clearTimeout: function}, ask?: function(string): boolean,
         *   now?: function(): number}} options
         *   deliver: hands one envelope to the page, as the shell's delivery script does;
         *   ask: the Buy/Cancel question when no answers are scripted (default: window.confirm).
         */
        constructor(options) {
            this._deliver = options.deliver;
            this._storage = options.storage || memoryStorage();
            // Called through arrows: a browser refuses its timer functions called on another object.
            this._timers = options.timers || { setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (id) => clearTimeout(id) };
            this._ask = options.ask || null;
            this._now = options.now || Date.now;
            this._catalogue = DEFAULT_CATALOGUE;
            this._gacha = new Set(Object.values(DEFAULT_PRODUCT_IDS));
            this._answers = options.answers ? parseStoreAnswers(options.answers) : [];
            this._answered = 0;
            // This document's side of the conversation; the store's side is in storage.
            this._initialized = false;
            this._products = [];
            this._inFlight = null;
            this._pending = null;
            this._remains = [];
            this._forwarded = false;
            this._dueTimers = new Map();
            for (const t of this._load().transactions) {
                if (t.due) this._scheduleApproval(t);
            }
        }

        /**
         * Takes the shell's configuration (the content of its config.json): `store.catalogue` and
         * `productIds` as the shell reads them; other keys are ignored. Call it before initialising.
         */
        configure(config) {
            const c = config || {};
            if (c.store && Array.isArray(c.store.catalogue)) {
                this._catalogue = c.store.catalogue.map((item) => ({
                    id: String(item.id), title: item.title || '', description: item.description || '',
                    priceAmount: typeof item.priceAmount === 'number' ? item.priceAmount : 0,
                    formattedPrice: item.formattedPrice || '', currency: item.currency || '',
                    available: item.available !== false,
                }));
            }
            if (c.productIds && typeof c.productIds === 'object') {
                this._gacha = new Set(Object.values(Object.assign({}, DEFAULT_PRODUCT_IDS, c.productIds)));
            }
        }

        /** Scripts the answers to the purchases from now on, as --store-answer does ("" asks again). */
        setAnswers(text) {
            this._answers = text ? parseStoreAnswers(text) : [];
            this._answered = 0;
        }

        /** The store's transactions: {transactionID, productId, option, confirmed, due}. */
        transactions() {
            return this._load().transactions.map((t) => Object.assign({}, t));
        }

        /** Forgets the save text and every transaction, as a fresh data folder would. */
        reset() {
            this._storage.removeItem(SAVE_KEY);
            this._storage.removeItem(STORE_KEY);
            for (const timer of this._dueTimers.values()) this._timers.clearTimeout(timer);
            this._dueTimers.clear();
            this._remains = [];
            this._pending = null;
            this._forwarded = false;
            this._inFlight = null;
        }

        _load() {
            try {
                const kept = JSON.parse(this._storage.getItem(STORE_KEY) || 'null');
                if (kept && Array.isArray(kept.transactions)) return kept;
            } catch (e) {
                console.error('coin-bridge: the in-page store\'s transactions are unreadable; starting over', e);
            }
            return { transactions: [] };
        }

        _save(store) { this._storage.setItem(STORE_KEY, JSON.stringify(store)); }

        _find(id) { return this._load().transactions.find((t) => t.transactionID === id) || null; }

        _update(id, change) {
            const store = this._load();
            const t = store.transactions.find((x) => x.transactionID === id);
            if (t) change(t, store);
            this._save(store);
            return t || null;
        }

        _send(key, value) {
            const text = encodeEnvelope(key, value);
            this._timers.setTimeout(() => this._deliver(text), 0);
        }

        _product(id) { return this._products.find((p) => p.id === id) || null; }

        _deposit(t, option) {
            this._send('IapDepositItem', JSON.stringify({
                productId: t.productId, transactionID: t.transactionID, receipt: t.receipt,
                option: option === undefined ? null : option,
            }));
        }

        /** One envelope text from the page. */
        post(text) {
            let message;
            try {
                message = decodeEnvelope(String(text));
            } catch (e) {
                console.error('coin-bridge (in-page store): not an envelope: ' + e.message);
                return;
            }
            try {
                this._handle(message.key, message.value);
            } catch (e) {
                // As the shell: a request it cannot read is logged and not answered.
                console.error('coin-bridge (in-page store): ' + message.key + ' refused: ' + e.message);
            }
        }

        _handle(key, value) {
            switch (key) {
                case 'IapInitialize': return this._initialize(JSON.parse(value));
                case 'IapPurchaseProduct': return this._purchase(JSON.parse(value));
                case 'IapCancelProduct': return this._cancel();
                case 'IapForwardRemainPurchase': return this._forward();
                case 'IapConfirmProduct': return this._confirm(value);
                case 'GetSaveData': {
                    const saved = this._storage.getItem(SAVE_KEY);
                    return this._send('GetSaveData', saved === null ? NO_SAVE_DATA : saved);
                }
                case 'SetSaveData': return this._storage.setItem(SAVE_KEY, value);
                case 'DeleteSaveData': return this._storage.removeItem(SAVE_KEY);
                case 'GameStatus': return undefined;
                case 'JumpUrl':
                case 'SorvaniConnect':
                    console.info('coin-bridge (in-page store): ' + key + ' ' + value + ' (links are not opened without the shell)');
                    return undefined;
                default:
                    console.warn('coin-bridge (in-page store): unknown key ' + JSON.stringify(key));
                    return undefined;
            }
        }

        _initialize(request) {
            if (!request || !Array.isArray(request.productIds) || request.productIds.some((id) => typeof id !== 'string')) {
                throw new TypeError('productIds is not an array of texts');
            }
            if (request.productIds.length === 0) return;
            if (!this._initialized) {
                const wanted = new Set(request.productIds);
                const products = this._catalogue.filter((item) => wanted.has(item.id));
                if (products.length === 0) {
                    this._send('IapInitializeFailed', '[IapManager] Billing failed to initialize. Reason: NoProductsAvailable.');
                    return;
                }
                this._initialized = true;
                this._products = products;
                // The store delivers every open transaction of the catalogue again; each waits as a
                // remain purchase, oldest first.
                for (const t of this._load().transactions) {
                    if (!t.confirmed && !t.due && this._product(t.productId)) this._remains.push(t.transactionID);
                }
            }
            this._send('IapInitializeFinished', JSON.stringify({
                productInfos: this._products.map((p) => ({
                    productId: p.id, localizedTitle: p.title, localizedDescription: p.description,
                    localizedPriceString: p.formattedPrice, isoCurrencyCode: p.currency,
                    localizedPrice: String(p.priceAmount),
                })),
            }));
        }

        _purchase(request) {
            if (!request || typeof request.productId !== 'string') throw new TypeError('productId is not a text');
            const gachaId = request.gachaId === undefined ? 0 : request.gachaId;
            if (!Number.isInteger(gachaId) || gachaId < -2147483648 || gachaId > 2147483647) {
                throw new TypeError('gachaId is not a 32-bit integer');
            }
            if (typeof navigator !== 'undefined' && navigator.onLine === false) {
                return this._send('IapStartPurchseFailed', '101');
            }
            if (!this._initialized || this._inFlight || this._pending || this._forwarded) {
                return this._send('IapStartPurchseFailed', '201');
            }
            if (this._remains.length > 0) {
                return this._send('IapFoundRemainProduct', this._find(this._remains[0]).productId);
            }
            const product = this._product(request.productId);
            if (!product || !product.available) return this._send('IapStartPurchseFailed', '202');
            const flight = { product: product, option: String(gachaId), deferred: null };
            this._inFlight = flight;
            const answer = this._answers.length ? this._answers[Math.min(this._answered++, this._answers.length - 1)] : null;
            // A scripted approval is recorded at once, as a store records a purchase before it answers:
            // a page that leaves before the answer finds the transaction open in its next document.
            const recorded = answer && answer.kind !== 'fail' ?
                this._record(flight, answer.kind === 'defer' ? this._now() + answer.delayMs : null) : null;
            this._timers.setTimeout(() => this._answer(flight, answer, recorded), 0);
        }

        _answer(flight, answer, recorded) {
            if (this._inFlight !== flight) return;
            if (!answer) {
                const ask = this._ask || (typeof window !== 'undefined' && window.confirm ? (q) => window.confirm(q) : () => true);
                const question = 'Buy ' + flight.product.title + ' for ' + flight.product.formattedPrice +
                    '?\n(No payment is made: this is the in-page test store.)';
                answer = ask(question) ? { kind: 'approve' } : { kind: 'fail', reason: FAILURE_REASONS.indexOf('UserCancelled') };
            }
            if (answer.kind === 'approve') {
                const t = recorded || this._record(flight, null);
                this._inFlight = null;
                this._pending = t.transactionID;
                this._deposit(t, flight.option);
            } else if (answer.kind === 'fail') {
                this._inFlight = null;
                this._send('IapPurchseFailed', answer.reason === FAILURE_REASONS.indexOf('UserCancelled') ? '391' : String(300 + answer.reason));
            } else {
                // Deferred: the page hears nothing until the store approves; the transaction is kept
                // with its due time, so a reload does not lose it.
                flight.deferred = recorded.transactionID;
                this._scheduleApproval(recorded);
            }
        }

        _record(flight, due) {
            const store = this._load();
            const id = 'T' + randomHex(24);
            const t = {
                transactionID: id, productId: flight.product.id, option: flight.option, confirmed: false, due: due,
                receipt: JSON.stringify({ store: 'coin-bridge in-page test store', transactionId: id,
                    productId: flight.product.id, purchaseTimeMillis: this._now() }),
            };
            store.transactions.push(t);
            this._save(store);
            return t;
        }

        _scheduleApproval(t) {
            const wait = Math.max(0, t.due - this._now());
            this._dueTimers.set(t.transactionID, this._timers.setTimeout(() => this._approve(t.transactionID), wait));
        }

        _approve(id) {
            this._dueTimers.delete(id);
            const t = this._update(id, (x) => { x.due = null; });
            if (!t) return;
            if (this._inFlight && this._inFlight.deferred === id) {
                // The purchase still waits for it: its deposit.
                const flight = this._inFlight;
                this._inFlight = null;
                this._pending = id;
                this._deposit(t, flight.option);
            } else if (this._initialized && this._product(t.productId) && this._remains.indexOf(id) < 0) {
                this._remains.push(id);
            }
        }

        _cancel() {
            if (this._pending) {
                this._remains.push(this._pending);
                this._pending = null;
            } else if (this._inFlight) {
                // A deferred purchase stops waiting (its approval comes as a remain purchase); one the
                // store is still answering is not stopped.
                if (this._inFlight.deferred) this._inFlight = null;
            } else {
                this._forwarded = false;
            }
        }

        _forward() {
            if (this._remains.length === 0) return this._send('IapForwardRemainPurchaseFailed', '401');
            if (this._forwarded) return this._send('IapForwardRemainPurchaseFailed', '402');
            if (!this._initialized || this._inFlight || this._pending) return this._send('IapForwardRemainPurchaseFailed', '201');
            const t = this._find(this._remains[0]);
            this._forwarded = true;
            this._deposit(t, this._gacha.has(t.productId) ? t.option : null);
        }

        _confirm(productId) {
            let id = null;
            if (this._pending && this._find(this._pending).productId === productId) {
                id = this._pending;
                this._pending = null;
            } else if (this._forwarded && this._remains.length && this._find(this._remains[0]).productId === productId) {
                id = this._remains.shift();
                this._forwarded = false;
            }
            if (id) this._update(id, (t, store) => { store.transactions.splice(store.transactions.indexOf(t), 1); });
        }

        /** Sends focus and pause notices as the page's visibility and focus change. */
        watch(root) {
            const doc = root.document;
            let focused = doc.hasFocus ? doc.hasFocus() : true;
            let paused = doc.visibilityState === 'hidden';
            const tell = (nowFocused, nowPaused) => {
                if (nowPaused !== paused) {
                    paused = nowPaused;
                    this._send('OnApplicationPause', paused ? 'True' : 'False');
                }
                if (nowFocused !== focused) {
                    focused = nowFocused;
                    this._send('OnApplicationFocus', focused ? 'True' : 'False');
                }
            };
            doc.addEventListener('visibilitychange', () => {
                const hidden = doc.visibilityState === 'hidden';
                tell(hidden ? false : (doc.hasFocus ? doc.hasFocus() : true), hidden);
            });
            root.addEventListener('blur', () => tell(false, paused));
            root.addEventListener('focus', () => tell(true, paused));
        }
    }

    /** Whether the page runs inside coin-shell, whatever document it shows. */
    function insideShell(root) {
        if (root.CoinShell) return true;
        const handlers = root.webkit && root.webkit.messageHandlers;
        if (handlers && handlers.coinShell) return true;
        const agent = root.navigator && root.navigator.userAgent;
        if (typeof agent === 'string' && /\bCoinShell\b/.test(agent)) return true;
        try {
            return new URLSearchParams(root.location.search).get('boot') === 'app';
        } catch (e) {
            return false;
        }
    }

    let inPage = undefined;

    /**
     * The in-page test store the bridge answers from when the page runs in a browser without the
     * shell, made on first use; null inside coin-shell (and outside a browser). Answers are scripted
     * by the page address's `store-answer` parameter or by setAnswers().
     * @returns {InPageStore|null}
     */
    function inPageStore() {
        if (inPage !== undefined) return inPage;
        const root = typeof window !== 'undefined' ? window : null;
        if (!root || !root.document || insideShell(root)) return null;
        let storage;
        try {
            storage = root.localStorage;
            storage.getItem(STORE_KEY);
        } catch (e) {
            storage = memoryStorage();
        }
        let answers = null;
        try {
            answers = new URLSearchParams(root.location.search).get('store-answer');
        } catch (e) {
            answers = null;
        }
        inPage = new InPageStore({
            storage: storage,
            answers: answers || undefined,
            deliver: (envelope) => {
                const receiver = root.myGameInstance;
                if (!receiver || typeof receiver.SendMessage !== 'function') {
                    console.warn('coin-bridge (in-page store): no myGameInstance to deliver to; the message is lost');
                    return;
                }
                receiver.SendMessage(RECEIVER, METHOD, envelope);
            },
        });
        inPage.watch(root);
        console.info('coin-bridge: running without coin-shell; the in-page test store answers (' +
            (answers ? 'store-answer=' + answers : 'asking at each purchase') + ')');
        return inPage;
    }

    /**
     * Default transport: the page-side message function that the shell injects, or in a browser
     * without the shell the in-page test store.
     */
    function defaultPost(text) {
        const shell = typeof window !== 'undefined' ? window.CoinShell : undefined;
        if (shell && typeof shell.postMessage === 'function') {
            shell.postMessage(text);
            return;
        }
        const store = inPageStore();
        if (!store) {
            throw new Error('window.CoinShell.postMessage is not available: the page is not inside coin-shell');
        }
        store.post(text);
    }

    /**
     * One page's end of the bridge.
     *
     * Answers carry no request id, so the bridge pairs them by kind: a "GetSaveData" answer settles the
     * oldest waiting getSaveData(), an initialisation answer settles every waiting initialize(), and one
     * purchase or forward may wait at a time (both are answered by "IapDepositItem").
     */
    class Bridge {
        /**
         * @param {{post?: function(string): void, onError?: function(Error, string=): void}} [options]
         *   post: sends one envelope text (default window.CoinShell.postMessage);
         *   onError: called with failures of handlers and with texts that are not envelopes.
         */
        constructor(options) {
            const opts = options || {};
            this._post = opts.post || defaultPost;
            this._onError = opts.onError || function () {};
            this._handlers = new Map();
            this._any = new Set();
            this._saveWaiters = [];
            this._initWaiters = [];
            this._purchase = null;
        }

        /** Whether a transport is there to send through. */
        isConnected() {
            if (this._post !== defaultPost) return true;
            if (typeof window !== 'undefined' && !!window.CoinShell && typeof window.CoinShell.postMessage === 'function') {
                return true;
            }
            return inPageStore() !== null;
        }

        /**
         * Sends one message. A value that is not a string is sent as its JSON text.
         * @param {string} key
         * @param {string|object} [value] defaults to the empty text
         */
        send(key, value) {
            const text = value === undefined ? '' : typeof value === 'string' ? value : JSON.stringify(value);
            this._post(encodeEnvelope(key, text));
        }

        /**
         * Listens to one key; '*' listens to every message and receives (value, key).
         * @returns {function(): void} removes the listener
         */
        on(key, handler) {
            if (key === '*') {
                this._any.add(handler);
                return () => this._any.delete(handler);
            }
            if (!this._handlers.has(key)) this._handlers.set(key, new Set());
            const set = this._handlers.get(key);
            set.add(handler);
            return () => set.delete(handler);
        }

        /** Typed events. Each returns the function that removes the listener. */
        onFocus(handler) { return this.on('OnApplicationFocus', (v) => handler(parseBoolean(v))); }
        onPause(handler) { return this.on('OnApplicationPause', (v) => handler(parseBoolean(v))); }
        onDeepLink(handler) { return this.on('OnDeepLink', handler); }
        onAttribution(handler) { return this.on('SendAdjustLog', (v) => handler(JSON.parse(v))); }
        onDeposit(handler) { return this.on('IapDepositItem', (v) => handler(JSON.parse(v))); }
        onRemainFound(handler) { return this.on('IapFoundRemainProduct', handler); }

        /**
         * Passes a delivered envelope text to the listeners and settles waiting requests. This is
         * what myGameInstance.SendMessage calls.
         * @returns {boolean} whether the text was an envelope
         */
        receive(text) {
            let message;
            try {
                message = decodeEnvelope(text);
            } catch (e) {
                this._onError(e, text);
                return false;
            }
            const key = message.key;
            const value = message.value;
            // Listeners of every message run first, so a log of messages reads in arrival order.
            const listeners = Array.from(this._any).concat(Array.from(this._handlers.get(key) || []));
            for (const h of listeners) {
                try {
                    h(value, key);
                } catch (e) {
                    this._onError(e, key);
                }
            }
            this._settle(key, value);
            return true;
        }

        _settle(key, value) {
            switch (key) {
                case 'GetSaveData': {
                    const waiter = this._saveWaiters.shift();
                    if (waiter) waiter.resolve(value === NO_SAVE_DATA ? null : value);
                    break;
                }
                case 'IapInitializeFinished':
                case 'IapInitializeFailed': {
                    const waiters = this._initWaiters;
                    this._initWaiters = [];
                    for (const w of waiters) {
                        if (key === 'IapInitializeFailed') w.reject(new BridgeError(key, value, null));
                        else this._guard(w, () => JSON.parse(value).productInfos || []);
                    }
                    break;
                }
                case 'IapDepositItem':
                    this._finishPurchase((w) => this._guard(w, () => ({ type: 'deposit', product: JSON.parse(value) })));
                    break;
                case 'IapFoundRemainProduct':
                    this._finishPurchase((w) => w.resolve({ type: 'remain', productId: value }), 'purchase');
                    break;
                case 'IapStartPurchseFailed':
                case 'IapPurchseFailed':
                    this._finishPurchase((w) => w.reject(new BridgeError(key, value, Number(value))), 'purchase');
                    break;
                case 'IapForwardRemainPurchaseFailed':
                    this._finishPurchase((w) => w.reject(new BridgeError(key, value, Number(value))), 'forward');
                    break;
                default:
                    break;
            }
        }

        _guard(waiter, read) {
            try {
                waiter.resolve(read());
            } catch (e) {
                waiter.reject(e);
            }
        }

        _finishPurchase(settle, kind) {
            const w = this._purchase;
            if (!w || (kind && w.kind !== kind)) return;
            this._purchase = null;
            clearTimeout(w.timer);
            settle(w);
        }

        _wait(list, timeoutMs) {
            return new Promise((resolve, reject) => {
                const waiter = { resolve: resolve, reject: reject };
                list.push(waiter);
                if (timeoutMs > 0) {
                    setTimeout(() => {
                        const i = list.indexOf(waiter);
                        if (i >= 0) {
                            list.splice(i, 1);
                            reject(new Error('no answer within ' + timeoutMs + ' ms'));
                        }
                    }, timeoutMs);
                }
            });
        }

        /**
         * Sends "IapInitialize" with the catalogue.
         * @param {string[]} productIds at least one; the shell does not answer an empty list
         * @param {{timeoutMs?: number}} [options] 0 (the default) waits for ever
         * @returns {Promise<ProductInfo[]>} the "IapInitializeFinished" catalogue; rejects with a
         *   BridgeError on "IapInitializeFailed"
         */
        initialize(productIds, options) {
            if (!Array.isArray(productIds) || productIds.length === 0) {
                return Promise.reject(new TypeError('initialize needs at least one product id'));
            }
            const answer = this._wait(this._initWaiters, (options && options.timeoutMs) || 0);
            this._sendOrFail(() => this.send('IapInitialize', { productIds: productIds }), this._initWaiters);
            return answer;
        }

        /**
         * Sends "GetSaveData".
         * @param {{timeoutMs?: number}} [options]
         * @returns {Promise<string|null>} the stored save text, or null when nothing is stored
         */
        getSaveData(options) {
            const answer = this._wait(this._saveWaiters, (options && options.timeoutMs) || 0);
            this._sendOrFail(() => this.send('GetSaveData', ''), this._saveWaiters);
            return answer;
        }

        _sendOrFail(sendIt, list) {
            try {
                sendIt();
            } catch (e) {
                const w = list.pop();
                if (w) w.reject(e);
            }
        }

        /** Stores the save text (opaque to the shell) and flushes it to disk. */
        setSaveData(text) { this.send('SetSaveData', text); }
        /** Deletes the stored save text. */
        deleteSaveData() { this.send('DeleteSaveData', ''); }
        /** Records a game state, for example "UserReady". */
        gameStatus(name) { this.send('GameStatus', name); }
        /** Opens an address with the system. */
        jumpUrl(url) { this.send('JumpUrl', url); }
        /** Opens a host-app address; without the host app the shell opens its store page a second later. */
        sorvaniConnect(url) { this.send('SorvaniConnect', url); }
        /** Closes a credited delivery in the store. Send it only after the credit is saved. */
        confirm(productId) { this.send('IapConfirmProduct', productId); }

        /**
         * Sends "IapPurchaseProduct". Credit deliveries in onDeposit(), not here: a delivery can also
         * arrive after this promise gave up (timeout, cancelPurchase).
         * @param {string} productId
         * @param {number} gachaId 32-bit integer; comes back as the deposit's option text
         * @param {{timeoutMs?: number}} [options]
         * @returns {Promise<PurchaseOutcome>} a deposit, or the remain purchase that must be forwarded
         *   first; rejects with a BridgeError carrying the code on "IapStartPurchseFailed" or
         *   "IapPurchseFailed"
         */
        purchase(productId, gachaId, options) {
            return this._startPurchase('purchase', options, () =>
                this.send('IapPurchaseProduct', { productId: productId, gachaId: gachaId }));
        }

        /**
         * Sends "IapForwardRemainPurchase".
         * @param {{timeoutMs?: number}} [options]
         * @returns {Promise<PurchasedProduct>} the delivery; rejects with a BridgeError carrying the
         *   code on "IapForwardRemainPurchaseFailed"
         */
        forwardRemain(options) {
            return this._startPurchase('forward', options, () => this.send('IapForwardRemainPurchase', ''))
                .then((outcome) => outcome.product);
        }

        /** Sends "IapCancelProduct" and gives up the waiting purchase (the shell does not answer it). */
        cancelPurchase() {
            this.send('IapCancelProduct', '');
            this._finishPurchase((w) => w.reject(new Error('purchase cancelled by the page')));
        }

        /** Whether a purchase or forward is waiting for its answer. */
        isPurchasing() { return this._purchase !== null; }

        _startPurchase(kind, options, sendIt) {
            if (this._purchase) {
                return Promise.reject(new Error('a purchase is already waiting for its answer'));
            }
            return new Promise((resolve, reject) => {
                const timeoutMs = (options && options.timeoutMs) || 0;
                const waiter = { kind: kind, resolve: resolve, reject: reject, timer: undefined };
                this._purchase = waiter;
                if (timeoutMs > 0) {
                    waiter.timer = setTimeout(() => {
                        if (this._purchase === waiter) {
                            this._purchase = null;
                            reject(new Error('no answer within ' + timeoutMs + ' ms'));
                        }
                    }, timeoutMs);
                }
                try {
                    sendIt();
                } catch (e) {
                    this._finishPurchase((w) => w.reject(e));
                }
            });
        }

        /**
         * Defines root.myGameInstance, the receiver of the shell's delivery script, routing
         * "OnWebViewMessage" of "NativeMessageMediator" to receive(). Other receivers are ignored.
         * Call it after subscribing. When an earlier stand-in receiver kept deliveries in its
         * `pending` array (see the inline script of index.html), they are passed on now, in order.
         */
        install(root) {
            const bridge = this;
            const earlier = root.myGameInstance;
            root.myGameInstance = {
                SendMessage: function (object, method, text) {
                    if (object !== RECEIVER || method !== METHOD) return false;
                    return bridge.receive(text);
                },
            };
            if (earlier && Array.isArray(earlier.pending)) {
                for (const args of earlier.pending.splice(0)) root.myGameInstance.SendMessage.apply(null, args);
            }
            return root.myGameInstance;
        }
    }

    /**
     * Remembers which deliveries were credited, by transaction id, so that a delivery the store
     * repeats (its confirmation was lost to a crash, or the same transaction came back as a remain
     * purchase) is confirmed again without being credited twice. Keep its toJSON() inside the same
     * save text as the credited items, so both are stored in one write.
     */
    class CreditLedger {
        /**
         * @param {string[]} [ids] earlier toJSON() output
         * @param {{limit?: number}} [options] how many ids to keep (default 500; the oldest go first)
         */
        constructor(ids, options) {
            this._limit = (options && options.limit) || 500;
            this._ids = [];
            this._set = new Set();
            for (const id of Array.isArray(ids) ? ids : []) {
                if (typeof id === 'string' && id !== '') this._remember(id);
            }
        }

        has(transactionID) { return this._set.has(transactionID); }

        /**
         * Credits a delivery once.
         * @param {PurchasedProduct} product
         * @param {function(PurchasedProduct): void} apply credits the item; when it throws, nothing is
         *   recorded
         * @returns {boolean} true when apply ran, false when this transaction was credited before
         * @throws {TypeError} when the delivery has no transaction id to key it by
         */
        credit(product, apply) {
            const id = product && product.transactionID;
            if (typeof id !== 'string' || id === '') {
                throw new TypeError('delivery has no transactionID');
            }
            if (this._set.has(id)) return false;
            apply(product);
            this._remember(id);
            return true;
        }

        _remember(id) {
            if (this._set.has(id)) return;
            this._ids.push(id);
            this._set.add(id);
            while (this._ids.length > this._limit) this._set.delete(this._ids.shift());
        }

        toJSON() { return this._ids.slice(); }
    }

    return {
        RECEIVER: RECEIVER,
        METHOD: METHOD,
        NO_SAVE_DATA: NO_SAVE_DATA,
        IAP_ERROR_NAMES: IAP_ERROR_NAMES,
        encodeEnvelope: encodeEnvelope,
        decodeEnvelope: decodeEnvelope,
        parseBoolean: parseBoolean,
        BridgeError: BridgeError,
        Bridge: Bridge,
        CreditLedger: CreditLedger,
        InPageStore: InPageStore,
        inPageStore: inPageStore,
        parseStoreAnswers: parseStoreAnswers,
    };
});

// ---- game.js ----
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
