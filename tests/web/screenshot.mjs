// The README's picture of the page: headless Chromium at 1280x720 plays the
// show from build-web/site and takes the page at a song position.
//   node --experimental-websocket screenshot.mjs SITE_DIR OUT.png [TRACK ROW]
import { writeFileSync } from 'node:fs';
import { Browser, serve } from './browser.mjs';

const [site, out, track = '3', row = '24'] = process.argv.slice(2);
const server = await serve({ '/': site });
const browser = await Browser.launch({ width: 1280, height: 720 });
try {
  const page = await browser.newPage();
  await page.send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 720, deviceScaleFactor: 1, mobile: false });
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
  await page.until("document.getElementById('status').textContent.startsWith('Click')", 60, 'the start prompt');
  await page.click(640, 360);
  await page.until(`(([t, r]) => t > ${track} || (t === ${track} && r >= ${row}))(kvoShow.position())`, 120, 'the song position');
  const shot = await page.send('Page.captureScreenshot', { format: 'png' });
  writeFileSync(out, Buffer.from(shot.data, 'base64'));
  console.log(`screenshot: ${out} at song position ${(await page.eval('kvoShow.position()')).join('.')}`);
} finally {
  await browser.close();
  server.close();
}
