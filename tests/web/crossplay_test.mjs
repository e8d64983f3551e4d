// crossplay_test.mjs -- browser tabs in a desktop's network game, on
// 127.0.0.1 only: a native host (tumbix-sim --host --web) and tabs of
// headless chromium joining it over WebSocket, each running the simulator
// on a script of buttons. Checks that a tab and the host play 1000 steps
// of co-op in lockstep with equal digests at every line and that both
// demos replay natively to them; that on rollback the ticks both
// confirmed have equal digests; a four-machine game of the host, two tabs and a
// desktop guest in step; a page opened from the host's link joining with
// no input; a hidden tab keeping the pace; NETWORK -> JOIN in a tab's
// menu; a closed tab reported as "PLAYER n LEFT" within 3 s; and hostile HTTP (a 1 MB request line, 1000 idle connections,
// paths out of the build, a 64 MB frame announced) refused while the
// host keeps its 25 ticks a second. Figures in OUT_DIR/crossplay.json.
//
//   node --experimental-websocket tests/web/crossplay_test.mjs BUILD_WEB TUMBIX_SIM OUT_DIR
//
// With TUMBIX_CROSSPLAY_BENCH=TICKS it measures instead (tools/net_bench.sh):
// a tab guest over WebSocket round trips of 50 and 150 ms, TICKS each.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { Browser, serve } from './cdp.mjs';

const [buildWeb, simArg, outDir] = process.argv.slice(2);
const nativeSim = path.resolve(simArg);
fs.mkdirSync(outDir, { recursive: true });
const work = fs.mkdtempSync(path.join(outDir, 'run-'));
let failures = 0;
const fail = (what) => { failures++; console.log('FAIL ' + what); };
const pass = (what) => console.log('ok   ' + what);
const check = (ok, what) => (ok ? pass : fail)(what);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const figures = {};

// The host starts a cooperative game and steers; the guests steer, pause
// and skip, so every kind of step crosses the link.
const scripts = {
  host: '10 -\n2 13\n40 -\n3 8\n30 -\n3 8\n30 -\n3 8\n400 6\n300 0 2\n200 4\n2 10\n300 2 4\n500 6 0\n400 -\n600 4 6\n',
  guest: '600 -\n300 2\n2 11\n40 -\n2 13\n200 6 4\n300 0\n2 12\n500 2 0\n',
  third: '900 -\n400 4\n300 6\n400 0 2\n',
  fourth: '300 -\n200 6\n300 2 4\n100 -\n400 0\n',
};
for (const [name, text] of Object.entries(scripts)) fs.writeFileSync(path.join(work, name + '.script'), text);
const digestLines = (lines) => lines.filter((l) => /^(tick |digest )/.test(l));

// --- Machines -------------------------------------------------------------
// A native simulator; its report's lines as they come.
function startSim(args, name) {
  const proc = spawn(nativeSim, args, { cwd: work, stdio: ['ignore', 'pipe', 'pipe'] });
  const m = { proc, lines: [], err: '', name, exited: null };
  let partial = '';
  proc.stdout.on('data', (d) => {
    const parts = (partial + d).split('\n');
    partial = parts.pop();
    for (const l of parts) m.lines.push({ text: l, at: Date.now() });
  });
  proc.stderr.on('data', (d) => { m.err += d; });
  m.done = new Promise((r) => proc.on('exit', (code) => { m.exited = code; r(code); }));
  return m;
}
const textOf = (m) => m.lines.map((l) => l.text);
async function lineOf(m, re, ms) {
  const end = Date.now() + ms;
  for (;;) {
    const l = m.lines.find((x) => re.test(x.text));
    if (l) return l;
    if (m.exited !== null || Date.now() > end) return null;
    await sleep(10);
  }
}

// A host on a free UDP port (--host 0) whose number is free on TCP too,
// for the page and its socket: tries again while it is not.
async function startHost(extra) {
  for (let tries = 0; tries < 10; tries++) {
    const h = startSim(['--host', '0', '--web', path.resolve(buildWeb), ...extra], 'host');
    const web = await lineOf(h, /^net web: /, 5000);
    const m = web && web.text.match(/offered on TCP port (\d+)/);
    if (m) {
      h.port = +m[1];
      return h;
    }
    h.proc.kill();
    await h.done;
    if (web && !/in use/.test(web.text)) throw new Error('the host offers no browser link: ' + web.text);
  }
  throw new Error('no port free on both UDP and TCP for the host');
}

