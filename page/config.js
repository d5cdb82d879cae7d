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
