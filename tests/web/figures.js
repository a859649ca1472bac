// Figures of the web build in headless chromium (software GL), served from
// 127.0.0.1 by a plain static server: load to launcher, Retro! to the first
// intro frame, frames a second, the page thread's busy share, the site's
// sizes (raw and gzip), and screenshots of the launcher and the intro.
//   node tests/web/figures.js SITE_DIR [SHOTS_DIR]
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const web = require('./web_support');

(async () => {
  const [site, shots] = process.argv.slice(2);
  const server = await web.serve(site);
  const browser = await web.launch();
  const page = await browser.newPage();
  await page.setViewport({width: 800, height: 640});
  await page.evaluateOnNewDocument(() => {
    // Sound waits for a click, as browsers have it for a page a user opens
    // (this one, driven from here, counts as used already).
    const Real = window.AudioContext;
    window.AudioContext = function(options) {
      const context = new Real(options);
      context.suspend();
      return context;
    };
    window.cracktroTest = {drawn: 0, first: 0, frame(n) {
      this.drawn = n;
      if (n === 1) this.first = performance.now();
    }};
  });
  const t0 = Date.now();
  await page.goto(server.url);
  await web.state_is(page, 'launcher');
  const to_launcher = await page.evaluate(() => performance.now());
  if (shots) await page.screenshot({path: path.join(shots, 'web-launcher.png')});
  const clicked = await page.evaluate(() => performance.now());
  await web.dialog_click(page, web.retro.x, web.retro.y);
  await page.waitForFunction(() => window.cracktroTest.first > 0);
  const first = await page.evaluate(() => window.cracktroTest.first);
  // Five seconds of the intro: frames, and the page's own busy time.
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  const metric = (m, name) => m.metrics.find(x => x.name === name).value;
  const m0 = await cdp.send('Performance.getMetrics');
  const f0 = await page.evaluate(() => window.cracktroTest.drawn);
  const w0 = Date.now();
  await new Promise(r => setTimeout(r, 5000));
  const m1 = await cdp.send('Performance.getMetrics');
  const f1 = await page.evaluate(() => window.cracktroTest.drawn);
  const wall = (Date.now() - w0) / 1000;
  if (shots) await page.screenshot({path: path.join(shots, 'web-intro.png')});
  const busy = (metric(m1, 'TaskDuration') - metric(m0, 'TaskDuration')) / wall;
  const script = (metric(m1, 'ScriptDuration') - metric(m0, 'ScriptDuration')) / wall;
  const size = name => {
    const bytes = fs.readFileSync(path.join(site, name));
    return {raw: bytes.length, gzip: zlib.gzipSync(bytes, {level: 9}).length};
  };
  const files = ['index.html', 'cracktro.js', 'cracktro.wasm'].map(n => [n, size(n)]);
  console.log(`load to launcher shown:        ${to_launcher.toFixed(0)} ms`);
  console.log(`Retro! to first intro frame:   ${(first - clicked).toFixed(0)} ms`);
  console.log(`load + first frame (no user):  ${(to_launcher + first - clicked).toFixed(0)} ms`);
  console.log(`frames a second:               ${((f1 - f0) / wall).toFixed(1)}`);
  console.log(`page thread busy:              ${(100 * busy).toFixed(1)} % (script ${(100 * script).toFixed(1)} %)`);
  let raw = 0, gzip = 0;
  for (const [name, s] of files) {
    console.log(`${name.padEnd(14)} ${String(s.raw).padStart(8)} bytes, ${String(s.gzip).padStart(7)} gzip`);
    raw += s.raw;
    gzip += s.gzip;
  }
  console.log(`${'all'.padEnd(14)} ${String(raw).padStart(8)} bytes, ${String(gzip).padStart(7)} gzip`);
  console.log(`(the whole run took ${((Date.now() - t0) / 1000).toFixed(1)} s)`);
  await browser.close();
  await server.close();
})().catch(e => { console.error(e); process.exit(1); });
