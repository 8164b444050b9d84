// The show in headless Chromium, against the native headless render.
//   node --experimental-websocket show_test.mjs SITE_DIR REFERENCE_DIR SONG.xm
// REFERENCE_DIR is a native capture at 640x360 (timeline.tsv and PNG frames)
// of at least the song positions of targets.mjs; SONG.xm the page's song. Prints one line per check and a
// closing "N passed, N failed"; exits 1 when a check failed.
import { copyFileSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { Browser, serve } from './browser.mjs';
import { readSongTiming } from './song_timing.mjs';
import { targets } from './targets.mjs';

const [site, reference, songPath] = process.argv.slice(2);
const W = 640, H = 360;
// When the page reaches the last target: its song time, and half a minute
// for a slow start.
const song = readSongTiming(songPath);
const last = targets[targets.length - 1];
const reachS = song.ms(last.track, last.row) / 1000 + 30;
// A frame matches when its pixels differ from the native frame's by at
// most 4 on average (0-255, over R, G and B) and at most 3% of its pixels
// differ by more than 64 in some channel: room for a sprite revealed one
// frame apart (the browser's frames come at its own times, the capture's
// every 33 ms) and for rounding in the GPU's blending, none for a sprite
// out of place, a wrong texture rectangle or a wrong grey.
const MEAN_MAX = 4, FAR_MAX = 0.03;
// The picture follows the song as heard: the frame that first shows a row
// comes once that row is heard, that is no earlier than the native frame
// of it less one native frame (33 ms), and at most 100 ms later (a browser
// frame, a 23 ms buffer of sound, a row of the picture's position). A
// picture that followed the mixer would come about 100 ms early.
const HEARD_EARLY_S = 0.04, HEARD_LATE_S = 0.1;

let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) passed++; else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ': ' + detail : ''}`);
}

// The native frame at each target: the first whose position reached it.
const timeline = readFileSync(`${reference}/timeline.tsv`, 'utf8').trim().split('\n').slice(1)
  .map((l) => l.split('\t')).map(([frame, ms, , track, row, scene]) => ({ frame: +frame, ms: +ms, track: +track, row: +row, scene }));
function nativeAt(t) {
  return timeline.find((f) => f.track > t.track || (f.track === t.track && f.row >= t.row));
}

// CPU seconds of the browser's processes (its process group).
function cpuSeconds(pgid) {
  let ticks = 0;
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const f = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      if (+f[2] === pgid) ticks += +f[11] + +f[12];
    } catch {}
  }
  return ticks / 100;
}

const server = await serve({ '/': site, '/ref/': reference });
const base = `http://127.0.0.1:${server.address().port}`;
const statusLine = "document.getElementById('status').textContent";

async function openPage(browser, query, initScript) {
  const page = await browser.newPage(initScript);
  await page.send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 720, deviceScaleFactor: 1, mobile: false });
  await page.goto(`${base}/index.html${query}`);
  return page;
}

// In the page: each finished frame's position and heard time, and a copy of
// the frames that reach the targets (the drawing buffer is kept: ?test).
const watcher = `(() => {
  const targets = ${JSON.stringify(targets)};
  window.kvoTest = { frames: 0, grabs: [] };
  Module.onFrameDone = () => {
    kvoTest.frames++;
    const [track, row] = kvoShow.position();
    const t = targets[kvoTest.grabs.length];
    if (!t || track < t.track || (track === t.track && row < t.row)) return;
    const c = document.createElement('canvas');
    c.width = Module.canvas.width; c.height = Module.canvas.height;
    c.getContext('2d').drawImage(Module.canvas, 0, 0);
    kvoTest.grabs.push({ canvas: c, track, row, heard: kvoShow.heardSeconds() });
  };
  return true;
})()`;

// The difference of grab i from the native PNG at url, in the page.
const compare = (i, url) => `(async () => {
  const img = new Image();
  img.src = ${JSON.stringify(url)};
  await img.decode();
  const g = kvoTest.grabs[${i}].canvas;
  if (g.width !== img.width || g.height !== img.height)
    return { size: g.width + 'x' + g.height + ' against ' + img.width + 'x' + img.height };
  const c = document.createElement('canvas');
  c.width = img.width; c.height = img.height;
  const x = c.getContext('2d');
  x.drawImage(img, 0, 0);
  const a = x.getImageData(0, 0, c.width, c.height).data;
  const b = g.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let sum = 0, far = 0;
  for (let p = 0; p < a.length; p += 4) {
    let m = 0;
    for (let k = 0; k < 3; k++) { const d = Math.abs(a[p + k] - b[p + k]); sum += d; if (d > m) m = d; }
    if (m > 64) far++;
  }
  const n = a.length / 4;
  return { mean: sum / (3 * n), far: far / n };
})()`;

