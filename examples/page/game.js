// Star Shop: a page of its own products, run in coin-shell or, while it is being written, in any
// browser (the bridge module then answers from its in-page test store).
(function () {
    'use strict';

    // What each product credits: stars for the two star packs, a theme for the last one.
    const PRODUCTS = [
        { id: 'com.example.starshop.coins100', stars: 100, gachaId: 1 },
        { id: 'com.example.starshop.coins1200', stars: 1200, gachaId: 2 },
        { id: 'com.example.starshop.festival', stars: 500, gachaId: 3 },
        { id: 'com.example.starshop.theme', theme: 'night', gachaId: 0 },
    ];

    const bridge = new CoinBridge.Bridge({ onError: (e) => console.warn(e) });
    let save = { stars: 0, themes: [], ledger: new CoinBridge.CreditLedger() };

    const $ = (id) => document.getElementById(id);
    const show = (text) => { $('status').textContent = text; };
    const saveText = () => JSON.stringify({ stars: save.stars, themes: save.themes, credited: save.ledger.toJSON() });

    // Every delivery, of a purchase or of one left open earlier: credit it once, save, then confirm.
    bridge.onDeposit((product) => {
        const item = PRODUCTS.find((p) => p.id === product.productId);
        const credited = save.ledger.credit(product, () => {
            if (item && item.stars) save.stars += item.stars;
            if (item && item.theme && save.themes.indexOf(item.theme) < 0) save.themes.push(item.theme);
        });
        if (credited) bridge.setSaveData(saveText());
        bridge.confirm(product.productId);
        $('stars').textContent = String(save.stars);
        show(credited ? 'Thank you! ' + product.productId + ' credited' : 'Already credited: ' + product.productId);
    });

    // Hands over every delivery left open by an earlier run or document, oldest first.
    async function forwardOpenDeliveries() {
        for (;;) {
            try {
                await bridge.forwardRemain({ timeoutMs: 10000 });
            } catch (e) {
                return; // 401: none left
            }
        }
    }

    async function buy(item) {
        show('Buying ' + item.id + '…');
        try {
            const outcome = await bridge.purchase(item.id, item.gachaId);
            if (outcome.type === 'remain') {
                await forwardOpenDeliveries();
                show('An earlier purchase was delivered first; buy again');
            }
        } catch (e) {
            show(e instanceof CoinBridge.BridgeError ? 'Purchase failed: ' + e.code + ' ' + CoinBridge.IAP_ERROR_NAMES[e.code] : String(e));
        }
    }

    async function start() {
        bridge.install(window);
        // Without the shell, the in-page store sells what the shell's configuration lists.
        const store = CoinBridge.inPageStore();
        if (store) store.configure(await (await fetch('coin-shell.json')).json());

        const text = await bridge.getSaveData();
        if (text !== null) {
            const kept = JSON.parse(text);
            save = { stars: kept.stars, themes: kept.themes, ledger: new CoinBridge.CreditLedger(kept.credited) };
        }
        $('stars').textContent = String(save.stars);
        bridge.gameStatus('UserReady');
        const infos = await bridge.initialize(PRODUCTS.map((p) => p.id));
        // Right after the catalogue: deliveries that an earlier run left open are credited before the
        // player sees the shop, instead of at the next purchase.
        await forwardOpenDeliveries();
        for (const info of infos) {
            const item = PRODUCTS.find((p) => p.id === info.productId);
            const button = document.createElement('button');
            button.id = 'buy-' + info.productId;
            button.textContent = info.localizedTitle + ' ' + info.localizedPriceString;
            button.addEventListener('click', () => buy(item));
            $('shop').appendChild(button);
        }
        show('Ready');
    }

    start().catch((e) => show('Cannot start: ' + e.message));
})();
