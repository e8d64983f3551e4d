// cdp.mjs -- headless chromium driven through the DevTools protocol, and a
// small static HTTP server for the page: what the browser test needs and
// nothing downloaded (Node's own http, and its WebSocket behind
// --experimental-websocket).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.args': 'text/plain', '.script': 'text/plain',
  '.keys': 'text/plain', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
};

// Serves root at /, and each extra [prefix, dir] under /prefix/. faults
// maps a path ("/tumbix.wasm") to a status to answer instead, or to
// "drop" to close the connection unanswered (a network failure); the
// caller may change it between requests. stop() closes the server and
// every connection it holds; listen at a given port to start it again.
export function serve(root, mounts, faults = {}, port = 0) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    const fault = faults[url.pathname];
    if (fault === 'drop') {
      req.socket.destroy();
      return;
    }
    if (fault) {
      res.writeHead(fault, { 'Content-Type': 'text/plain' });
      res.end('refused by the test');
      return;
    }
    let file = null, base = root;
    for (const [prefix, dir] of mounts)
      if (url.pathname.startsWith('/' + prefix + '/')) {
        base = dir;
        file = path.join(dir, decodeURIComponent(url.pathname.slice(prefix.length + 2)));
      }
    if (!file) file = path.join(root, url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname.slice(1)));
    // Only files below the directory served.
    const inside = path.resolve(file).startsWith(path.resolve(base) + path.sep);
    if (!inside || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  server.stop = () => new Promise((resolve) => {
    server.close(resolve);
    server.closeAllConnections();
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export class Browser {
  static async launch(extraArgs = []) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tumbix-chromium-'));
    const args = ['--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run',
      '--no-default-browser-check', '--remote-debugging-port=0', `--user-data-dir=${profile}`,
      '--window-size=800,700', ...extraArgs, 'about:blank'];
    const proc = spawn(process.env.TUMBIX_CHROMIUM || 'chromium', args,
      { stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    proc.stderr.on('data', (d) => { stderr += d; });
    const portFile = path.join(profile, 'DevToolsActivePort');
    for (let i = 0; i < 200 && !fs.existsSync(portFile); i++) await sleep(50);
    if (!fs.existsSync(portFile)) {
      proc.kill();
      throw new Error('chromium did not start: ' + stderr.slice(-2000));
    }
    await sleep(100);
    const port = fs.readFileSync(portFile, 'utf8').split('\n')[0];
    const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
    const page = list.find((t) => t.type === 'page');
    const b = new Browser(proc, profile);
    await b.connect(page.webSocketDebuggerUrl);
    return b;
  }

  constructor(proc, profile) {
    this.proc = proc;
    this.profile = profile;
    this.id = 0;
    this.pending = new Map();
    this.console = [];
  }

  connect(url) {
    return new Promise((resolve, reject) => {
      this.ws = new WebSocket(url);
      this.ws.onopen = resolve;
      this.ws.onerror = reject;
      this.ws.onmessage = (m) => {
        const msg = JSON.parse(m.data);
        if (msg.id && this.pending.has(msg.id)) {
          const { res, rej } = this.pending.get(msg.id);
          this.pending.delete(msg.id);
          if (msg.error) rej(new Error(JSON.stringify(msg.error)));
          else res(msg.result);
        } else if (msg.method === 'Runtime.consoleAPICalled') {
          this.console.push(msg.params.args.map((a) => a.value).join(' '));
        } else if (msg.method === 'Runtime.exceptionThrown') {
          this.console.push('exception: ' + JSON.stringify(msg.params.exceptionDetails).slice(0, 500));
        }
      };
    });
  }

  send(method, params = {}) {
    const id = ++this.id;
    this.ws.send(JSON.stringify({ id, method, params }));
    return new Promise((res, rej) => this.pending.set(id, { res, rej }));
  }

  async eval(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error('page: ' + JSON.stringify(r.exceptionDetails).slice(0, 500));
    return r.result.value;
  }

  async open(url) {
    await this.send('Page.enable');
    await this.send('Runtime.enable');
    this.console = [];
    await this.send('Page.navigate', { url });
  }

  // Polls expression until it is truthy; throws after ms.
  async until(expression, ms, what) {
    const end = Date.now() + ms;
    for (;;) {
      let v = null;
      try { v = await this.eval(expression); } catch (e) { v = null; }
      if (v) return v;
      const abort = await this.eval('typeof Module === "object" && Module.tumbixAbort').catch(() => null);
      if (abort) throw new Error(`the game aborted (${abort}) while waiting for ${what || expression}`);
      if (Date.now() > end) throw new Error(`timed out after ${ms} ms waiting for ${what || expression}`);
      await sleep(20);
    }
  }

  async key(code, key, keyCode, up = true) {
    const base = { code, key, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
    await this.send('Input.dispatchKeyEvent', { type: 'keyDown', ...base });
    if (up) {
      await sleep(160);  // held across a few ticks of 40 ms
      await this.send('Input.dispatchKeyEvent', { type: 'keyUp', ...base });
      await sleep(160);  // and let go as long, so the next press is a new one
    }
  }

  // A standard-mapping gamepad the page sees through navigator.getGamepads,
  // from the next page load on; pad(n, down) presses its button n.
  async fakeGamepad() {
    return this.addScript(`
      window.tumbixTestPad = { id: 'Tumbix test pad', index: 0, connected: true, mapping: 'standard',
        timestamp: 1, axes: [0, 0, 0, 0],
        buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
      // As a browser does, the page sees the gamepad only from the press
      // that shows it (tumbixTestPadPlug).
      navigator.getGamepads = () => [window.tumbixTestPadShown ? window.tumbixTestPad : null, null, null, null];
      window.tumbixTestPadPlug = () => {
        window.tumbixTestPadShown = true;
        const e = new Event('gamepadconnected');
        e.gamepad = window.tumbixTestPad;
        window.dispatchEvent(e);
      };
      window.tumbixTestPadButton = (n, down) => {
        window.tumbixTestPad.buttons[n] = { pressed: down, touched: down, value: down ? 1 : 0 };
        window.tumbixTestPad.timestamp++;
      };`);
  }

  async pad(n) {
    await this.eval(`window.tumbixTestPadButton(${n}, true)`);
    await sleep(160);
    await this.eval(`window.tumbixTestPadButton(${n}, false)`);
    await sleep(160);
  }

  // A phone's screen (CSS pixels, device pixel ratio), with touch as its
  // input; null goes back to the desktop window.
  async screen(metrics) {
    if (!metrics) {
      await this.send('Emulation.clearDeviceMetricsOverride');
      await this.send('Emulation.setTouchEmulationEnabled', { enabled: false });
      await this.send('Emulation.setEmitTouchEventsForMouse', { enabled: false });
      return;
    }
    const { width, height, dpr, mobile = true, touch = true } = metrics;
    await this.send('Emulation.setDeviceMetricsOverride',
      { width, height, deviceScaleFactor: dpr, mobile, screenWidth: width, screenHeight: height });
    await this.send('Emulation.setTouchEmulationEnabled', { enabled: touch, maxTouchPoints: 5 });
  }

  // Touch events: type touchStart, touchMove or touchEnd; points are the
  // fingers down after the event, each { x, y, id }.
  async touch(type, points) {
    await this.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  }

  // Runs source before every page's own scripts from the next load on,
  // until forget(id).
  async addScript(source) {
    return (await this.send('Page.addScriptToEvaluateOnNewDocument', { source })).identifier;
  }

  async forget(identifier) {
    await this.send('Page.removeScriptToEvaluateOnNewDocument', { identifier });
  }

  async click(x, y) {
    for (const type of ['mousePressed', 'mouseReleased'])
      await this.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
  }

  async close() {
    try { await this.send('Browser.close'); } catch (e) { /* gone already */ }
    await sleep(200);
    if (this.proc.exitCode === null) this.proc.kill();
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}
