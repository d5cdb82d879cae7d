// Measures the page bridge from the page's side: round trips through window.CoinShell.postMessage
// and the delivery script, and one-way messages. The results go back to the bench script's server.
'use strict';
(function () {
  const query = new URLSearchParams(location.search);
  const label = query.get('label') || 'unlabelled';
  const plan = {
    sizes: [100, 10240, 1048576],
    counts: (query.get('counts') || '2000,2000,50').split(',').map(Number),
    // Stores before each size's echo; as many as its round trips unless given (a profile of the echo
    // alone wants few).
    saves: query.get('saves') ? query.get('saves').split(',').map(Number) : null,
    oneWay: Number(query.get('oneway') || 10000),
    // Consecutive echo round trips timed together, for the echo's group figures.
    group: Math.max(1, Number(query.get('group') || 10)),
    // With turns, each case runs in this many blocks, and before each block the page waits for its
    // turn: the bench's two programs then take turns block by block, so a spell of the machine's
    // speed falls on both.
    turns: query.get('turns') === '1',
    blocks: Math.max(1, Number(query.get('blocks') || 10)),
    // "oneway": only the one-way cases; "curve": the echo and the save at each of curveSizes.
    mode: query.get('mode') || 'all',
    perTask: Number(query.get('pertask') || 2000),
    curveSizes: (query.get('curvesizes') || '100').split(',').map(Number),
  };
  const encoder = new TextEncoder();
  const statusLine = document.getElementById('status');
  const errors = [];

  function envelope(key, text) {
    return JSON.stringify({ key: key, value: Array.from(encoder.encode(text)) });
  }
  function post(text) {
    window.CoinShell.postMessage(text);
  }

  // Only "GetSaveData" answers; other notices (focus, pause) are let through.
  let waiting = null;
  window.myGameInstance = {
    SendMessage: function (receiver, method, text) {
      const arrived = performance.now();
      if (receiver !== 'NativeMessageMediator' || method !== 'OnWebViewMessage') {
        return;
      }
      if (waiting && text.startsWith('{"key":"GetSaveData"')) {
        const resolve = waiting;
        waiting = null;
        resolve({ arrived: arrived, text: text });
      }
    },
  };
  function ask(text) {
    return new Promise(function (resolve) {
      waiting = resolve;
      post(text);
    });
  }

  // A value of the given size whose first eight characters change every time, so that every store
  // writes new content.
  function filler(size) {
    const letters = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789';
    let text = '';
    while (text.length < size) {
      text += letters;
    }
    return text.slice(0, size);
  }
  function valueFor(base, sequence) {
    return String(sequence).padStart(8, '0') + base.slice(8);
  }
  function check(reply, expected, full, what) {
    const bytes = JSON.parse(reply.text).value;
    const want = encoder.encode(expected);
    let same = bytes.length === want.length && bytes[0] === want[0] && bytes[7] === want[7];
    if (same && full) {
      for (let i = 0; i < want.length; i++) {
        if (bytes[i] !== want[i]) {
          same = false;
          break;
        }
      }
    }
    if (!same && errors.length < 20) {
      errors.push(what + ': the answer did not carry the stored value');
    }
  }

  const GET = envelope('GetSaveData', '');

  function signal(path, name, block) {
    return fetch(path + '?label=' + encodeURIComponent(label) + '&case=' + name + '&block=' + block,
                 { cache: 'no-store' });
  }
  // Runs work as the named case's block: at once, or in the page's turn when the programs take turns.
  async function inTurn(name, block, work) {
    if (!plan.turns) {
      return work();
    }
    await signal('/turn', name, block);
    try {
      return await work();
    } finally {
      await signal('/turn-end', name, block);
    }
  }
  // The sizes of the blocks of a case of count round trips; with groups, whole groups each.
  function blockSizes(count, unit) {
    const blocks = plan.turns ? Math.min(plan.blocks, Math.max(1, Math.floor(count / unit))) : 1;
    const sizes = [];
    for (let b = 0; b < blocks; b++) {
      const from = Math.floor(count / unit * b / blocks) * unit;
      const to = b === blocks - 1 ? count : Math.floor(count / unit * (b + 1) / blocks) * unit;
      sizes.push(to - from);
    }
    return sizes;
  }
  let sequence = 0;

  async function saveThenGet(size, count) {
    const base = filler(size);
    const samples = [];
    const sizes = blockSizes(count, 1);
    for (let b = 0; b < sizes.length; b++) {
      await inTurn('save_' + size, b, async function () {
        for (let i = 0; i < sizes[b]; i++) {
          const value = valueFor(base, ++sequence);
          const set = envelope('SetSaveData', value);
          const started = performance.now();
          post(set);
          const reply = await ask(GET);
          samples.push(reply.arrived - started);
          check(reply, value, samples.length === 1, 'save ' + size);
        }
      });
    }
    return { samples: samples, last: valueFor(base, sequence) };
  }

  // Round trips one after another: each starts when the answer before it arrived, so that the clock
  // is read once between two trips and the same trips give both figures. "samples" holds each trip's
  // own time, a whole number of the clock's steps; "groups" holds the mean trip of every run of
  // plan.group consecutive trips (their total divided by plan.group), which resolves differences far
  // below one step of the clock.
  // The first and last answers are checked after the loop, so that no check falls inside a trip.
  // With turns, each block starts the clock anew and holds whole groups.
  async function echo(size, count, stored, name) {
    const samples = [];
    const groups = [];
    let first = null;
    let last = null;
    const sizes = blockSizes(count, plan.group);
    for (let b = 0; b < sizes.length; b++) {
      await inTurn(name || 'echo_' + size, b, async function () {
        let started = performance.now();
        let groupStarted = started;
        for (let i = 0; i < sizes[b]; i++) {
          const reply = await ask(GET);
          samples.push(reply.arrived - started);
          started = reply.arrived;
          if ((i + 1) % plan.group === 0) {
            groups.push((reply.arrived - groupStarted) / plan.group);
            groupStarted = reply.arrived;
          }
          if (first === null) {
            first = reply;
          }
          last = reply;
        }
      });
    }
    if (first) {
      check(first, stored, true, 'echo ' + size);
      check(last, stored, false, 'echo ' + size);
    }
    return { samples: samples, groups: groups };
  }

  async function oneWay(count) {
    post(envelope('SetSaveData', 'small'));
    const statuses = [];
    for (let i = 0; i < 16; i++) {
      statuses.push(envelope('GameStatus', 'BenchStatus' + i));
    }
    const started = performance.now();
    for (let i = 0; i < count; i++) {
      post(statuses[i % 16]);
    }
    const posted = performance.now();
    // The answer comes after every earlier message was handled, since both sides keep the order.
    const reply = await ask(GET);
    return { count: count, seconds: (reply.arrived - started) / 1000, postSeconds: (posted - started) / 1000 };
  }

  // One message per task: nothing of one task's work can be handed over with another's. Each task
  // is queued by a message to the page's own port, which runs it without a timer's delay.
  function nextTask(channel) {
    return new Promise(function (resolve) {
      channel.port1.onmessage = resolve;
      channel.port2.postMessage(0);
    });
  }
  async function oneEachTask(count) {
    post(envelope('SetSaveData', 'small'));
    const status = envelope('GameStatus', 'BenchStatus');
    const channel = new MessageChannel();
    await nextTask(channel);
    const started = performance.now();
    for (let i = 0; i < count; i++) {
      await nextTask(channel);
      post(status);
    }
    const reply = await ask(GET);
    return { count: count, seconds: (reply.arrived - started) / 1000 };
  }

  // The echo and the save-then-get at each size, a few trips each: fewer the larger the size.
  async function curve(sizes) {
    const points = [];
    for (let i = 0; i < sizes.length; i++) {
      const size = sizes[i];
      const count = Math.max(3, Math.min(200, Math.round(4e6 / size)));
      const saves = Math.max(3, Math.min(50, Math.round(1e6 / size)));
      // Both take their turns block by block themselves.
      const saved = await saveThenGet(size, saves);
      const echoed = await echo(size, count, saved.last);
      points.push({ size: size, echo: echoed.samples, save: saved.samples });
    }
    return points;
  }

  function timerResolution() {
    let smallest = Infinity;
    let last = performance.now();
    for (let i = 0; i < 100000; i++) {
      const now = performance.now();
      if (now > last) {
        smallest = Math.min(smallest, now - last);
        last = now;
      }
    }
    return smallest;
  }

  async function run() {
    await fetch('/go?label=' + encodeURIComponent(label), { cache: 'no-store' });
    statusLine.textContent = 'running';
    const results = {
      label: label,
      crossOriginIsolated: window.crossOriginIsolated === true,
      timerResolutionMs: timerResolution(),
      userAgent: navigator.userAgent,
      group: plan.group,
      cases: {},
    };
    await echo(100, 20, '(warm-up)', 'warm-up').catch(function () {});
    errors.length = 0;
    if (plan.mode === 'curve') {
      results.curve = await curve(plan.curveSizes);
    }
    if (plan.mode === 'burst') {
      results.oneWay = await inTurn('burst', 0, function () { return oneWay(plan.oneWay); });
    }
    if (plan.mode === 'oneway') {
      results.oneWay = await inTurn('oneway', 0, function () { return oneWay(plan.oneWay); });
    }
    if (plan.mode === 'oneway' || plan.mode === 'all') {
      results.perTask = await inTurn('pertask', 0, function () { return oneEachTask(plan.perTask); });
    }
    for (let i = 0; i < plan.sizes.length && plan.mode === 'all'; i++) {
      const size = plan.sizes[i];
      const saved = await saveThenGet(size, plan.saves ? plan.saves[i] : plan.counts[i]);
      results.cases['save_' + size] = saved.samples;
      const echoed = await echo(size, plan.counts[i], saved.last);
      results.cases['echo_' + size] = echoed.samples;
      results.cases['echo_groups_' + size] = echoed.groups;
      if (i === 0) {
        results.oneWay = await inTurn('oneway', 0, function () { return oneWay(plan.oneWay); });
      }
    }
    results.errors = errors;
    await fetch('/results?label=' + encodeURIComponent(label), {
      method: 'POST',
      body: JSON.stringify(results),
      cache: 'no-store',
    });
    statusLine.textContent = 'done';
  }

  // The first page message: the launch time is measured up to its arrival in the native process.
  post(envelope('GameStatus', 'BenchLoaded'));
  run().catch(function (error) {
    fetch('/results?label=' + encodeURIComponent(label), {
      method: 'POST',
      body: JSON.stringify({ label: label, failed: String(error) }),
    });
  });
})();
