/**
 * coin-bridge: the page side of the coin-shell message bridge.
 *
 * Every message is a key and a text value. Both directions carry the same JSON envelope,
 * {"key":"<key>","value":[<one number 0-255 per UTF-8 byte of the value>]}. The page sends it with
 * window.CoinShell.postMessage(text); the shell delivers by evaluating
 * myGameInstance.SendMessage('NativeMessageMediator', 'OnWebViewMessage', '<envelope>').
 *
 * Plain ES2017 with no dependencies. In a browser it defines the global CoinBridge; under a CommonJS
 * loader (node's test runner) it exports the same object.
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

    /** Default transport: the page-side message function that the shell injects. */
    function defaultPost(text) {
        const shell = typeof window !== 'undefined' ? window.CoinShell : undefined;
        if (!shell || typeof shell.postMessage !== 'function') {
            throw new Error('window.CoinShell.postMessage is not available: the page is not inside coin-shell');
        }
        shell.postMessage(text);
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
            return typeof window !== 'undefined' && !!window.CoinShell && typeof window.CoinShell.postMessage === 'function';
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
    };
});
