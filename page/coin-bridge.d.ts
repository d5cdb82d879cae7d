// Types of coin-bridge.js, the page side of the coin-shell message bridge.

/** One catalogue entry of "IapInitializeFinished". */
export interface ProductInfo {
    productId: string;
    localizedTitle: string;
    localizedDescription: string;
    /** The store's formatted price, for display. */
    localizedPriceString: string;
    isoCurrencyCode: string;
    /** The decimal amount as text in the device's culture (for example "1,5"), not a number. */
    localizedPrice: string;
}

/** The value of "IapDepositItem". */
export interface PurchasedProduct {
    productId: string;
    /** Key the credit by this: a delivery can arrive more than once. */
    transactionID: string;
    /** The store's receipt, passed through unchanged. */
    receipt: string;
    /** The decimal text of the purchase's gachaId. */
    option: string | null;
}

/** The value of "SendAdjustLog". */
export interface AttributionParameter {
    adid: string;
    idfa: string;
    tracker_name: string;
}

export type PurchaseOutcome =
    | { type: 'deposit'; product: PurchasedProduct }
    /** An earlier delivery is still open: forward it with forwardRemain() before buying again. */
    | { type: 'remain'; productId: string };

export type IapErrorCode =
    | 101 | 201 | 202 | 300 | 301 | 302 | 303 | 304 | 305 | 306 | 307 | 391 | 401 | 402;

/** Keys the page sends. */
export type OutboundKey =
    | 'IapInitialize' | 'IapPurchaseProduct' | 'IapCancelProduct' | 'IapForwardRemainPurchase'
    | 'IapConfirmProduct' | 'GetSaveData' | 'SetSaveData' | 'DeleteSaveData' | 'GameStatus'
    | 'JumpUrl' | 'SorvaniConnect';

/** Keys the shell sends. */
export type InboundKey =
    | 'OnApplicationFocus' | 'OnApplicationPause' | 'OnDeepLink' | 'GetSaveData' | 'SendAdjustLog'
    | 'IapInitializeFinished' | 'IapInitializeFailed' | 'IapStartPurchseFailed' | 'IapPurchseFailed'
    | 'IapFoundRemainProduct' | 'IapForwardRemainPurchaseFailed' | 'IapDepositItem';

export interface RequestOptions {
    /** Milliseconds to wait for the answer; 0 or absent waits for ever. */
    timeoutMs?: number;
}

export interface BridgeOptions {
    /** Sends one envelope text; defaults to window.CoinShell.postMessage. */
    post?: (envelope: string) => void;
    /** Failures of listeners, and delivered texts that are not envelopes. */
    onError?: (error: Error, context?: string) => void;
}

export declare const RECEIVER: 'NativeMessageMediator';
export declare const METHOD: 'OnWebViewMessage';
export declare const NO_SAVE_DATA: '(null)';
export declare const IAP_ERROR_NAMES: Readonly<Record<IapErrorCode, string>>;

export declare function encodeEnvelope(key: string, value: string): string;
export declare function decodeEnvelope(text: string): { key: string; value: string };
/** "True" is true; anything else is false. */
export declare function parseBoolean(text: string): boolean;

export declare class BridgeError extends Error {
    readonly key: InboundKey;
    readonly value: string;
    /** The purchase error code, or null for "IapInitializeFailed". */
    readonly code: IapErrorCode | null;
}

export declare class Bridge {
    constructor(options?: BridgeOptions);
    isConnected(): boolean;
    send(key: OutboundKey | string, value?: string | object): void;
    on(key: InboundKey | string, handler: (value: string, key: string) => void): () => void;
    on(key: '*', handler: (value: string, key: string) => void): () => void;
    onFocus(handler: (focused: boolean) => void): () => void;
    onPause(handler: (paused: boolean) => void): () => void;
    onDeepLink(handler: (url: string) => void): () => void;
    onAttribution(handler: (parameter: AttributionParameter) => void): () => void;
    onDeposit(handler: (product: PurchasedProduct) => void): () => void;
    onRemainFound(handler: (productId: string) => void): () => void;
    receive(envelope: string): boolean;

