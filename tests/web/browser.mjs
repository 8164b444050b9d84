// Headless Chromium driven over the DevTools protocol with node's own
// WebSocket, and a static file server on 127.0.0.1: what the page's tests
// need and nothing more.
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.tsv': 'text/plain',
};

// Serves each of the folders under its prefix ({'/': site, '/ref/': dir}).
export function serve(folders) {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    for (const [prefix, dir] of Object.entries(folders)) {
      if (!path.startsWith(prefix)) continue;
      const file = normalize(join(dir, path.slice(prefix.length) || 'index.html'));
      if (!file.startsWith(dir)) break;
      try {
        if (statSync(file).isFile()) {
          res.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
          res.end(readFileSync(file));
          return;
        }
      } catch {}
    }
    res.writeHead(404);
    res.end();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

export class Browser {
  static async launch({ width, height }) {
    const profile = mkdtempSync(join(tmpdir(), 'kvo-chromium-'));
    const args = [
      '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
      '--autoplay-policy=no-user-gesture-required', '--remote-debugging-port=0',
      `--window-size=${width},${height}`, 'about:blank',
    ];
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    // Its own process group, so that closing ends its helpers too.
    const proc = spawn('chromium', args, { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
    const url = await new Promise((resolve, reject) => {
      let text = '';
      const timer = setTimeout(() => reject(new Error('chromium did not start in 30 s:\n' + text)), 30000);
      proc.stderr.on('data', (d) => {
        text += d;
        const m = text.match(/DevTools listening on (ws:\/\/\S+)/);
        if (m) { clearTimeout(timer); resolve(m[1]); }
      });
      proc.on('exit', (code) => reject(new Error(`chromium ended (${code}):\n${text}`)));
    });
    const b = new Browser(proc, profile);
    await b.connect(url);
    return b;
  }

  constructor(proc, profile) {
    this.proc = proc;
    this.profile = profile;
    this.next = 1;
    this.waiting = new Map();
    this.listeners = [];
  }

  connect(url) {
    this.ws = new WebSocket(url);
    this.ws.onmessage = (e) => {
      const msg = JSON.parse(e.data);
      if (msg.id && this.waiting.has(msg.id)) {
        const { resolve, reject } = this.waiting.get(msg.id);
        this.waiting.delete(msg.id);
        if (msg.error) reject(new Error(JSON.stringify(msg.error))); else resolve(msg.result);
      } else if (msg.method) {
        for (const l of this.listeners) l(msg);
      }
    };
    return new Promise((resolve, reject) => { this.ws.onopen = resolve; this.ws.onerror = reject; });
  }

  send(method, params = {}, sessionId) {
    const id = this.next++;
    this.ws.send(JSON.stringify({ id, method, params, sessionId }));
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject }));
  }

  // A new tab; its console errors, uncaught exceptions and failed requests
  // (refused, or answered with an HTTP error) go to page.errors.
  async newPage(initScript) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId, targetId);
    this.listeners.push((m) => m.sessionId === sessionId && page.event(m));
    await page.send('Runtime.enable');
    await page.send('Page.enable');
    await page.send('Network.enable');
    if (initScript) await page.send('Page.addScriptToEvaluateOnNewDocument', { source: initScript });
    return page;
  }

  async close() {
    try { this.ws.close(); } catch {}
    if (this.proc.exitCode === null) {
      const ended = new Promise((r) => this.proc.once('exit', r));
      try { process.kill(-this.proc.pid, 'SIGKILL'); } catch { this.proc.kill('SIGKILL'); }
      await ended;
      await new Promise((r) => setTimeout(r, 200));  // its helpers, ending with it
    }
    rmSync(this.profile, { recursive: true, force: true, maxRetries: 5 });
  }
}

class Page {
  constructor(browser, sessionId, targetId) {
    Object.assign(this, { browser, sessionId, targetId });
    this.errors = [];
    this.log = [];
    this.requests = new Map();
  }

  send(method, params) { return this.browser.send(method, params, this.sessionId); }

  event(m) {
    if (m.method === 'Runtime.consoleAPICalled') {
      const text = m.params.args.map((a) => a.value ?? a.description ?? '').join(' ');
      this.log.push(`${m.params.type}: ${text}`);
      if (m.params.type === 'error' || m.params.type === 'assert') this.errors.push(text);
    } else if (m.method === 'Network.requestWillBeSent') {
      this.requests.set(m.params.requestId, m.params.request.url);
    } else if (m.method === 'Network.responseReceived' && m.params.response.status >= 400) {
      this.errors.push(`HTTP ${m.params.response.status} for ${m.params.response.url}`);
    } else if (m.method === 'Network.loadingFailed' && !m.params.canceled) {
      this.errors.push(`${m.params.errorText} for ${this.requests.get(m.params.requestId) || m.params.requestId}`);
    } else if (m.method === 'Runtime.exceptionThrown') {
      const d = m.params.exceptionDetails;
      this.errors.push((d.exception && d.exception.description) || d.text);
    }
  }

  async eval(expression) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
    return r.result.value;
  }

  goto(url) { return this.send('Page.navigate', { url }); }

  // Waits until expression is truthy (polled every 50 ms) and returns it.
  async until(expression, seconds, what) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      const v = await this.eval(expression).catch(() => null);  // the page may not be there yet
      if (v) return v;
      if (Date.now() > end) throw new Error(`timed out after ${seconds} s waiting for ${what || expression}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  async click(x, y) {
    for (const type of ['mousePressed', 'mouseReleased'])
      await this.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
  }
}