// A tab running the simulator with args (the page served by the test's
// own server: any page joins with --join HOST:PORT).
async function openTab(browser, pagePort, name, args) {
  fs.writeFileSync(path.join(work, name + '.args'), args.join(' ') + '\n');
  await browser.open(`http://127.0.0.1:${pagePort}/index.html?sim=${name}`);
}
async function tabResult(browser, ms, what) {
  await browser.until('typeof Module === "object" && Module.tumbixDone !== undefined', ms, what);
  return { status: await browser.eval('Module.tumbixDone'), lines: await browser.eval('Module.tumbixLines') };
}
async function tabFile(browser, file) {
  const b64 = await browser.eval(`(() => { const d = Module.FS.readFile(${JSON.stringify(file)});
    let s = ''; for (const c of d) s += String.fromCharCode(c); return btoa(s); })()`);
  return Buffer.from(b64, 'base64');
}
function replay(demo) {
  return digestLines(execFileSync(nativeSim, ['--demo', demo, '--digest-every', '8'], { encoding: 'utf8' })
    .split('\n'));
}
function firstDifference(a, b) {
  for (let i = 0; i < Math.max(a.length, b.length); i++) if (a[i] !== b[i]) return i;
  return -1;
}

const common = ['--seed', '11', '--ticks', '1000', '--digest-every', '8'];

// --- A tab and the host: 1000 steps of co-op ------------------------------
async function twoMachines(browser, pagePort) {
  // Lockstep: every machine's every tick is final, so every digest line
  // is the same on all (on rollback only the confirmed ones are).
  const host = await startHost([...common, '--script', 'host.script', '--machines', '2', '--lockstep',
    '--record-demo', 'host.demo']);
  const started = Date.now();
  await openTab(browser, pagePort, 'guest', [...common, '--script', 'guest.script',
    '--join', `127.0.0.1:${host.port}`, '--record-demo', '/tmp/guest.demo']);
  const tab = await tabResult(browser, 120000, 'the tab guest to finish');
  const seconds = (Date.now() - started) / 1000;
  await host.done;
  const ours = digestLines(tab.lines), theirs = digestLines(textOf(host));
  const bad = firstDifference(ours, theirs);
  check(tab.status === 0 && host.exited === 0, `the tab and the host end cleanly (status ${tab.status}, ${host.exited})`);
  check(ours.length > 100 && bad < 0 && /^tick 1000 /.test(ours[ours.length - 2] || ''),
    bad < 0 ? `a tab guest and a native host: ${ours.length} digest lines equal over 1000 ticks, ${seconds.toFixed(1)} s`
      : `the tab's digests differ from the host's at line ${bad + 1}:\n  tab:  ${ours[bad]}\n  host: ${theirs[bad]}`);
  // Both demos replay natively to the same game.
  fs.writeFileSync(path.join(work, 'guest.demo'), await tabFile(browser, '/tmp/guest.demo'));
  for (const [who, demo] of [['host', 'host.demo'], ['tab', 'guest.demo']]) {
    const r = replay(path.join(work, demo));
    const n = theirs.length - 1;  // the replay ends one poll into the last tick
    const d = firstDifference(r.slice(0, n), theirs.slice(0, n));
    check(r.length >= n && d < 0, d < 0 ? `the ${who}'s demo replays natively to the game's ${n} digest lines`
      : `the ${who}'s demo replays differently at line ${d + 1}: ${r[d]} / ${theirs[d]}`);
  }
  const started_line = tab.lines.find((l) => /^net started/.test(l)) || '';
  figures.loopbackLobby = started_line;
}

// --- On rollback: the ticks both confirmed have the same digests ---------
async function rollback(browser, pagePort) {
  const args = ['--seed', '12', '--ticks', '600', '--real-time', '--confirmed-every', '1'];
  const host = await startHost([...args, '--script', 'host.script', '--machines', '2']);
  await openTab(browser, pagePort, 'rollback', [...args, '--script', 'guest.script', '--join', `127.0.0.1:${host.port}`]);
  const tab = await tabResult(browser, 120000, 'the rollback tab');
  await host.done;
  const confirmed = (lines) => new Map(lines.map((l) => l.match(/^confirmed (\d+) digest (\S+)/)).filter(Boolean)
    .map((m) => [m[1], m[2]]));
  const mode = (textOf(host).find((l) => /^net started/.test(l)) || '').replace(/^net started: /, '');
  const h = confirmed(textOf(host)), t = confirmed(tab.lines);
  let both = 0, differ = 0;
  for (const [tick, d] of h) if (t.has(tick)) { both++; if (t.get(tick) !== d) differ++; }
  check(/rollback/.test(mode) && both > 400 && differ === 0,
    `on rollback (${mode}): ${both} ticks both confirmed, ${differ} with different digests`);
}

