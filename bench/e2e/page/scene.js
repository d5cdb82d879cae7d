// Frame pacing with a game engine running and the bridge busy: a Phaser scene (sprites that move,
// a particle burst every second, a text that changes every frame) while the page posts 1,000
// "GameStatus" a second, a 100 KiB "SetSaveData" and its "GetSaveData" every second, and a purchase
// conversation every 5 s. Records every requestAnimationFrame interval for the measured seconds and
// sends them to the bench script's server.
'use strict';
(function () {
  const query = new URLSearchParams(location.search);
  const label = query.get('label') || 'unlabelled';
  const seconds = Number(query.get('seconds') || 30);
  const warmUp = Number(query.get('warmup') || 3);
  const encoder = new TextEncoder();
  // With trace=1 the page also sends every frame's time stamp and the times of the bridge's texts it
  // posted and received, to lay each long frame beside what happened before it.
  const tracing = query.get('trace') === '1';
  const events = [];
  function note(what) {
    if (tracing && measuring) {
      events.push([performance.now(), what]);
    }
  }
  const PRODUCT = 'com.sorvani.coin.gacha';

  function envelope(key, text) {
    return JSON.stringify({ key: key, value: Array.from(encoder.encode(text)) });
  }
  function post(text) {
    window.CoinShell.postMessage(text);
  }
  const delivered = { saves: 0, deposits: 0 };
  window.myGameInstance = {
    SendMessage: function (receiver, method, text) {
      if (text.startsWith('{"key":"GetSaveData"')) {
        delivered.saves++;
        note('save answer');
      } else if (text.startsWith('{"key":"IapDepositItem"')) {
        delivered.deposits++;
        note('deposit');
        post(envelope('IapConfirmProduct', PRODUCT));
      }
    },
  };

  // The bridge's load, on timers of its own as a game's systems would post.
  function busyBridge() {
    const statuses = [];
    for (let i = 0; i < 10; i++) {
      statuses.push(envelope('GameStatus', 'SceneStatus' + i));
    }
    setInterval(function () {
      for (let i = 0; i < 10; i++) {
        post(statuses[i]);
      }
    }, 10);
    let base = '';
    while (base.length < 102400) {
      base += 'abcdefghijklmnopqrstuvwxyz0123456789';
    }
    base = base.slice(0, 102400);
    let sequence = 0;
    const get = envelope('GetSaveData', '');
    setInterval(function () {
      const value = String(++sequence).padStart(8, '0') + base.slice(8);
      note('save posted');
      post(envelope('SetSaveData', value));
      post(get);
    }, 1000);
    post(envelope('IapInitialize', JSON.stringify({ productIds: [PRODUCT] })));
    setInterval(function () {
      note('purchase posted');
      post(envelope('IapPurchaseProduct', JSON.stringify({ productId: PRODUCT, gachaId: 1 })));
    }, 5000);
  }

  const intervals = [];
  const stamps = [];
  let measuring = false;
  let last = null;
  function onFrame(now) {
    if (measuring && last !== null) {
      intervals.push(now - last);
      if (tracing) {
        stamps.push([now, performance.now()]);
      }
    }
    last = now;
    requestAnimationFrame(onFrame);
  }

  class Scene extends Phaser.Scene {
    create() {
      const graphics = this.make.graphics({ x: 0, y: 0, add: false });
      graphics.fillStyle(0xffd700, 1).fillCircle(12, 12, 12);
      graphics.generateTexture('coin', 24, 24);
      graphics.clear().fillStyle(0xffffff, 1).fillCircle(4, 4, 4);
      graphics.generateTexture('spark', 8, 8);
      this.coins = [];
      for (let i = 0; i < 300; i++) {
        const coin = this.add.image((i * 37) % 480, (i * 53) % 854, 'coin');
        coin.speedX = ((i % 7) - 3) * 0.9 + 0.5;
        coin.speedY = ((i % 5) - 2) * 1.1 + 0.3;
        this.coins.push(coin);
      }
      this.sparks = this.add.particles(0, 0, 'spark', {
        speed: { min: 80, max: 260 }, lifespan: 900, scale: { start: 1, end: 0 }, emitting: false,
      });
      this.time.addEvent({ delay: 1000, loop: true, callback: () => this.sparks.explode(150, 240, 427) });
      this.label = this.add.text(16, 16, '', { fontFamily: 'sans-serif', fontSize: '24px', color: '#ffffff' });
      this.frames = 0;
    }
    update() {
      this.frames++;
      for (const coin of this.coins) {
        coin.x += coin.speedX;
        coin.y += coin.speedY;
        if (coin.x < 0 || coin.x > 480) { coin.speedX = -coin.speedX; }
        if (coin.y < 0 || coin.y > 854) { coin.speedY = -coin.speedY; }
        coin.rotation += 0.02;
      }
      this.label.setText('frame ' + this.frames + '  saves ' + delivered.saves + '  deposits ' + delivered.deposits);
    }
  }

  new Phaser.Game({
    type: Phaser.CANVAS, width: 480, height: 854, backgroundColor: '#102030', scene: Scene,
    banner: false, audio: { noAudio: true },
  });

  async function run() {
    await fetch('/go?label=' + encodeURIComponent(label), { cache: 'no-store' });
    busyBridge();
    requestAnimationFrame(onFrame);
    await new Promise(function (resolve) { setTimeout(resolve, warmUp * 1000); });
    measuring = true;
    await new Promise(function (resolve) { setTimeout(resolve, seconds * 1000); });
    measuring = false;
    await fetch('/results?label=' + encodeURIComponent(label), {
      method: 'POST',
      body: JSON.stringify({ label: label, timerResolutionMs: 0, crossOriginIsolated: window.crossOriginIsolated === true,
                             frames: intervals, saves: delivered.saves, deposits: delivered.deposits, errors: [],
                             trace: tracing ? { timeOrigin: performance.timeOrigin, stamps: stamps, events: events }
                                            : undefined }),
      cache: 'no-store',
    });
  }

  post(envelope('GameStatus', 'SceneLoaded'));
  run().catch(function (error) {
    fetch('/results?label=' + encodeURIComponent(label), {
      method: 'POST',
      body: JSON.stringify({ label: label, failed: String(error) }),
    });
  });
})();