    initialize(productIds: string[], options?: RequestOptions): Promise<ProductInfo[]>;
    getSaveData(options?: RequestOptions): Promise<string | null>;
    setSaveData(text: string): void;
    deleteSaveData(): void;
    gameStatus(name: string): void;
    jumpUrl(url: string): void;
    sorvaniConnect(url: string): void;
    confirm(productId: string): void;
    purchase(productId: string, gachaId: number, options?: RequestOptions): Promise<PurchaseOutcome>;
    forwardRemain(options?: RequestOptions): Promise<PurchasedProduct>;
    cancelPurchase(): void;
    isPurchasing(): boolean;
    /** Defines root.myGameInstance for the shell's delivery script and passes on what a stand-in kept in `pending`. */
    install(root: object): { SendMessage(object: string, method: string, text: string): boolean };
}

export declare class CreditLedger {
    constructor(ids?: string[], options?: { limit?: number });
    has(transactionID: string): boolean;
    credit(product: PurchasedProduct, apply: (product: PurchasedProduct) => void): boolean;
    toJSON(): string[];
}

/** One answer of the in-page test store, as parseStoreAnswers reads it. */
export interface StoreAnswer {
    kind: 'approve' | 'fail' | 'defer';
    /** The failure reason's value (4 is UserCancelled, sent as 391); the code sent is 300 plus it. */
    reason?: number;
    /** How long a deferred purchase waits for its approval. */
    delayMs?: number;
}

/** One transaction of the in-page test store. */
export interface InPageTransaction {
    transactionID: string;
    productId: string;
    option: string;
    receipt: string;
    confirmed: boolean;
    /** When a deferred purchase is approved (milliseconds since the epoch), or null once it was. */
    due: number | null;
}

/** A catalogue entry as the shell's configuration writes it (store.catalogue[]). */
export interface CatalogueItem {
    id: string;
    title?: string;
    description?: string;
    priceAmount?: number;
    formattedPrice?: string;
    currency?: string;
    available?: boolean;
}

/** The part of the shell's configuration file that the in-page store reads. */
export interface ShellConfiguration {
    productIds?: { PRODUCT_ID_GACHA?: string; PRODUCT_ID_GACHA_10?: string; PRODUCT_ID_CAMPAIGN_GACHA10?: string };
    store?: { catalogue?: CatalogueItem[] };
    [key: string]: unknown;
}

export interface InPageStoreOptions {
    /** Hands one envelope to the page, as the shell's delivery script does. */
    deliver: (envelope: string) => void;
    storage?: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;
    /** Scripted answers, as --store-answer takes them. */
    answers?: string;
    timers?: { setTimeout(fn: () => void, ms?: number): unknown; clearTimeout(id: unknown): void };
    /** The Buy/Cancel question when no answers are scripted; default window.confirm. */
    ask?: (question: string) => boolean;
    now?: () => number;
}

/** Answers the page's messages as coin-shell and its test store would, inside the page. */
export declare class InPageStore {
    constructor(options: InPageStoreOptions);
    configure(config: ShellConfiguration): void;
    /** Scripts the answers from now on, as --store-answer does; "" asks again at each purchase. */
    setAnswers(text: string): void;
    transactions(): InPageTransaction[];
    /** Forgets the save text and every transaction. */
    reset(): void;
    post(envelope: string): void;
    /** Sends focus and pause notices from the page's visibility and focus. */
    watch(root: Window): void;
}

/** The in-page store in a browser without the shell (made on first use); null inside coin-shell. */
export declare function inPageStore(): InPageStore | null;
/** Reads answers written as --store-answer takes them; throws a TypeError on an unknown word. */
export declare function parseStoreAnswers(text: string): StoreAnswer[];

declare global {
    /** The module as a page script sees it. */
    var CoinBridge: typeof import('./coin-bridge');
    interface Window {
        CoinBridge: typeof import('./coin-bridge');
        CoinShell?: { postMessage(text: string): void };
        myGameInstance?: { SendMessage(object: string, method: string, text: string): boolean };
    }
}
