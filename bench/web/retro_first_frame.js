// Retro! to the intro's first frame in the page, each run in a fresh
// headless chromium (software GL through ANGLE's SwiftShader) loading the
// site from a plain static server on 127.0.0.1: Retro! clicked the moment the
// launcher shows, and half a second later, runs interleaved. The press is the
// mouse button going down on Retro! (the page's own clock, in the page);
// the first frame is the program's first swap. Also the load to the
// launcher shown. Medians, and each run's figures.
//   node bench/web/retro_first_frame.js SITE_DIR [RUNS]     (RUNS: 7)
'use strict';
const path = require('node:path');
const web = require(path.join(__dirname, '../../tests/web/web_support'));

// Sound waits for a click, as browsers have it for a page a user opens (this
// one, driven from here, counts as used already); the press and the first
// frame on the page's clock.
function hooks() {
  const Real = window.AudioContext;
  window.AudioContext = function(options) {
    const context = new Real(options);
    context.suspend();
    return context;
  };
  const t = window.cracktroTest = {pressed: 0, first: 0, launcher: 0};
  t.frame = n => { if (n === 1 && !t.first) t.first = performance.now(); };
  t.state = s => { if (s === 'launcher' && !t.launcher) t.launcher = performance.now(); };
  document.addEventListener('mousedown', () => { if (!t.pressed) t.pressed = performance.now(); }, true);
}

async function run(url, delay) {
  const browser = await web.launch();
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1024, height: 800});
    await page.evaluateOnNewDocument(hooks);
    await page.goto(url);
    await web.state_is(page, 'launcher');
    if (delay) await new Promise(r => setTimeout(r, delay));
    await web.dialog_click(page, web.retro.x, web.retro.y);
    await page.waitForFunction(() => window.cracktroTest.first > 0, {timeout: 30000});
    return await page.evaluate(() => {
      const t = window.cracktroTest;
      return {retro: t.first - t.pressed, launcher: t.launcher};
    });
  } finally {
    await browser.close();
  }
}

const median = list => [...list].sort((a, b) => a - b)[list.length >> 1];
const ms = v => `${v.toFixed(0)} ms`;

(async () => {
  const [site, runs = '7'] = process.argv.slice(2);
  if (!site) {
    console.error('usage: node bench/web/retro_first_frame.js SITE_DIR [RUNS]');
    process.exit(2);
  }
  const server = await web.serve(site);
  const delays = [0, 500];
  const got = {0: [], 500: []}, loads = [];
  for (let i = 0; i < +runs; i++)
    for (const delay of delays) {
      const r = await run(server.url, delay);
      got[delay].push(r.retro);
      loads.push(r.launcher);
    }
  await server.close();
  for (const delay of delays)
    console.log(`Retro! ${delay ? `${delay} ms after` : 'as soon as'} the launcher shows, to the first frame: ` +
                `median ${ms(median(got[delay]))} (${got[delay].map(v => v.toFixed(0)).join(', ')})`);
  console.log(`load to the launcher shown: median ${ms(median(loads))} (${loads.map(v => v.toFixed(0)).join(', ')})`);
})().catch(e => { console.error(e); process.exit(1); });
