'use strict';
const path = require('node:path');
const web = require(path.join(__dirname, '../../tests/web/web_support'));

async function one(site_url, delay, trace) {
  const browser = await web.launch();
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1024, height: 800});
    await page.evaluateOnNewDocument(() => {
      const Real = window.AudioContext;
      window.AudioContext = function(options) {
        const context = new Real(options);
        context.suspend();
        return context;
      };
      window.cracktroTest = {first: 0, marks: [], frame(n) { if (n === 1 && !this.first) this.first = performance.now(); },
        state(s) { this.marks.push([s, performance.now()]); }};
      document.addEventListener('mousedown', e => { if (!window.cracktroTest.pressed) window.cracktroTest.pressed = performance.now(); }, true);
    });
    await page.goto(site_url);
    await web.state_is(page, 'launcher');
    if (delay) await new Promise(r => setTimeout(r, delay));
    if (trace) await page.tracing.start({path: trace, categories: ['devtools.timeline', 'v8', 'disabled-by-default-devtools.timeline', 'blink', 'gpu', 'audio']});
    await web.dialog_click(page, web.retro.x, web.retro.y);
    await page.waitForFunction(() => window.cracktroTest.first > 0, {timeout: 20000});
    if (trace) await page.tracing.stop();
    return await page.evaluate(() => ({ms: window.cracktroTest.first - window.cracktroTest.pressed, marks: window.cracktroTest.marks.map(([s, t]) => [s, Math.round(t - window.cracktroTest.pressed)])}));
  } finally {
    await browser.close();
  }
}

(async () => {
  const [site, runs = '5', delay = '0', trace] = process.argv.slice(2);
  const server = await web.serve(site);
  const all = [];
  for (let i = 0; i < +runs; i++) {
    const r = await one(server.url, +delay, trace && i === 0 ? trace : null);
    all.push(r.ms);
    console.log(r.ms.toFixed(1), JSON.stringify(r.marks));
  }
  all.sort((a, b) => a - b);
  console.log('median', all[all.length >> 1].toFixed(1));
  await server.close();
})().catch(e => { console.error(e); process.exit(1); });
