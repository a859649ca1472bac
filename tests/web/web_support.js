// What the browser tests share: a plain static server for the site (no
// special headers, as any web host), Debian's chromium through puppeteer-core
// (software GL through ANGLE's SwiftShader), the intro's page with the test
// hooks it offers, and readers for our own PNG and WAV files.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');
const puppeteer = require('puppeteer-core');

// The engine the tests drive: Debian's chromium (headless, software GL
// through ANGLE's SwiftShader) or Debian's firefox-esr over WebDriver BiDi,
// with a window on the X server run_browser_tests.sh gives it (headless
// Firefox has no WebGL here; on Xvfb it has, on llvmpipe).
const engine = process.env.CRACKTRO_BROWSER || 'chromium';
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const firefox = process.env.FIREFOX || '/usr/bin/firefox-esr';

const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.ico': 'image/x-icon'};

// Serves DIR on 127.0.0.1 at a free port; resolves to {url, close}.
function serve(dir) {
  dir = path.resolve(dir);
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(dir, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(dir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(response);
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    // The browser keeps its connections open: they go with the server.
    close: () => new Promise(done => { server.close(done); server.closeAllConnections(); }),
  })));
}

async function launch() {
  if (engine === 'firefox')
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: firefox,
      headless: false,
      extraPrefsFirefox: {
        // The page's own rule is that sound waits for a gesture.
        'media.autoplay.default': 1,
        'media.autoplay.blocking_policy': 0,
        // WebGL on the X server's software GL, which Firefox would refuse.
        'webgl.force-enabled': true,
        'webgl.disabled': false,
        // No sound server on the test's X server: Firefox's own stand-in
        // output, whose clock runs as a device's would, and the tap after
        // the page's last node hears what would reach it.
        'media.cubeb.force_mock_context': true,
      },
    });
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           // The page's own rule is that sound waits for a gesture.
           '--autoplay-policy=user-gesture-required'],
  });
}

// Opens the site in a new page of BROWSER; `before` runs in the page before
// its own scripts (the test hooks). Errors of the page fail the test; its
// console's warnings and errors are kept in page.console.
async function open_page(browser, url, before, ...args) {
  return open_page_as(browser, url, {width: 1024, height: 800}, before, ...args);
}

// The same in a window (a viewport) of its own: VIEWPORT is puppeteer's
// (width, height, and isMobile and hasTouch for a phone).
async function open_page_as(browser, url, viewport, before, ...args) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.errors = [];
  page.console = [];
  page.on('pageerror', e => page.errors.push(e.message));
  page.on('console', m => {
    if (m.type() === 'warn' || m.type() === 'warning' || m.type() === 'error') page.console.push(m.text());
  });
  if (before) await page.evaluateOnNewDocument(before, ...args);
  await page.goto(url);
  return page;
}

async function state_is(page, state, timeout = 15000) {
  await page.waitForFunction(s => document.body.dataset.state === s, {timeout}, state);
}

// The dialog canvas's box on the page, and a click (or a tap) at (x, y) of
// its face, however the page has scaled it. TARGET is the page, or a frame
// the page shows in one of its own.
async function dialog_click(target, x, y, tap = false) {
  const page = typeof target.page === 'function' ? target.page() : target;
  const box = await (await target.$('#dialog')).boundingBox();
  const width = await target.$eval('#dialog', c => c.width), s = box.width / width;
  if (tap) await page.touchscreen.tap(box.x + x * s, box.y + y * s);
  else await page.mouse.click(box.x + x * s, box.y + y * s);
}

// The launcher's buttons, as the launcher places them (pixels of its face).
const retro = {x: 150, y: 95};
const die = {x: 278, y: 95};
const fullscreen = {x: 184, y: 27};

// Our PNG files: 8-bit RGB or RGBA, every row behind filter 0.
function read_png(file) {
  const bytes = fs.readFileSync(file);
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    const row = y * (1 + width * channels);
    if (raw[row] !== 0) throw new Error(`${file}: row ${y} is filtered`);
    for (let x = 0; x < width; x++)
      for (let c = 0; c < 3; c++) rgb[(y * width + x) * 3 + c] = raw[row + 1 + x * channels + c];
  }
  return {width, height, rgb};
}

// A 16-bit PCM WAV file's samples, interleaved.
function read_wav(file) {
  const bytes = fs.readFileSync(file);
  let at = 12;
  while (at < bytes.length) {
    const id = bytes.toString('latin1', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'data') {
      const body = bytes.subarray(at + 8, at + 8 + size);
      return new Int16Array(body.buffer.slice(body.byteOffset, body.byteOffset + body.length));
    }
    at += 8 + size + (size & 1);
  }
  throw new Error(`${file}: no data chunk`);
}

// A 24-bit bottom-up BMP's pixels, top row first, as RGB.
function read_bmp(file) {
  const bytes = fs.readFileSync(file);
  const offset = bytes.readUInt32LE(10), width = bytes.readInt32LE(18), height = bytes.readInt32LE(22);
  const stride = Math.ceil(width * 3 / 4) * 4;
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const from = offset + (height - 1 - y) * stride + x * 3, to = (y * width + x) * 3;
      rgb[to] = bytes[from + 2];
      rgb[to + 1] = bytes[from + 1];
      rgb[to + 2] = bytes[from];
    }
  return {width, height, rgb};
}

module.exports = {engine, serve, launch, open_page, open_page_as, state_is, dialog_click, retro, die, fullscreen, read_png, read_wav,
                  read_bmp};
