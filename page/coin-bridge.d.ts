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

declare global {
    interface Window {
        CoinBridge: typeof import('./coin-bridge');
        CoinShell?: { postMessage(text: string): void };
        myGameInstance?: { SendMessage(object: string, method: string, text: string): boolean };
    }
}