const browser = await Browser.launch({ width: 1280, height: 720 });
const started = Date.now();
try {
  // ---- the show ----
  const page = await openPage(browser, `?test&KVO_WINDOWSIZE=${W}x${H}`);
  const prompt = await page.until(`${statusLine}.startsWith('Click') && ${statusLine}`, 60, 'the start prompt');
  check(/click or press a key/i.test(prompt) && /Escape/.test(prompt), 'the page asks for a click or key', prompt);
  await page.eval(watcher);
  await page.click(640, 360);
  await page.until('kvoShow.started()', 10, 'the start');
  const audio = await page.until('kvoShow.audio()', 10, 'an AudioContext');
  check(audio.state === 'running' && audio.sampleRate === 44100, 'the AudioContext runs at 44100 Hz', JSON.stringify(audio));

  // The song against the page's clock over five seconds, and the frame rate and CPU.
  const t0 = await page.eval('[performance.now() / 1000, kvoShow.heardSeconds(), kvoTest.frames]');
  const cpu0 = cpuSeconds(browser.proc.pid);
  await new Promise((r) => setTimeout(r, 5000));
  const t1 = await page.eval('[performance.now() / 1000, kvoShow.heardSeconds(), kvoTest.frames]');
  const cpu1 = cpuSeconds(browser.proc.pid);
  const wall = t1[0] - t0[0], heard = t1[1] - t0[1];
  check(Math.abs(heard / wall - 1) < 0.02, 'the song plays at its rate', `${heard.toFixed(3)} s heard in ${wall.toFixed(3)} s`);
  console.log(`     frame rate ${((t1[2] - t0[2]) / wall).toFixed(1)} fps, browser CPU ${(100 * (cpu1 - cpu0) / wall).toFixed(0)}% of one core`);

  await page.until(`kvoTest.grabs.length === ${targets.length}`, reachS, 'the three song positions');
  for (const [i, t] of targets.entries()) {
    const grab = await page.eval(`(({ track, row, heard }) => ({ track, row, heard }))(kvoTest.grabs[${i}])`);
    const native = nativeAt(t);
    const name = `${t.scene} at ${t.track}.${t.row}`;
    check(native && native.scene === t.scene, `${name}: the native capture shows ${t.scene}`, native && `frame ${native.frame}`);
    if (!native) continue;
    const lead = grab.heard - native.ms / 1000;
    check(lead >= -HEARD_EARLY_S && lead <= HEARD_LATE_S, `${name}: shown when the song is heard there`,
          `${grab.heard.toFixed(3)} s against ${(native.ms / 1000).toFixed(3)} s`);
    const d = await page.eval(compare(i, `/ref/frame-${String(native.frame).padStart(6, '0')}.png`));
    const same = d.mean <= MEAN_MAX && d.far <= FAR_MAX;
    check(same, `${name}: the frame matches the native one`,
          d.size || `mean difference ${d.mean.toFixed(2)}, ${(100 * d.far).toFixed(2)}% of pixels far off`);
    // KVO_WEB_FRAMES=dir keeps both frames of every target, to look at.
    const keep = process.env.KVO_WEB_FRAMES;
    if (keep) {
      mkdirSync(keep, { recursive: true });
      const png = await page.eval(`kvoTest.grabs[${i}].canvas.toDataURL('image/png')`);
      writeFileSync(`${keep}/${t.scene}-web.png`, Buffer.from(png.split(',')[1], 'base64'));
      copyFileSync(`${reference}/frame-${String(native.frame).padStart(6, '0')}.png`, `${keep}/${t.scene}-native.png`);
    }
  }

  // A hidden tab: picture and music stop together, and go on together.
  const hide = (hidden) => page.eval(`(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => ${hidden} });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => '${hidden ? 'hidden' : 'visible'}' });
    document.dispatchEvent(new Event('visibilitychange'));
    return true;
  })()`);
  const state = () => page.eval('({ audio: kvoShow.audio().state, heard: kvoShow.heardSeconds(), pos: kvoShow.position().join(".") })');
  await hide(true);
  await new Promise((r) => setTimeout(r, 300));
  const h0 = await state();
  await new Promise((r) => setTimeout(r, 1500));
  const h1 = await state();
  check(h1.audio === 'suspended' && h1.heard === h0.heard && h1.pos === h0.pos, 'a hidden tab pauses music and position',
        `${JSON.stringify(h0)} then ${JSON.stringify(h1)}`);
  await hide(false);
  await new Promise((r) => setTimeout(r, 1000));
  const h2 = await state();
  check(h2.audio === 'running' && h2.heard > h1.heard + 0.5, 'shown again, it goes on', JSON.stringify(h2));

  // A key's action is said as information, not as an error.
  await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'ArrowRight', code: 'ArrowRight', windowsVirtualKeyCode: 39 });
  await page.until(`kvoShow.position()[0] > ${h2.pos.split('.')[0]}`, 5, 'the next position');
  await new Promise((r) => setTimeout(r, 200));
  const said = page.log.filter((l) => /preview: position/.test(l));
  check(said.length > 0 && said.every((l) => /^(info|log):/.test(l)), 'a key\'s action is logged as information', said.join(' | '));

  await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 });
  const ended = await page.until(`/ended/.test(${statusLine}) && ${statusLine}`, 5, 'the end');
  check((await page.eval('kvoShow.audio().state')) === 'suspended', 'Escape ends the show and its sound', ended);
  // The end line stands on the frozen frame, which may be white: its text
  // against its backdrop laid over white must still read (WCAG's 4.5:1).
  const contrast = await page.eval(`(() => {
    const st = getComputedStyle(document.getElementById('status'));
    const rgba = (c) => c.match(/[\\d.]+/g).map(Number);
    const [tr, tg, tb] = rgba(st.color), [br, bg, bb, ba = 1] = rgba(st.backgroundColor);
    const over = (c) => ba * c + (1 - ba) * 255;
    const lum = (r, g, b) => [r, g, b].map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; })
      .reduce((s, v, i) => s + v * [0.2126, 0.7152, 0.0722][i], 0);
    const a = lum(tr, tg, tb), b = lum(over(br), over(bg), over(bb));
    return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
  })()`);
  check(contrast >= 4.5, 'the end line reads on a white frame', `contrast ${contrast.toFixed(1)}:1`);
  check(page.errors.length === 0, 'no error in the console or the network', page.errors.join(' | '));

  // ---- a bad setting in the address: its line on the page, and no show ----
  // KVO_LOOP is judged as the program starts, KVO_START once the song is
  // loaded, which is at the start.
  for (const [query, line] of [['KVO_LOOP=abc', /KVO_LOOP "abc"/], ['KVO_START=99', /KVO_START "99"/]]) {
    const bad = await openPage(browser, `?${query}`);
    await bad.until(`document.readyState === 'complete' && ${statusLine}.length > 0 && !/Loading/.test(${statusLine})`, 60, 'the page');
    await bad.click(640, 360);
    const shown = await bad.until(`kvoShow.stopped() && ${statusLine}`, 10, `the ${query} line`);
    const p0 = await bad.eval('[kvoShow.position().join("."), kvoShow.audio() && kvoShow.audio().state]');
    await new Promise((r) => setTimeout(r, 1000));
    const p1 = await bad.eval('[kvoShow.position().join("."), kvoShow.audio() && kvoShow.audio().state]');
    check(line.test(shown) && !shown.includes('\n') && p1[0] === p0[0] && p1[1] !== 'running',
          `?${query}: its line on the page, and the show does not play`, `${shown} (at ${p1[0]}, sound ${p1[1]})`);
  }

  // ---- what the page says without WebGL, and without Web Audio ----
  const noGL = await openPage(browser, '', `(() => { const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return /webgl/.test(kind) ? null : get.call(this, kind, ...rest); }; })()`);
  const glLine = await noGL.until(`/WebGL/.test(${statusLine}) && ${statusLine}`, 20, 'the WebGL line');
  check(!glLine.includes('\n') && /needs WebGL/.test(glLine), 'without WebGL: one clear line', glLine);

  const noAudio = await openPage(browser, '', 'delete window.AudioContext; delete window.webkitAudioContext;');
  await noAudio.until(`${statusLine}.startsWith('Click')`, 60, 'the start prompt');
  await noAudio.click(640, 360);
  const audioLine = await noAudio.until(`/sound/i.test(${statusLine}) && ${statusLine}`, 10, 'the no-sound line');
  await new Promise((r) => setTimeout(r, 2500));
  const silentPos = await noAudio.eval('kvoShow.position()');
  check(/No sound/.test(audioLine) && !audioLine.includes('\n') && (silentPos[0] > 0 || silentPos[1] > 5),
        'without Web Audio: one clear line, and the show goes on silently', `${audioLine} (at ${silentPos.join('.')})`);
} catch (e) {
  check(false, 'the page test ran to its end', e.message);
} finally {
  await browser.close();
  server.close();
}
console.log(`     browser part: ${((Date.now() - started) / 1000).toFixed(0)} s`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