// --- Four machines: the host, two tabs and a desktop guest ----------------
async function fourMachines(browsers, pagePort) {
  const host = await startHost([...common, '--script', 'host.script', '--machines', '4', '--lockstep']);
  const desktop = startSim([...common, '--script', 'fourth.script', '--join', `127.0.0.1:${host.port}`], 'desktop');
  await openTab(browsers[0], pagePort, 'tab1', [...common, '--script', 'guest.script', '--join', `127.0.0.1:${host.port}`]);
  await openTab(browsers[1], pagePort, 'tab2', [...common, '--script', 'third.script', '--join', `127.0.0.1:${host.port}`]);
  const tabs = [await tabResult(browsers[0], 120000, 'tab 1'), await tabResult(browsers[1], 120000, 'tab 2')];
  await Promise.all([host.done, desktop.done]);
  const want = digestLines(textOf(host));
  const all = [['tab 1', digestLines(tabs[0].lines)], ['tab 2', digestLines(tabs[1].lines)],
    ['the desktop guest', digestLines(textOf(desktop))]];
  const players = (want.find((l) => / players \d/.test(l)) || '').match(/players (\d)/);
  let same = want.length > 100;
  for (const [who, lines] of all) {
    const d = firstDifference(lines, want);
    if (d >= 0) {
      same = false;
      fail(`${who} differs from the host at line ${d + 1}:\n  ${lines[d]}\n  ${want[d]}`);
    }
  }
  check(same && players && players[1] === '4',
    `four machines (the host, two tabs, a desktop guest) in step: ${want.length} equal digest lines, ` +
    `${players ? players[1] : '?'} players`);
}

// --- NETWORK -> JOIN in the browser's menu ----------------------------------
// The game itself in a tab (not the simulator): through the intro into
// the menu, NETWORK, JOIN, the host's port typed after the address the
// entry offers (127.0.0.1) with the arrow keys, Return: the host starts.
const STATE_MENU = 1;
const gameState = '(Module._tumbix_web_game_state ? Module._tumbix_web_game_state() : -1)';
const KEY = { up: ['ArrowUp', 'ArrowUp', 38], down: ['ArrowDown', 'ArrowDown', 40],
  right: ['ArrowRight', 'ArrowRight', 39], enter: ['Enter', 'Enter', 13] };
async function joinFromTheMenu(browser, pagePort) {
  const host = await startHost(['--seed', '8', '--ticks', '50', '--script', 'host.script', '--machines', '2']);
  await browser.open(`http://127.0.0.1:${pagePort}/index.html?nostorage=1`);
  await browser.until('typeof Module === "object" && Module.calledRun', 10000, 'the game to start');
  for (let i = 0; i < 40 && (await browser.eval(gameState)) !== STATE_MENU; i++) await browser.key(...KEY.enter);
  await sleep(500);
  // START GAME, 7 down: NETWORK; its first item in a tab is JOIN.
  for (let i = 0; i < 7; i++) await browser.key(...KEY.down);
  await browser.key(...KEY.enter);
  await sleep(300);
  await browser.key(...KEY.enter);
  await sleep(300);
  // "127.0.0.1": past its end, a colon (down), then each digit (up to 0,
  // up again to the digit) and on.
  for (let i = 0; i < 9; i++) await browser.key(...KEY.right);
  await browser.key(...KEY.down);
  for (const digit of String(host.port)) {
    await browser.key(...KEY.right);
    for (let k = 0; k <= +digit; k++) await browser.key(...KEY.up);
  }
  await browser.key(...KEY.enter);
  const started = await lineOf(host, /^net started/, 15000);
  check(started, started ? `NETWORK -> JOIN in the browser's menu, the address typed by keys: the host's "${started.text}"`
    : 'NETWORK -> JOIN in the browser never reached the host');
  host.proc.kill();
  await host.done;
}

