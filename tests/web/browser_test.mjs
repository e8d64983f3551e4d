// browser_test.mjs -- the browser build in headless chromium, against the
// native build: golden runs through the simulator in the page (the table
// and world digests it prints equal tumbix-sim's, and the canvas shows the
// native last frame pixel for pixel); then the game itself, driven by
// keys: it starts within the time allowed, sound plays after the start
// click, a game is reached, the saved files survive a reload, a page
// without storage still plays; and the frame figures.
//
//   node --experimental-websocket tests/web/browser_test.mjs BUILD_WEB GOLDEN_DIR TUMBIX_SIM OUT_DIR [RUN ...]
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { Browser, serve } from './cdp.mjs';

const [buildWeb, goldenDir, nativeSim, outDir, ...runArgs] = process.argv.slice(2);
const runs = runArgs.length ? runArgs : ['coop_start', 'coop_two', 'dm_five'];
fs.mkdirSync(outDir, { recursive: true });
let failures = 0;
const fail = (what) => { failures++; console.log('FAIL ' + what); };
const pass = (what) => console.log('ok   ' + what);

// --- Pictures -----------------------------------------------------------
function readPpm(file) {
  const buf = fs.readFileSync(file);
  const head = buf.toString('latin1', 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  if (!head) throw new Error(file + ': not a PPM');
  return { w: +head[1], h: +head[2], rgb: buf.subarray(head[0].length) };
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
// A picture kept for whoever looks into a failure.
function writePng(file, w, h, rgb) {
  const raw = Buffer.alloc((w * 3 + 1) * h);
  for (let y = 0; y < h; y++) rgb.copy(raw, y * (w * 3 + 1) + 1, y * w * 3, (y + 1) * w * 3);
  const chunk = (type, data) => {
    const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
    const td = Buffer.concat([Buffer.from(type), data]);
    const crc = Buffer.alloc(4); crc.writeUInt32BE(crc32(td));
    return Buffer.concat([len, td, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0); ihdr.writeUInt32BE(h, 4); ihdr[8] = 8; ihdr[9] = 2;
  fs.writeFileSync(file, Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]));
}

// The canvas's pixels as RGB, read back from the page.
async function canvasRgb(browser) {
  const b64 = await browser.eval(`(() => {
    const c = document.getElementById('canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return c.width + ' ' + c.height + ' ' + btoa(s);
  })()`);
  const [w, h, data] = b64.split(' ');
  return { w: +w, h: +h, rgb: Buffer.from(data, 'base64') };
}

// --- Golden runs through the simulator ----------------------------------
const digestLines = (lines) => lines.filter((l) => /^(tick |digest |quit )/.test(l));

async function simRun(browser, port, name, dir) {
  const args = fs.readFileSync(path.join(dir, name + '.args'), 'utf8').trim().split(/\s+/)
    .map((a, i, all) => (['--script', '--keys', '--demo'].includes(all[i - 1]) ? path.join(dir, a) : a));
  const nativeFrame = path.join(outDir, name + '.native.ppm');
  const native = execFileSync(nativeSim, [...args, '--frame', nativeFrame], { encoding: 'utf8' })
    .split('\n');
  const started = Date.now();
  await browser.open(`http://127.0.0.1:${port}/index.html?sim=${name}`);
  await browser.until('typeof Module === "object" && Module.tumbixDone !== undefined', 300000,
    `${name} to finish in the browser`);
  const seconds = (Date.now() - started) / 1000;
  const status = await browser.eval('Module.tumbixDone');
  const lines = await browser.eval('Module.tumbixLines');
  const ours = digestLines(lines), theirs = digestLines(native);
  if (status !== 0) {
    fail(`${name}: the browser's run ended with status ${status}: ${lines.slice(-5).join(' | ')}`);
    return;
  }
  const table = (l) => (l.match(/table ([0-9a-f]+)/) || [])[1];
  let firstBad = -1;
  for (let i = 0; i < Math.max(ours.length, theirs.length); i++)
    if (ours[i] !== theirs[i]) { firstBad = i; break; }
  if (ours.length < 2 || firstBad >= 0) {
    fail(`${name}: digests differ from the native simulator's at line ${firstBad + 1}:\n` +
      `  browser: ${ours[firstBad]}\n  native:  ${theirs[firstBad]}`);
    fs.writeFileSync(path.join(outDir, name + '.browser.digests'), ours.join('\n') + '\n');
  } else {
    pass(`${name}: ${ours.length} digest lines equal the native simulator's ` +
      `(last table ${table(ours[ours.length - 2]) || '-'}), ${seconds.toFixed(1)} s`);
  }

  // A run that ends in "QUIT" (a demo's end) leaves no last frame to
  // compare: its digests are the check.
  if (!fs.existsSync(nativeFrame)) return;
  const want = readPpm(nativeFrame);
  const got = await canvasRgb(browser);
  let differ = 0, first = null;
  if (got.w !== want.w || got.h !== want.h) {
    fail(`${name}: canvas is ${got.w} x ${got.h}, the native frame ${want.w} x ${want.h}`);
    return;
  }
  for (let p = 0; p < want.w * want.h; p++)
    if (got.rgb[3 * p] !== want.rgb[3 * p] || got.rgb[3 * p + 1] !== want.rgb[3 * p + 1] ||
        got.rgb[3 * p + 2] !== want.rgb[3 * p + 2]) {
      differ++;
      if (!first) first = `${p % want.w},${Math.floor(p / want.w)}`;
    }
  let colours = new Set();
  for (let p = 0; p < want.w * want.h; p++) colours.add(want.rgb.readUIntBE(3 * p, 3));
  if (differ) {
    writePng(path.join(outDir, name + '.browser.png'), got.w, got.h, got.rgb);
    writePng(path.join(outDir, name + '.native.png'), want.w, want.h, want.rgb);
    fail(`${name}: ${differ} canvas pixels differ from the native frame, the first at ${first} ` +
      `(pictures in ${outDir})`);
  } else if (colours.size < 8) {
    fail(`${name}: the native frame has only ${colours.size} colours: not a game picture`);
  } else {
    pass(`${name}: the canvas equals the native frame (${colours.size} colours)`);
  }
}

// --- The game itself ------------------------------------------------------
const STATE_MENU = 1, STATE_KEYS = 2, STATE_PLAYING = 3;  // world/world.h; -1 in the intro
const state = '(Module._tumbix_web_game_state ? Module._tumbix_web_game_state() : -1)';
const RETURN = ['Enter', 'Enter', 13], DOWN = ['ArrowDown', 'ArrowDown', 40], ESCAPE = ['Escape', 'Escape', 27];

async function play(browser, port, figures) {
  const started = Date.now();
  await browser.open(`http://127.0.0.1:${port}/index.html`);
  await browser.until('typeof Module === "object" && Module.calledRun', 10000, 'the game to start');
  const startMs = Date.now() - started;
  figures.startMs = startMs;
  (startMs <= 2000 ? pass : fail)(`the page runs the game ${startMs} ms after loading (goal 2000 ms)`);

  // The start click: the overlay goes, the audio context runs. Before it
  // the browser lets nothing be heard.
  await new Promise((r) => setTimeout(r, 500));
  const heardBeforeClick = await browser.eval('Module._tumbix_web_frames_heard()');
  (heardBeforeClick === 0 ? pass : fail)(`no sound before the start click (${heardBeforeClick} sample frames)`);
  await browser.click(400, 150);
  await browser.until('document.getElementById("start").style.display === "none"', 2000, 'the overlay to go');
  const audio = await browser.until(
    'Module.tumbixAudioContexts.length && Module.tumbixAudioContexts.every(c => c.state === "running") && "running"',
    5000, 'the audio context to run after the click').catch((e) => e.message);
  (audio === 'running' ? pass : fail)(`audio after the start click: ${audio}`);

  // F11 shows the picture on the whole screen at a whole scale, and back.
  const F11 = ['F11', 'F11', 122];
  await browser.key(...F11);
  const full = await browser.until(
    'document.fullscreenElement && document.fullscreenElement.id + " " + document.getElementById("canvas").style.width',
    3000, 'fullscreen').catch(() => 'none');
  (/^screen \d+px$/.test(full) && parseInt(full.split(' ')[1]) % 320 === 0 ? pass : fail)(
    `F11 goes fullscreen at a whole scale (${full})`);
  await browser.key(...F11);
  const windowed = await browser.until('!document.fullscreenElement', 3000, 'the window again').catch(() => false);
  (windowed ? pass : fail)('F11 again leaves fullscreen');

  // Through the intro into the menu, then "START GAME".
  for (let i = 0; i < 40 && (await browser.eval(state)) !== STATE_MENU; i++)
    await browser.key(...RETURN);
  const inMenu = await browser.eval(state);
  if (inMenu !== STATE_MENU) { fail(`Return keys did not reach the menu (state ${inMenu})`); return; }
  pass('Return keys skip the intro into the menu');

  // "CONTROL" -> "CHANGE KEYS" for player 1: I, Y, U, O for up, down,
  // left, right (letters are taken by their place on the keyboard); the
  // game saves the key file when the last key is let go.
  for (const k of [DOWN, DOWN, DOWN, RETURN, DOWN, DOWN, RETURN]) await browser.key(...k);
  const inKeys = await browser.until(`${state} === ${STATE_KEYS}`, 3000, 'CHANGE KEYS').catch(() => false);
  (inKeys ? pass : fail)('the menu keys reach CHANGE KEYS');
  await new Promise((r) => setTimeout(r, 500));
  for (const c of ['i', 'y', 'u', 'o']) await browser.key('Key' + c.toUpperCase(), c, c.toUpperCase().charCodeAt(0));
  const back = await browser.until(`${state} === ${STATE_MENU}`, 3000, 'the control menu again').catch(() => false);
  if (!back) fail(`CHANGE KEYS did not return to the menu (state ${await browser.eval(state)})`);
  const wanted = 'player 1 591 589 590 592';  // 560 + the X key codes of I, Y, U, O
  const keyLine = 'Module.FS.readFile("/save/tumbix.keys", {encoding: "utf8"}).split("\\n").find(l => l.startsWith("player 1 ")).replace(/\\s*#.*/, "")';
  // The save follows the last key's release.
  await browser.until(`(() => { try { return ${keyLine} === "${wanted}"; } catch (e) { return false; } })()`,
    3000, 'the key file').catch(() => {});
  const saved = await browser.eval(keyLine).catch(() => null);
  (saved === wanted ? pass : fail)(`CHANGE KEYS saved "${saved}" (wanted "${wanted}")`);
  await browser.key(...ESCAPE);  // back to the main menu, "START GAME" selected
  await new Promise((r) => setTimeout(r, 500));

  // A gamepad, as a browser shows one once a button of it is pressed: its
  // A activates "START GAME", its B goes back to the menu.
  // A browser shows a gamepad first on a press of one of its buttons:
  // the pad reads that press (A, the activate button) while it is held,
  // though SDL2 takes it as the gamepad's starting state.
  await browser.eval('window.tumbixTestPadButton(0, true); window.tumbixTestPadPlug()');
  const first = await browser.until(`Module._tumbix_web_pad_bits() & ${1 << 13}`, 2000, 'the first press')
    .catch(() => false);
  await browser.eval('window.tumbixTestPadButton(0, false)');
  const released = await browser.until(`!(Module._tumbix_web_pad_bits() & ${1 << 13}) && "up"`, 2000, 'the release')
    .catch(() => false);
  // Released on "START GAME", it starts a game (after the first level's
  // story, some seconds).
  const padStarted = await browser.until(`${state} === ${STATE_PLAYING}`, 15000, "the game").catch(() => false);
  (first && released && padStarted ? pass : fail)(
    `the press that shows the gamepad to the page is read (${first ? 'down' : 'lost'}, then ${released || 'stuck'}) ` +
    `and starts a game (${padStarted ? "it did" : "it did not"})`);
  await new Promise((r) => setTimeout(r, 300));
  // A press, repeated a few times while the screen has not changed yet.
  const pressUntil = async (press, wanted, what) => {
    for (let i = 0; i < 3; i++) {
      await press();
      if (await browser.until(`${state} === ${wanted}`, 3000, what).catch(() => false)) return true;
    }
    return false;
  };
  (await pressUntil(() => browser.pad(0), STATE_PLAYING, 'the pad to start a game') ? pass : fail)(
    "the gamepad's A starts a game");
  await new Promise((r) => setTimeout(r, 1500));  // the "SECTOR 1" screen stands for a second
  (await pressUntil(() => browser.pad(1), STATE_MENU, 'the pad to go back') ? pass : fail)(
    "the gamepad's B goes back to the menu");
  await new Promise((r) => setTimeout(r, 1500));  // the fade into the menu

  await browser.eval('Module._tumbix_web_reset_figures()');
  for (let i = 0; i < 10 && (await browser.eval(state)) !== STATE_PLAYING; i++)
    await browser.key(...RETURN);
  const playing = await browser.until(`${state} === ${STATE_PLAYING}`, 15000, 'a game to start')
    .catch(() => false);
  (playing ? pass : fail)('Return in the main menu starts a game');
  // Play a few seconds on player 1's new keys, with a pause (the game
  // waits in its own loop, sleeping through the browser) ended by Return.
  for (const c of ['u', 'i', 'o']) await browser.key('Key' + c.toUpperCase(), c, c.toUpperCase().charCodeAt(0));
  const picture = async () => (await canvasRgb(browser)).rgb.toString('base64');
  await browser.key('KeyP', 'p', 80);
  await new Promise((r) => setTimeout(r, 500));
  // Paused, the tab waits for input: a wake-up a tick at most, not one
  // every 5 ms.
  const slept = await browser.eval('Module._tumbix_web_sleeps()');
  const paused = [await picture(), await new Promise((r) => setTimeout(r, 1000)).then(picture)];
  figures.pauseWakes = await browser.eval('Module._tumbix_web_sleeps()') - slept;
  (figures.pauseWakes <= 30 ? pass : fail)(`paused, the tab woke ${figures.pauseWakes} times in a second (at most 30)`);
  await browser.key(...RETURN);
  await new Promise((r) => setTimeout(r, 500));
  const going = [await picture(), await new Promise((r) => setTimeout(r, 500)).then(picture)];
  const alive = await browser.eval(`!Module.tumbixAbort && ${state} === ${STATE_PLAYING}`);
  (paused[0] === paused[1] && going[0] !== going[1] && alive ? pass : fail)(
    `P pauses (the picture stands still: ${paused[0] === paused[1]}) and Return goes on ` +
    `(it moves again: ${going[0] !== going[1]}, still playing: ${alive})`);
  await new Promise((r) => setTimeout(r, 1000));
  const heard = await browser.eval('Module._tumbix_web_frames_heard()');
  (heard > 0 ? pass : fail)(`after the click sound reached the audio device: ${heard} sample frames with sound in them`);
  figures.worstTick = await browser.eval('Module._tumbix_web_worst_tick_ms()');
  figures.meanTick = await browser.eval('Module._tumbix_web_mean_tick_ms()');
  figures.ticks = await browser.eval('Module._tumbix_web_ticks()');
  figures.worstFlip = await browser.eval('Module._tumbix_web_worst_flip_ms()');

  // The key file is in IndexedDB: a second visit plays with it.
  const storage = await browser.eval('Module.tumbixStorage');
  (storage === 'indexeddb' ? pass : fail)(`the saves are kept in ${storage}`);
  await browser.until('Module.tumbixSyncs > 0 && !Module.tumbixSyncing', 5000, 'the saves to be stored')
    .catch(() => {});
  await browser.open(`http://127.0.0.1:${port}/index.html`);
  await browser.until('typeof Module === "object" && Module.calledRun', 10000, 'the game to start again');
  const again = await browser.eval(keyLine).catch(() => null);
  (again === wanted ? pass : fail)(`the key file survives a reload: "${again}"`);
  const prefs = await browser.eval('Module.FS.readFile("/save/tumbix.prefs", {encoding: "utf8"})').catch(() => '');
  (/intro-seen 1/.test(prefs) ? pass : fail)(
    `the preferences survive a reload: ${prefs.trim().split('\n').join(', ')}`);
}

// The sound effects the tab made at load are the desktop's files, byte for
// byte.
async function madeSounds(browser, figures) {
  const dir = path.join(goldenDir, '..', '..', 'data', 'sounds');
  const differ = [];
  for (const f of fs.readdirSync(dir).filter((n) => n.endsWith('.wav'))) {
    const b64 = await browser.eval(`(() => {
      const d = Module.FS.readFile('/data/sounds/${f}');
      let s = '';
      for (let i = 0; i < d.length; i++) s += String.fromCharCode(d[i]);
      return btoa(s);
    })()`).catch(() => '');
    if (!Buffer.from(b64, 'base64').equals(fs.readFileSync(path.join(dir, f)))) differ.push(f);
  }
  figures.soundsMs = await browser.eval('Module.tumbixSoundsMs');
  (differ.length ? fail : pass)(`the seven sound effects made in the tab in ${figures.soundsMs.toFixed(0)} ms ` +
    (differ.length ? `differ from data/sounds: ${differ.join(', ')}` : 'equal data/sounds byte for byte'));
}

async function noStorage(browser, port) {
  await browser.open(`http://127.0.0.1:${port}/index.html?nostorage=1`);
  await browser.until('typeof Module === "object" && Module.calledRun', 10000, 'the game to start');
  await browser.click(400, 150);
  for (let i = 0; i < 40 && (await browser.eval(state)) !== STATE_MENU; i++)
    await browser.key(...RETURN);
  for (let i = 0; i < 10 && (await browser.eval(state)) !== STATE_PLAYING; i++)
    await browser.key(...RETURN);
  const playing = await browser.until(`${state} === ${STATE_PLAYING}`, 15000, 'a game').catch(() => false);
  (playing ? pass : fail)('without storage the game still plays');
}

// --- A phone: touch alone ----------------------------------------------
const BUTTON_UP = 0, BUTTON_UP_LEFT = 1, BUTTON_LEFT = 2, BUTTON_SELECT = 13;
const rectOf = (browser, sel) => browser.eval(`(() => {
  const r = document.querySelector(${JSON.stringify(sel)}).getBoundingClientRect();
  return { x: r.left, y: r.top, w: r.width, h: r.height, cx: r.left + r.width / 2, cy: r.top + r.height / 2 };
})()`);
const overlap = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const CONTROLS = ['#stick0', '#pad-activate', '#pad-back', '#pad-pause', '#pad-help'];

// The page laid out for touch: nothing wider than the screen, every control
// at least 48 CSS pixels and clear of the picture.
async function touchLayout(browser, what) {
  const page = await browser.eval(`({ touch: document.body.classList.contains('touch'),
    scroll: document.documentElement.scrollWidth, inner: window.innerWidth,
    scrollH: document.documentElement.scrollHeight, innerH: window.innerHeight })`);
  (page.touch ? pass : fail)(`${what}: the touch controls are shown`);
  (page.scroll <= page.inner && page.scrollH <= page.innerH ? pass : fail)(
    `${what}: the page is ${page.scroll} x ${page.scrollH} for a screen of ${page.inner} x ${page.innerH}`);
  const picture = await rectOf(browser, '#canvas');
  const bad = [];
  for (const sel of CONTROLS) {
    const r = await rectOf(browser, sel);
    if (r.w < 48 || r.h < 48) bad.push(`${sel} is ${r.w.toFixed(0)} x ${r.h.toFixed(0)}`);
    if (overlap(r, picture)) bad.push(`${sel} covers the picture`);
    if (r.x < 0 || r.y < 0 || r.x + r.w > page.inner + 0.5 || r.y + r.h > page.innerH + 0.5) bad.push(`${sel} is off the screen`);
  }
  (bad.length ? fail : pass)(`${what}: controls of 48 px or more beside the picture ` +
    `(${picture.w.toFixed(0)} x ${picture.h.toFixed(0)} at ${picture.x.toFixed(0)},${picture.y.toFixed(0)})` +
    (bad.length ? ': ' + bad.join(', ') : ''));
}

async function tap(browser, sel, id = 1) {
  const r = await rectOf(browser, sel);
  await browser.touch('touchStart', [{ x: r.cx, y: r.cy, id }]);
  await sleep(160);
  await browser.touch('touchEnd', []);
  await sleep(160);
}

async function phone(browser, port) {
  await browser.screen({ width: 390, height: 844, dpr: 3 });
  await browser.open(`http://127.0.0.1:${port}/index.html?nostorage=1`);
  await browser.until('window.tumbixPage && tumbixPage.state === "ready"', 10000, 'the game to load on a phone');
  await touchLayout(browser, 'phone, portrait 390 x 844 at 3');
  await tap(browser, '#canvas');
  const running = await browser.until('tumbixPage.state === "running"', 3000, 'a tap to start').catch(() => false);
  (running ? pass : fail)('a tap on the picture starts the game');
  for (let i = 0; i < 40 && (await browser.eval(state)) !== STATE_MENU; i++) await tap(browser, '#pad-activate');
  ((await browser.eval(state)) === STATE_MENU ? pass : fail)('OK taps skip the intro into the menu');
  for (let i = 0; i < 10 && (await browser.eval(state)) !== STATE_PLAYING; i++) await tap(browser, '#pad-activate');
  const playing = await browser.until(`${state} === ${STATE_PLAYING}`, 10000, 'a game by touch').catch(() => false);
  const mode = await browser.eval('Module._tumbix_web_game_mode()');
  (playing && mode === 1 ? pass : fail)(`OK on START GAME starts a co-op level (state ${await browser.eval(state)}, mode ${mode})`);
  await sleep(1500);  // "SECTOR 1"

  // The stick: up, then up-left (its contact and both neighbours, so the
  // rotation scheme accelerates and turns), held while a second finger
  // holds OK.
  const stick = await rectOf(browser, '#stick0');
  const ok = await rectOf(browser, '#pad-activate');
  const bits = () => browser.eval('Module._tumbix_web_pad_bits()');
  await browser.touch('touchStart', [{ x: stick.cx, y: stick.cy - stick.h * 0.4, id: 1 }]);
  await sleep(200);
  const up = await bits();
  await browser.touch('touchMove', [{ x: stick.cx - stick.w * 0.3, y: stick.cy - stick.h * 0.3, id: 1 }]);
  await sleep(200);
  const upLeft = await bits();
  await browser.touch('touchStart', [{ x: stick.cx - stick.w * 0.3, y: stick.cy - stick.h * 0.3, id: 1 },
    { x: ok.cx, y: ok.cy, id: 2 }]);
  await sleep(200);
  const both = await bits();
  await browser.touch('touchEnd', []);
  await sleep(200);
  const none = await bits();
  const diagonal = 1 << BUTTON_UP | 1 << BUTTON_UP_LEFT | 1 << BUTTON_LEFT;
  (up === 1 << BUTTON_UP && upLeft === diagonal && both === (diagonal | 1 << BUTTON_SELECT) && none === 0 ? pass : fail)(
    `the stick steers and a second finger presses OK with it (pad bits up ${up}, up-left ${upLeft}, ` +
    `with OK ${both}, let go ${none})`);

  // Pause by touch: the picture stands; OK goes on.
  const picture = async () => (await canvasRgb(browser)).rgb.toString('base64');
  await tap(browser, '#pad-pause');
  await sleep(400);
  const paused = [await picture(), await sleep(400).then(picture)];
  await tap(browser, '#pad-activate');
  await sleep(400);
  const going = [await picture(), await sleep(400).then(picture)];
  (paused[0] === paused[1] && going[0] !== going[1] ? pass : fail)(
    `II pauses (still: ${paused[0] === paused[1]}) and OK goes on (moving: ${going[0] !== going[1]})`);
  await tap(browser, '#pad-back');
  const back = await browser.until(`${state} === ${STATE_MENU}`, 5000, 'BACK to the menu').catch(() => false);
  (back ? pass : fail)('BACK returns to the menu');

  await browser.screen({ width: 844, height: 390, dpr: 3 });
  await sleep(300);
  await touchLayout(browser, 'phone, landscape 844 x 390 at 3');
  await browser.eval('document.getElementById("players").click()');
  await sleep(200);
  await touchLayout(browser, 'phone, landscape, two players');
  const second = await rectOf(browser, '#stick1');
  (second.w >= 48 && !overlap(second, await rectOf(browser, '#canvas')) ? pass : fail)(
    `two players: a second stick of ${second.w.toFixed(0)} px beside the picture`);
  await browser.touch('touchStart', [{ x: second.cx + second.w * 0.4, y: second.cy, id: 3 }]);
  await sleep(200);
  const right2 = await browser.eval('tumbixPage.pads[1].hat');
  await browser.touch('touchEnd', []);
  (right2 === 2 ? pass : fail)(`the second stick steers the second pad (hat ${right2})`);
  await browser.screen(null);
}

// --- Whole device pixels at every ratio ----------------------------------
async function devicePixels(browser, port) {
  for (const dpr of [1, 1.25, 1.5, 2, 3]) {
    await browser.screen({ width: 800, height: 600, dpr, mobile: false, touch: false });
    await browser.open(`http://127.0.0.1:${port}/index.html?nostorage=1`);
    await browser.until('window.tumbixPage && tumbixPage.state === "ready"', 10000, 'the game to load');
    // The picture's size and place in device pixels: the canvas's box in
    // CSS pixels times the ratio.
    const box = await browser.eval(`(() => {
      const r = document.getElementById('canvas').getBoundingClientRect(), d = window.devicePixelRatio;
      return [r.width * d, r.height * d, r.left * d, r.top * d, d];
    })()`);
    // Within what a layout unit (1/64 CSS pixel) can say.
    const whole = (v) => Math.abs(v - Math.round(v)) <= dpr / 64 + 1e-9;
    if (dpr === 1) {
      const shown = await browser.eval('!document.getElementById("touch").hidden');
      (!shown ? pass : fail)(`with a mouse and no touch the touch controls are ${shown ? 'shown' : 'hidden'}`);
    }
    const best = Math.floor(Math.min((800 - 16) * dpr / 320, (600 - 120) * dpr / 240));
    (box[4] === dpr && whole(box[0]) && Math.round(box[0]) === 320 * best && Math.round(box[1]) === 240 * best &&
     whole(box[2]) && whole(box[3]) ? pass : fail)(
      `at a device pixel ratio of ${dpr} the picture is ${box[0].toFixed(2)} x ${box[1].toFixed(2)} device pixels ` +
      `at ${box[2].toFixed(2)},${box[3].toFixed(2)} (${best} per game pixel, the most that fits)`);
  }
  await browser.screen(null);
}

// --- Failed loads -----------------------------------------------------------
async function failedLoads(browser, root) {
  const faults = {};
  const server = await serve(root, [], faults);
  const port = server.address().port;
  const cases = [
    { what: 'no WebAssembly', script: 'delete window.WebAssembly;', says: /no WebAssembly/ },
    ...['tumbix.js', 'tumbix.wasm', 'tumbix.data'].flatMap((f) => [
      { what: `${f} answered 404`, fault: ['/' + f, 404], says: new RegExp(`${f.replace('.', '\\.')}.*404`) },
      { what: `${f} cut off`, fault: ['/' + f, 'drop'], says: new RegExp(`${f.replace('.', '\\.')}.*not answering`) },
    ]),
  ];
  try {
    for (const c of cases) {
      for (const k of Object.keys(faults)) delete faults[k];
      if (c.fault) faults[c.fault[0]] = c.fault[1];
      const id = c.script ? await browser.addScript(c.script) : null;
      await browser.open(`http://127.0.0.1:${port}/index.html?nosw=1&nostorage=1`);
      const shown = await browser.until('window.tumbixPage && tumbixPage.state === "failed" && ' +
        'document.getElementById("start").textContent', 8000, c.what).catch(() => null);
      if (id) await browser.forget(id);
      const visible = await browser.eval('getComputedStyle(document.getElementById("start")).display !== "none"');
      (shown && c.says.test(shown) && visible ? pass : fail)(`${c.what}: the page says "${shown}"`);
    }
  } finally {
    await server.stop();
  }
}

// --- QUIT, and the game again ----------------------------------------------
async function quitAndAgain(browser, port) {
  await browser.open(`http://127.0.0.1:${port}/index.html?nostorage=1`);
  await browser.until('window.tumbixPage && tumbixPage.state === "ready"', 10000, 'the game to load');
  await browser.click(400, 150);
  for (let i = 0; i < 40 && (await browser.eval(state)) !== STATE_MENU; i++) await browser.key(...RETURN);
  await sleep(500);
  await browser.key(...ESCAPE);  // QUIT in the main menu
  const ended = await browser.until('tumbixPage.state === "ended" && document.getElementById("start").textContent',
    5000, 'the game to end').catch(() => null);
  (ended && /play again/.test(ended) ? pass : fail)(`Escape in the main menu ends the game: "${ended}"`);
  await browser.key(...RETURN);
  const again = await browser.until('tumbixPage.state === "running" && tumbixPage.runs === 2', 10000,
    'the game again').catch(() => false);
  for (let i = 0; i < 40 && (await browser.eval(state)) !== STATE_MENU; i++) await browser.key(...RETURN);
  for (let i = 0; i < 10 && (await browser.eval(state)) !== STATE_PLAYING; i++) await browser.key(...RETURN);
  const playing = await browser.until(`${state} === ${STATE_PLAYING}`, 10000, 'a game after QUIT').catch(() => false);
  const errors = browser.console.filter((l) => /^exception:|InvalidStateError|Uncaught/.test(l));
  (again && playing && errors.length === 0 ? pass : fail)(
    `a key after QUIT starts the game again without a reload and it plays (${errors.length} errors` +
    (errors.length ? ': ' + errors[0] : '') + ')');
}

// --- Offline after one visit ----------------------------------------------
async function offline(browser, root, figures) {
  const server = await serve(root, []);
  const port = server.address().port;
  // A port not visited before: nothing of the game in any cache.
  await browser.open(`http://127.0.0.1:${port}/index.html?nostorage=1`);
  figures.coldFirstFrameMs = await browser.until('window.Module && Module.tumbixFirstFrame', 10000,
    'the first frame').catch(() => 0);
  (figures.coldFirstFrameMs && figures.coldFirstFrameMs < 500 ? pass : fail)(
    `cold load: the first frame ${Math.round(figures.coldFirstFrameMs)} ms after the page was asked for (goal 500 ms)`);
  const kept = await browser.until(`navigator.serviceWorker.ready.then(() => navigator.serviceWorker.controller &&
    caches.keys().then((k) => k.length === 1 && caches.open(k[0]).then((c) => c.keys()).then((r) => r.length)))`,
    15000, 'the service worker to keep the files').catch(() => 0);
  (kept >= 9 ? pass : fail)(`after one visit the service worker keeps ${kept} entries of one build`);
  await server.stop();
  const gone = await fetch(`http://127.0.0.1:${port}/index.html`).then(() => false, () => true);
  await browser.open(`http://127.0.0.1:${port}/index.html?nostorage=1`);
  const ready = await browser.until('window.tumbixPage && tumbixPage.state === "ready"', 10000,
    'the game to load offline').catch(() => false);
  await browser.click(400, 150);
  for (let i = 0; i < 40 && (await browser.eval(state)) !== STATE_MENU; i++) await browser.key(...RETURN);
  for (let i = 0; i < 10 && (await browser.eval(state)) !== STATE_PLAYING; i++) await browser.key(...RETURN);
  const playing = await browser.until(`${state} === ${STATE_PLAYING}`, 10000, 'a game offline').catch(() => false);
  (gone && ready && playing ? pass : fail)(
    `with the server stopped (${gone ? 'refusing' : 'still answering'}) the page loads and plays`);
}

// --- A new build on the site ------------------------------------------------
// The site half updated (a service worker of the new build, a file of the
// old): the new build is refused whole and the old one plays on. Updated
// fully: the new build waits until the player follows the page's offer,
// then it is the only one kept.
async function newBuild(browser, root) {
  const site = path.join(outDir, 'site');
  fs.rmSync(site, { recursive: true, force: true });
  fs.mkdirSync(site);
  for (const f of fs.readdirSync(root))
    if (!['obj', 'test', '.passed'].includes(f)) fs.cpSync(path.join(root, f), path.join(site, f), { recursive: true });
  const server = await serve(site, []);
  const port = server.address().port;
  const url = `http://127.0.0.1:${port}/index.html?nostorage=1`;
  const sha = (file) => crypto.createHash('sha256').update(fs.readFileSync(path.join(site, file))).digest('hex');
  // A file's digest in the worker's list, and the build's name made again
  // from the list, as tools/web_build.sh makes it.
  const setHash = (file, hash) => {
    const sw = path.join(site, 'sw.js');
    let text = fs.readFileSync(sw, 'utf8').replace(new RegExp(`("${file}": ")[0-9a-f]+`), `$1${hash}`);
    const list = text.match(/^ {2}".*": "[0-9a-f]+",$/gm).join('\n');
    const version = crypto.createHash('sha256').update(list).digest('hex').slice(0, 16);
    text = text.replace(/const VERSION = '[0-9a-f]*'/, `const VERSION = '${version}'`);
    fs.writeFileSync(sw, text);
  };
  const worker = `navigator.serviceWorker.getRegistration().then((r) => r ? (r.installing ? 'installing' :
    r.waiting ? 'waiting' : r.active ? 'active' : 'none') : 'none')`;
  // The comment the second build's page ends with (after </html>: a node
  // of the document itself).
  const marked = 'Array.from(document.childNodes).some((n) => n.nodeType === 8 && n.data.includes("the second build"))';
  try {
    await browser.open(url);
    await browser.until('navigator.serviceWorker.ready.then(() => !!navigator.serviceWorker.controller)', 15000,
      'the first build to be kept');
    // Half way: the page and the worker of the new build, the wasm of none.
    fs.appendFileSync(path.join(site, 'index.html'), '<!-- the second build -->\n');
    setHash('index.html', sha('index.html'));
    setHash('tumbix.wasm', '0'.repeat(64));
    await browser.open(url);
    await sleep(500);
    const refused = await browser.until(`${worker}.then((w) => w !== 'installing' && w)`, 15000, 'the update check');
    await browser.until('window.tumbixPage && tumbixPage.state === "ready"', 10000, 'the game');
    const old = !(await browser.eval(marked));
    const caches1 = await browser.eval('caches.keys().then((k) => k.length)');
    (refused === 'active' && old && caches1 === 1 ? pass : fail)(
      `a half updated site: the new build is refused (${refused}), the page is the old one (${old}), ` +
      `${caches1} build kept`);
    // Whole: the new build installs and waits for the player.
    setHash('tumbix.wasm', sha('tumbix.wasm'));
    await browser.open(url);
    const waiting = await browser.until(`${worker}.then((w) => w === 'waiting' && w)`, 15000, 'the new build')
      .catch(() => 'not waiting');
    const offered = await browser.until('!document.getElementById("update").hidden', 5000, 'the offer')
      .catch(() => false);
    const stillOld = !(await browser.eval(marked));
    await browser.eval('document.getElementById("update").click()');
    const fresh = await browser.until(`document.readyState === 'complete' && ${marked}`, 15000, 'the new page')
      .catch(() => false);
    await browser.until('window.tumbixPage && tumbixPage.state === "ready"', 10000, 'the new build to run');
    await sleep(500);
    const caches2 = await browser.eval('caches.keys().then((k) => k.length)');
    (waiting === 'waiting' && offered && stillOld && fresh && caches2 === 1 ? pass : fail)(
      `the site updated: the new build waits (${waiting}), the page offers it (${offered}) and runs the old ` +
      `one meanwhile (${stillOld}); after "reload" it runs the new one (${fresh}), ${caches2} build kept`);
  } finally {
    await server.stop();
  }
}

// --- Two tabs, one store ---------------------------------------------------
// Another tab saves its key file while this one runs; this tab then saves
// its preferences (volume up). The other tab's key file must stay.
async function twoTabs(browser, port) {
  await browser.open(`http://127.0.0.1:${port}/index.html`);
  await browser.until('window.tumbixPage && tumbixPage.state === "ready" && Module.tumbixStorage === "indexeddb"',
    10000, 'the game with its storage');
  await browser.click(400, 150);
  for (let i = 0; i < 40 && (await browser.eval(state)) !== STATE_MENU; i++) await browser.key(...RETURN);
  const other = 'tumbix keys 2\nplayer 1 1 2 3 4  # the other tab\n';
  await browser.eval(`new Promise((resolve, reject) => {
    const req = indexedDB.open('/save');
    req.onsuccess = () => {
      const t = req.result.transaction(['FILE_DATA'], 'readwrite');
      t.objectStore('FILE_DATA').put({ timestamp: new Date(Date.now() + 5000), mode: 33188,
        contents: new TextEncoder().encode(${JSON.stringify(other)}) }, '/save/tumbix.keys');
      t.oncomplete = () => { req.result.close(); resolve(true); };
      t.onerror = () => reject(t.error);
    };
    req.onerror = () => reject(req.error);
  })`);
  const syncs = await browser.eval('Module.tumbixSyncs || 0');
  const volumeOf = (text) => (text.match(/volume (\d+)/) || [])[1];
  const before = volumeOf(await browser.eval('Module.FS.readFile("/save/tumbix.prefs", { encoding: "utf8" })'));
  await browser.key('Equal', '=', 187);  // volume up: the preferences are saved
  await browser.until(`Module.tumbixSyncs > ${syncs} && !Module.tumbixSyncing`, 5000, 'the preferences to be stored')
    .catch(() => {});
  const stored = await browser.eval(`new Promise((resolve) => {
    const req = indexedDB.open('/save');
    req.onsuccess = () => {
      const s = req.result.transaction(['FILE_DATA']).objectStore('FILE_DATA');
      const keys = s.get('/save/tumbix.keys'), prefs = s.get('/save/tumbix.prefs');
      s.transaction.oncomplete = () => {
        const text = (r) => r.result ? new TextDecoder().decode(r.result.contents) : '';
        resolve({ keys: text(keys), prefs: text(prefs) });
        req.result.close();
      };
    };
  })`);
  const volume = volumeOf(stored.prefs);
  (stored.keys === other && volume && volume !== before ? pass : fail)(
    `two tabs: this tab's save (volume ${before} to ${volume}) left the other tab's key file ` +
    (stored.keys === other ? 'as it was' : `overwritten: ${JSON.stringify(stored.keys.slice(0, 60))}`));
}

// --- Demos: recorded in the tab, replayed on the desktop ------------------
async function tabDemo(browser, port, golden) {
  await browser.open(`http://127.0.0.1:${port}/index.html?nostorage=1`);
  await browser.until('window.tumbixPage && tumbixPage.state === "ready"', 10000, 'the game to load');
  await browser.click(400, 150);
  await browser.eval('document.getElementById("record").click()');
  await browser.until('tumbixPage.runs === 2 && tumbixPage.state === "running"', 10000, 'the recording game');
  for (let i = 0; i < 40 && (await browser.eval(state)) !== STATE_MENU; i++) await browser.key(...RETURN);
  for (let i = 0; i < 10 && (await browser.eval(state)) !== STATE_PLAYING; i++) await browser.key(...RETURN);
  await sleep(1500);
  for (const k of [['ArrowLeft', 'ArrowLeft', 37], ['ArrowUp', 'ArrowUp', 38], ['ArrowRight', 'ArrowRight', 39]])
    await browser.key(...k);
  await browser.key(...ESCAPE);
  await browser.until(`${state} === ${STATE_MENU}`, 5000, 'the menu').catch(() => {});
  await sleep(800);
  await browser.key(...ESCAPE);
  const link = await browser.until('tumbixPage.state === "ended" && !document.getElementById("download").hidden && ' +
    'document.getElementById("download").download', 5000, 'the demo to download').catch(() => null);
  (link && /\.tdm$/.test(link) ? pass : fail)(`after QUIT the recorded demo is offered as ${link}`);
  if (!link) return;
  const b64 = await browser.eval('btoa(String.fromCharCode.apply(null, tumbixPage.recorded))');
  fs.writeFileSync(path.join(golden, 'tab_demo.demo'), Buffer.from(b64, 'base64'));
  fs.writeFileSync(path.join(golden, 'tab_demo.args'), '--demo tab_demo.demo --digest-every 10\n');
  await simRun(browser, port, 'tab_demo', golden);

  // Watching it in the game: the replay plays a level.
  await browser.open(`http://127.0.0.1:${port}/index.html?nostorage=1&demo=golden/tab_demo.demo`);
  await browser.until('window.tumbixPage && tumbixPage.state === "ready"', 10000, 'the replay to load');
  await browser.click(400, 150);
  const watched = await browser.until(`${state} === ${STATE_PLAYING}`, 10000, 'the replay to play').catch(() => false);
  (watched ? pass : fail)('?demo=URL replays the demo in the game');

  // The same file picked with "Watch a demo": the running game ends and
  // the replay starts.
  await browser.until('tumbixPage.state === "running" || tumbixPage.state === "ended"', 30000, 'the replay')
    .catch(() => {});
  const runs = await browser.eval('tumbixPage.runs');
  const doc = await browser.send('DOM.getDocument');
  const input = await browser.send('DOM.querySelector', { nodeId: doc.root.nodeId, selector: '#open' });
  await browser.send('DOM.setFileInputFiles', { nodeId: input.nodeId, files: [path.resolve(golden, 'tab_demo.demo')] });
  const picked = await browser.until(`tumbixPage.runs === ${runs + 1} && tumbixPage.args[0] === "--playdemo" && ` +
    `${state} === ${STATE_PLAYING}`, 15000, 'the picked demo to play').catch(() => false);
  (picked ? pass : fail)('a demo file picked with "Watch a demo" replays in a fresh game');
}

// The golden runs and the demo recorded in the tab, served together.
const golden = path.join(outDir, 'golden');
fs.rmSync(golden, { recursive: true, force: true });
fs.cpSync(goldenDir, golden, { recursive: true });
const server = await serve(buildWeb, [['golden', golden]]);
const port = server.address().port;
const browser = await Browser.launch();
await browser.fakeGamepad();
const figures = {};
try {
  // TUMBIX_WEB_ONLY=phone,offline runs only those parts (while mending one).
  const only = (process.env.TUMBIX_WEB_ONLY || '').split(',').filter(Boolean);
  const part = (name) => !only.length || only.includes(name);
  if (part('golden')) for (const name of runs) if (name !== '-') await simRun(browser, port, name, goldenDir);
  if (part('play')) {
    await play(browser, port, figures);
    await madeSounds(browser, figures);
    await noStorage(browser, port);
  }
  if (part('tabs')) await twoTabs(browser, port);
  if (part('phone')) await phone(browser, port);
  if (part('pixels')) await devicePixels(browser, port);
  if (part('quit')) await quitAndAgain(browser, port);
  if (part('demo')) await tabDemo(browser, port, golden);
  if (part('failures')) await failedLoads(browser, buildWeb);
  if (part('offline')) await offline(browser, buildWeb, figures);
  if (part('update')) await newBuild(browser, buildWeb);
} catch (e) {
  fail(e.message);
  console.log(browser.console.slice(-20).join('\n'));
} finally {
  await browser.close();
  server.close();
}
const size = (f) => fs.statSync(path.join(buildWeb, f)).size;
if (process.env.TUMBIX_WEB_ONLY) {
  console.log(failures ? `${failures} browser check(s) failed` : 'the browser checks asked for passed');
  process.exit(failures ? 1 : 0);
}
figures.wasm = size('tumbix.wasm');
figures.data = size('tumbix.data');
figures.js = size('tumbix.js');
console.log(`figures: start ${figures.startMs} ms, cold first frame ${Math.round(figures.coldFirstFrameMs || 0)} ms, ` +
  `sounds made in ${Math.round(figures.soundsMs || 0)} ms, ticks ${figures.ticks}, worst tick ` +
  `${(figures.worstTick || 0).toFixed(2)} ms, mean tick ${(figures.meanTick || 0).toFixed(3)} ms, ` +
  `worst flip ${(figures.worstFlip || 0).toFixed(2)} ms, wasm ${figures.wasm} B, data ` +
  `${figures.data} B, js ${figures.js} B, wasm + data ${figures.wasm + figures.data} B`);
fs.writeFileSync(path.join(outDir, 'figures.json'), JSON.stringify(figures, null, 1) + '\n');
if (failures) {
  console.log(`${failures} browser check(s) failed`);
  process.exit(1);
}
console.log('every browser check passed');
