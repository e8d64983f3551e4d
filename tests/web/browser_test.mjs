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

async function simRun(browser, port, name) {
  const args = fs.readFileSync(path.join(goldenDir, name + '.args'), 'utf8').trim().split(/\s+/)
    .map((a, i, all) => (['--script', '--keys'].includes(all[i - 1]) ? path.join(goldenDir, a) : a));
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
  const keyLine = 'FS.readFile("/save/tumbix.keys", {encoding: "utf8"}).split("\\n").find(l => l.startsWith("player 1 ")).replace(/\\s*#.*/, "")';
  // The save follows the last key's release.
  await browser.until(`(() => { try { return ${keyLine} === "${wanted}"; } catch (e) { return false; } })()`,
    3000, 'the key file').catch(() => {});
  const saved = await browser.eval(keyLine).catch(() => null);
  (saved === wanted ? pass : fail)(`CHANGE KEYS saved "${saved}" (wanted "${wanted}")`);
  await browser.key(...ESCAPE);  // back to the main menu, "START GAME" selected
  await new Promise((r) => setTimeout(r, 500));

  // A gamepad, as a browser shows one once a button of it is pressed: its
  // A activates "START GAME", its B goes back to the menu.
  await browser.eval('window.tumbixTestPadPlug()');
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
  const paused = [await picture(), await new Promise((r) => setTimeout(r, 500)).then(picture)];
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
  const prefs = await browser.eval('FS.readFile("/save/tumbix.prefs", {encoding: "utf8"})').catch(() => '');
  (/intro-seen 1/.test(prefs) ? pass : fail)(
    `the preferences survive a reload: ${prefs.trim().split('\n').join(', ')}`);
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

const server = await serve(buildWeb, [['golden', goldenDir]]);
const port = server.address().port;
const browser = await Browser.launch();
await browser.fakeGamepad();
const figures = {};
try {
  for (const name of runs) if (name !== '-') await simRun(browser, port, name);
  await play(browser, port, figures);
  await noStorage(browser, port);
} catch (e) {
  fail(e.message);
  console.log(browser.console.slice(-20).join('\n'));
} finally {
  await browser.close();
  server.close();
}
const size = (f) => fs.statSync(path.join(buildWeb, f)).size;
figures.wasm = size('tumbix.wasm');
figures.data = size('tumbix.data');
figures.js = size('tumbix.js');
console.log(`figures: start ${figures.startMs} ms, ticks ${figures.ticks}, worst tick ` +
  `${(figures.worstTick || 0).toFixed(2)} ms, mean tick ${(figures.meanTick || 0).toFixed(3)} ms, ` +
  `worst flip ${(figures.worstFlip || 0).toFixed(2)} ms, wasm ${figures.wasm} B, data ` +
  `${figures.data} B, js ${figures.js} B, wasm + data ${figures.wasm + figures.data} B`);
fs.writeFileSync(path.join(outDir, 'figures.json'), JSON.stringify(figures, null, 1) + '\n');
if (failures) {
  console.log(`${failures} browser check(s) failed`);
  process.exit(1);
}
console.log('every browser check passed');