// --- A closed tab ---------------------------------------------------------
async function closedTab(browser, pagePort) {
  const host = await startHost(['--seed', '5', '--ticks', '200000', '--real-time', '--script', 'host.script',
    '--machines', '2']);
  await openTab(browser, pagePort, 'leaver', ['--seed', '5', '--ticks', '200000', '--real-time',
    '--script', 'guest.script', '--join', `127.0.0.1:${host.port}`]);
  const started = await lineOf(host, /^net started/, 20000);
  if (!started) {
    fail('the leaving tab never got into the game: ' + host.err.slice(-300));
    host.proc.kill();
    return;
  }
  await sleep(1500);
  // The tab itself closes (its page goes; a page navigated away may be
  // kept frozen in the back-forward cache instead).
  const closedAt = Date.now();
  browser.pageClosed = true;
  await browser.send('Page.close');
  const left = await lineOf(host, /^net PLAYER 2 LEFT/, 10000);
  const ms = left ? left.at - closedAt : -1;
  figures.leftMs = ms;
  check(left && ms <= 3000, left ? `closing the tab: the host says "${left.text}" ${ms} ms later (goal 3000 ms)`
    : 'closing the tab: the host never said PLAYER 2 LEFT');
  host.proc.kill();
  await host.done;
}

// --- Hostile HTTP while a game runs on the real clock ---------------------
function rawRequest(port, bytes, ms) {
  return new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1');
    let got = Buffer.alloc(0), done = false;
    const end = (why) => { if (!done) { done = true; s.destroy(); resolve({ got: got.toString('latin1'), why }); } };
    s.on('data', (d) => { got = Buffer.concat([got, d]); });
    s.on('close', () => end('closed'));
    s.on('error', () => end('closed'));
    s.on('connect', () => s.write(bytes, () => {}));
    setTimeout(() => end('timeout'), ms);
  });
}
const statusOf = (r) => +((r.got.match(/^HTTP\/1\.1 (\d+)/) || [])[1] || 0);

function wsUpgrade(port) {
  return 'GET /tumbix HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n' +
    `Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n`;
}

async function hostile(pagePort) {
  const host = await startHost(['--seed', '3', '--ticks', '375', '--real-time', '--script', 'host.script',
    '--machines', '2']);
  const guest = startSim(['--seed', '3', '--ticks', '375', '--real-time', '--script', 'guest.script',
    '--join', `127.0.0.1:${host.port}`], 'guest');
  const started = await lineOf(host, /^net started/, 20000);
  if (!started) {
    fail('the hostile cases found no game running');
    host.proc.kill(); guest.proc.kill();
    return;
  }
  const port = host.port;
  // A request line of 1 MB.
  const huge = await rawRequest(port, 'GET /' + 'a'.repeat(1 << 20) + ' HTTP/1.1\r\nHost: x\r\n\r\n', 5000);
  check(huge.why === 'closed' && statusOf(huge) !== 200,
    `a 1 MB request line is cut off (${huge.why}, status ${statusOf(huge) || 'none'})`);
  // Paths out of the build, plain and encoded.
  const paths = ['/../../etc/passwd', '/%2e%2e/%2e%2e/etc/passwd', '/..%2f..%2f..%2fetc%2fpasswd',
    '/%252e%252e/etc/passwd', '//etc/passwd', '/..\\..\\etc\\passwd', '/tumbix.wasm/../../../etc/passwd'];
  for (const p of paths) {
    const r = await rawRequest(port, `GET ${p} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`, 3000);
    check(statusOf(r) >= 400 && !/root:/.test(r.got), `GET ${p}: ${statusOf(r) || r.why}, nothing of the file system`);
  }
  // A WebSocket frame announcing 64 MB.
  const frame = Buffer.alloc(14 + 1000);
  frame[0] = 0x82; frame[1] = 0x80 | 127;
  frame.writeBigUInt64BE(64n << 20n, 2);
  const big = await rawRequest(port, Buffer.concat([Buffer.from(wsUpgrade(port)), frame]), 3000);
  check(/^HTTP\/1\.1 101/.test(big.got) && big.why === 'closed',
    `a frame announcing 64 MB: the socket is closed (${big.why}) after ${big.got.length} bytes back`);
  // 1000 idle connections: closed by the host, and a page still loads.
  const idle = [];
  let closedByHost = 0;
  for (let k = 0; k < 1000; k++) {
    const s = net.connect(port, '127.0.0.1');
    s.on('error', () => {});
    s.on('close', () => { closedByHost++; });
    idle.push(s);
  }
  const idleFrom = Date.now();
  while (closedByHost < 1000 && Date.now() - idleFrom < 9000) await sleep(50);
  check(closedByHost === 1000, `1000 idle connections: ${closedByHost} closed by the host within ` +
    `${((Date.now() - idleFrom) / 1000).toFixed(1)} s`);
  for (const s of idle) s.destroy();
  const page = await rawRequest(port, 'GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 3000);
  check(statusOf(page) === 200, `after them the page still loads (status ${statusOf(page)})`);
  await Promise.all([host.done, guest.done]);
  const paceLine = textOf(host).find((l) => /^pace /.test(l)) || '';
  const m = paceLine.match(/: ([0-9.]+) ticks\/s, (\d+) late \(([0-9.]+)%\)/);
  figures.hostilePace = paceLine;
  // The count of ticks is the game's pace; late ticks (run undrawn) are
  // the machine's load as much as the attack's, and only reported.
  check(m && +m[1] >= 24.95, `the host kept its pace through it all: ${paceLine || 'no pace line'}`);
}

// --- A hidden tab ------------------------------------------------------------
// Hidden behind another tab, the guest's page keeps the game's pace: the
// host, on the real clock, plays its 25 ticks a second throughout.
async function hiddenTab(browser, pagePort) {
  const host = await startHost(['--seed', '6', '--ticks', '250', '--real-time', '--script', 'host.script',
    '--machines', '2']);
  await openTab(browser, pagePort, 'hidden', ['--seed', '6', '--ticks', '250', '--real-time',
    '--script', 'guest.script', '--join', `127.0.0.1:${host.port}`]);
  const started = await lineOf(host, /^net started/, 20000);
  const other = await browser.send('Target.createTarget', { url: 'about:blank' });
  await browser.send('Target.activateTarget', { targetId: other.targetId });
  const hidden = await browser.until('document.visibilityState === "hidden" && "hidden"', 3000, 'the tab hidden')
    .catch(() => 'visible');
  await host.done;
  const paceLine = textOf(host).find((l) => /^pace /.test(l)) || '';
  const m = paceLine.match(/: ([0-9.]+) ticks\/s, (\d+) late \(([0-9.]+)%\)/);
  figures.hiddenPace = paceLine;
  // Throttled, the host would fall to the tab's few ticks a second (5.88
  // measured); a loaded machine costs a little of the 25.
  check(started && hidden === 'hidden' && m && +m[1] >= 20,
    `a hidden tab (${hidden}) holds nobody back: the host's ${paceLine || 'pace missing'}`);
  await browser.send('Target.closeTarget', { targetId: other.targetId }).catch(() => {});
}

// --- A page opened from the host's link ------------------------------------
async function fromTheLink(browser) {
  const host = await startHost(['--seed', '4', '--ticks', '100', '--script', 'host.script', '--machines', '2']);
  const opened = Date.now();
  await browser.open(`http://127.0.0.1:${host.port}/`);
  // No click, no key: the page joins its host by itself.
  const inLobby = await browser.until('Module._tumbix_web_lobby_players && Module._tumbix_web_lobby_players() >= 2 && Date.now()',
    10000, 'the lobby').catch(() => 0);
  const lobbyMs = inLobby ? inLobby - opened : -1;
  const started = await lineOf(host, /^net started/, 10000);
  figures.linkToLobbyMs = lobbyMs;
  figures.linkToStartMs = started ? started.at - opened : -1;
  check(inLobby && started, `the host's link, opened with no input, reaches the lobby in ${lobbyMs} ms ` +
    `(goal 1000 ms) and the game starts ${started ? started.at - opened : '-'} ms after opening`);
  const heard = await browser.eval('Module._tumbix_web_frames_heard()');
  const overlay = await browser.eval('document.getElementById("start").style.display');
  check(heard === 0 && overlay === 'none', `before any gesture nothing is heard (${heard} sample frames) ` +
    `and no click is asked for (overlay ${overlay || 'shown'})`);
  await browser.click(400, 150);
  const audio = await browser.until('Module.tumbixAudioContexts.length && Module.tumbixAudioContexts.every(c => c.state === "running") && "running"',
    5000, 'sound after the first gesture').catch(() => 'not running');
  check(audio === 'running', `sound starts at the first gesture: ${audio}`);
  host.proc.kill();
  await host.done;
}

// --- Figures (tools/net_bench.sh): a tab guest over slow WebSocket paths ----
// The tab holds its messages back both ways (--latency, half the round
// trip plus up to 10 ms each way); the lobby chooses the input delay.
async function bench(browser, pagePort, ticks) {
  const rows = [];
  const pace = (lines) => {
    const l = lines.find((x) => /^pace /.test(x)) || '';
    const m = l.match(/: ([0-9.]+) ticks\/s, (\d+) late \(([0-9.]+)%\)/);
    return m ? { speed: +m[1], late: +m[3] } : null;
  };
  const bytes = (lines) => {
    const m = (lines.find((x) => /^net sent /.test(x)) || '').match(/: ([0-9]+) bytes\/s/);
    return m ? +m[1] : null;
  };
  for (const rtt of [50, 150]) {
    const half = rtt / 2;
    const host = await startHost(['--seed', '7', '--ticks', String(ticks), '--real-time', '--script', 'host.script',
      '--machines', '2', '--lockstep']);
    await openTab(browser, pagePort, 'bench', ['--seed', '7', '--ticks', String(ticks), '--real-time',
      '--script', 'guest.script', '--join', `127.0.0.1:${host.port}`, '--latency', `${half}:${half + 10}`]);
    const tab = await tabResult(browser, 20000 + ticks * 200, 'the bench tab');
    await host.done;
    const h = textOf(host);
    const started = (h.find((l) => /^net started/.test(l)) || '').match(/input delay (\d+), round trip (\d+)/);
    const hp = pace(h), tp = pace(tab.lines);
    if (!started || !hp || !tp) throw new Error('a bench run failed: ' + h.slice(-3).join(' | ') + ' / ' + tab.lines.slice(-3).join(' | '));
    rows.push({ rtt, delay: +started[1], measured: +started[2], speed: Math.min(hp.speed, tp.speed),
      late: Math.max(hp.late, tp.late), hostBytes: bytes(h), tabBytes: bytes(tab.lines) });
  }
  console.log('| Round trip (WebSocket, tab guest) | Input delay chosen | Ticks per second | Late ticks | Host sends | Tab sends |');
  console.log('|---|---|---|---|---|---|');
  for (const r of rows)
    console.log(`| ${r.rtt} + jitter ms (measured ${r.measured}) | ${r.delay} | ${r.speed.toFixed(2)} | ${r.late}% | ` +
      `${r.hostBytes} B/s | ${r.tabBytes} B/s |`);
  return rows;
}

// --- Run -------------------------------------------------------------------
const server = await serve(buildWeb, [['golden', work]]);
const pagePort = server.address().port;
const browsers = [await Browser.launch(), await Browser.launch()];
const benchTicks = +(process.env.TUMBIX_CROSSPLAY_BENCH || 0);
try {
  if (benchTicks) {
    figures.bench = await bench(browsers[0], pagePort, benchTicks);
    throw null;  // the figures only
  }
  await fromTheLink(browsers[0]);
  await twoMachines(browsers[0], pagePort);
  await rollback(browsers[0], pagePort);
  await fourMachines(browsers, pagePort);
  await hiddenTab(browsers[0], pagePort);
  await joinFromTheMenu(browsers[1], pagePort);
  await closedTab(browsers[1], pagePort);  // its page closes: the last use of this browser
  await hostile(pagePort);
} catch (e) {
  if (e !== null) fail(e.stack || e.message);
  for (const b of browsers) console.log(b.console.slice(-20).join('\n'));
} finally {
  // A browser whose page was closed no longer answers on its DevTools
  // link: it is ended as a process.
  for (const b of browsers) {
    if (!b.pageClosed) {
      await b.close();
      continue;
    }
    b.proc.kill();
    await new Promise((r) => (b.proc.exitCode !== null ? r() : b.proc.on('exit', r)));
    // Its helper processes may write a moment longer.
    for (let tries = 0; tries < 20; tries++) {
      try {
        fs.rmSync(b.profile, { recursive: true, force: true });
        break;
      } catch (e) {
        await sleep(100);
      }
    }
  }
  server.close();
}
fs.writeFileSync(path.join(outDir, 'crossplay.json'), JSON.stringify(figures, null, 1) + '\n');
if (failures) {
  console.log(`${failures} cross-play check(s) failed (files in ${work})`);
  process.exit(1);
}
fs.rmSync(work, { recursive: true, force: true });
console.log('every cross-play check passed');
