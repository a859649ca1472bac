// The intro in a real browser (Debian's chromium, headless, software GL),
// served as a plain static site: the launcher, its buttons and keys, the
// intro's frames against cracktro-frames, its sound against sc68-render,
// and the ways to end.
//   node --test browser_test.js        with CRACKTRO_SITE (build-web/site),
//   CRACKTRO_FRAMES and SC68_RENDER (the tools of the Linux tree) and
//   CRACKTRO_TUNES (data/tunes) set; CRACKTRO_WEB_CASE picks one group.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const web = require('./web_support');

const site = process.env.CRACKTRO_SITE;
const only = process.env.CRACKTRO_WEB_CASE;
const group = (name, body) => test.describe(name, {skip: only && only !== name}, body);

let server, browser;
test.before(async () => {
  server = await web.serve(site);
  browser = await web.launch();
});
test.after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

// The page's states as they come, and what the intro's frames and sound
// show, recorded by hooks the page offers its tests.
//   LATE (optional), {from, to, before_ms}: also the last frame from FROM to
// TO that came within BEFORE_MS of the first, kept by take_late() as
// late_frame: the frames a clock's timer changes (the cube's flips) come
// after a time, not after a count of frames, and a busy machine draws fewer
// frames in that time. Its pixels are only copied as it comes, so that the
// reading back slows the page no more than it must.
function hooks(wanted_frames, record_sound, late) {
  const encode = (canvas, pixels) => {
    let text = '';
    for (let i = 0; i < pixels.length; i += 0x8000)
      text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    return {width: canvas.width, height: canvas.height, rgba: btoa(text)};
  };
  let late_pixels = null, late_canvas = null;
  window.cracktroTest = {
    states: [], frames: {}, drawn: 0, hidden: false, sound: [], recording: false,
    first_at: 0, late_frame: 0,
    frame(n, canvas) {
      this.drawn = n;
      const now = performance.now();
      // The intro's clock starts with its first frame.
      if (n === 1) this.first_at = this.first_frame_at = now;
      const in_late = late && n >= late.from && n <= late.to && now - this.first_at < late.before_ms;
      if (!wanted_frames.includes(n) && !in_late) return;
      const gl = canvas.getContext('webgl');
      const size = 4 * canvas.width * canvas.height;
      const pixels = in_late && late_pixels && late_pixels.length === size ? late_pixels : new Uint8Array(size);
      gl.readPixels(0, 0, canvas.width, canvas.height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      if (in_late) {
        late_pixels = pixels;
        late_canvas = {width: canvas.width, height: canvas.height};
        this.late_frame = n;
      } else {
        this.frames[n] = encode(canvas, pixels);
      }
    },
    take_late() {
      if (this.late_frame) this.frames[this.late_frame] = encode(late_canvas, late_pixels);
    },
  };
  const t = window.cracktroTest;
  // A browser that starts sound only after a click or a key press, as
  // browsers do for a page a user opens: this one, driven from the test,
  // counts the page as already used.
  const Real = window.AudioContext;
  window.AudioContext = function(options) {
    const context = new Real(options);
    context.suspend();
    return context;
  };
  t.state = s => {
    t.states.push(s);
    // The intro's sound from the intro's first state on.
    if (s === 'intro' && record_sound) t.recording = true;
  };
  document.addEventListener('visibilitychange', () => { if (document.hidden) t.hidden = true; });
  if (!record_sound) return;
  // A tap after the page's last node: what it sends to the speakers, taken
  // on the audio thread and passed on in blocks, so that nothing is lost
  // however busy the page's thread is.
  const recorder = `class Tap extends AudioWorkletProcessor {
    constructor() { super(); this.block = new Int16Array(2 * 4096); this.at = 0; }
    process(inputs) {
      const input = inputs[0];
      if (!input.length) return true;
      const l = input[0], r = input[1] || input[0];
      for (let i = 0; i < l.length; i++) {
        this.block[this.at++] = Math.max(-32768, Math.min(32767, Math.round(l[i] * 32768)));
        this.block[this.at++] = Math.max(-32768, Math.min(32767, Math.round(r[i] * 32768)));
        if (this.at == this.block.length) { this.port.postMessage(this.block); this.block = new Int16Array(2 * 4096); this.at = 0; }
      }
      return true;
    }
  }
  registerProcessor('tap', Tap);`;
  const tap = setInterval(() => {
    const audio = window.Module && Module.webAudio;
    if (!audio) return;
    clearInterval(tap);
    // When the browser first let the sound start.
    const running = () => { if (audio.context.state === 'running' && !t.running_at) t.running_at = performance.now(); };
    audio.context.addEventListener('statechange', running);
    running();
    const url = URL.createObjectURL(new Blob([recorder], {type: 'text/javascript'}));
    audio.context.audioWorklet.addModule(url).then(() => {
      const node = new AudioWorkletNode(audio.context, 'tap', {numberOfInputs: 1, numberOfOutputs: 1,
                                                               channelCount: 2, channelCountMode: 'explicit'});
      node.port.onmessage = e => { if (t.recording) t.sound.push(e.data); };
      audio.output.connect(node);
      node.connect(audio.context.destination);
      t.tap_ready = true;
    });
  }, 5);
}

async function states(page) {
  return page.evaluate(() => window.cracktroTest.states);
}

// What the tap has heard so far, as 16-bit samples, interleaved.
async function tapped(page) {
  const text = await page.evaluate(() => {
    const t = window.cracktroTest;
    const all = new Int16Array(t.sound.reduce((a, b) => a + b.length, 0));
    let at = 0;
    for (const b of t.sound) { all.set(b, at); at += b.length; }
    let text = '';
    const bytes = new Uint8Array(all.buffer);
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  });
  const bytes = Buffer.from(text, 'base64');
  return new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2);
}

async function tapped_frames(page) {
  return page.evaluate(() => window.cracktroTest.sound.reduce((a, b) => a + b.length, 0) / 2);
}

// The main tune as sc68-render renders it, SECONDS long.
function main_tune(seconds) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'cracktro-web-'));
  const file = path.join(work, 'main.wav');
  execFileSync(process.env.SC68_RENDER, [path.join(process.env.CRACKTRO_TUNES, 'main_tune.sc68'), file, String(seconds)]);
  const samples = web.read_wav(file);
  fs.rmSync(work, {recursive: true, force: true});
  return samples;
}

// Where in the reference (a frame index) the heard samples from frame FROM
// on are: their first tenth of a second of sound looked for in it; -1 when
// it is nowhere. Also that first sounding frame.
function place_in(reference, heard, from = 0) {
  let first = from;
  while (2 * first + 1 < heard.length && heard[2 * first] === 0 && heard[2 * first + 1] === 0) first++;
  const probe = 4410;
  if (2 * (first + probe) > heard.length) return {first, at: -1};
  for (let r = 0; 2 * (r + probe) <= reference.length; r++) {
    let same = true;
    for (let k = 0; k < 2 * probe && same; k++) same = reference[2 * r + k] === heard[2 * first + k];
    if (same) return {first, at: r};
  }
  return {first, at: -1};
}

// Where the reference's beginning (its first sounding frames) is in what was
// heard (a frame index, -1 for nowhere), and where it is in the reference.
function beginning_in(reference, heard) {
  let first = 0;
  while (2 * first + 1 < reference.length && reference[2 * first] === 0 && reference[2 * first + 1] === 0) first++;
  const probe = 256;
  for (let h = 0; 2 * (h + probe) <= heard.length; h++) {
    let same = true;
    for (let k = 0; k < 2 * probe && same; k++) same = heard[2 * h + k] === reference[2 * first + k];
    if (same) return {first: h, at: first};
  }
  return {first: -1, at: first};
}

// The frames from FIRST on of what was heard that equal the reference from
// frame AT on, sample for sample, before the first that does not.
function same_for(reference, heard, first, at) {
  let n = 0;
  while (2 * (first + n) + 1 < heard.length && 2 * (at + n) + 1 < reference.length &&
         heard[2 * (first + n)] === reference[2 * (at + n)] && heard[2 * (first + n) + 1] === reference[2 * (at + n) + 1])
    n++;
  return n;
}

group('launcher', () => {
  test.it('shows its picture, says that a click starts the sound, and Retro! opens the intro', async () => {
    const page = await web.open_page(browser, server.url, hooks, [], false);
    await web.state_is(page, 'launcher');
    const note = await page.$eval('#sound-note', e => e.offsetParent !== null && e.textContent);
    assert.match(note, /click, tap or key press/i);
    // The VSync box does nothing here: the page says so beside it.
    const vsync = await page.$eval('#vsync-note', e => e.offsetParent !== null && e.textContent);
    assert.match(vsync, /VSync is always on in a browser/);
    // The picture, exactly, inside its sunken edge.
    const face = await page.$eval('#dialog', c => {
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height);
      return {width: c.width, height: c.height, rgba: Array.from(d.data)};
    });
    const picture = web.read_bmp(path.join(__dirname, '../../data/launcher_picture.bmp'));
    let found = false;
    for (let y0 = 0; y0 + picture.height <= face.height && !found; y0++)
      for (let x0 = 0; x0 + picture.width <= face.width && !found; x0++) {
        let same = true;
        for (let y = 1; y < picture.height - 1 && same; y++)
          for (let x = 1; x < picture.width - 1 && same; x++) {
            const f = ((y0 + y) * face.width + x0 + x) * 4, p = (y * picture.width + x) * 3;
            same = face.rgba[f] === picture.rgb[p] && face.rgba[f + 1] === picture.rgb[p + 1] &&
                   face.rgba[f + 2] === picture.rgb[p + 2];
          }
        found = same;
      }
    assert.ok(found, 'the launcher picture is not on the dialog');

    await web.dialog_click(page, web.retro.x, web.retro.y);
    await web.state_is(page, 'intro');
    // The intro's picture is the page's largest canvas, 720 x 576 CSS pixels.
    const canvases = await page.$$eval('canvas', cs => cs.map(c => {
      const r = c.getBoundingClientRect();
      return {id: c.id, width: r.width, height: r.height};
    }).sort((a, b) => b.width * b.height - a.width * a.height));
    assert.deepEqual(canvases[0], {id: 'canvas', width: 720, height: 576});
    await page.waitForFunction(() => document.body.dataset.sound === 'on', {timeout: 5000});
    await page.waitForFunction(() => window.cracktroTest.drawn > 30);
    assert.deepEqual(page.errors, []);
    // Nothing of ours on a user's console: no warnings of emscripten's GL
    // layer, none of WebGL's for calls the renderer makes.
    assert.deepEqual(page.console, []);
    await page.close();
  });

  test.it('Return presses Retro!, its default button', async () => {
    const page = await web.open_page(browser, server.url, hooks, [], false);
    await web.state_is(page, 'launcher');
    await page.keyboard.press('Enter');
    await web.state_is(page, 'intro');
    await page.close();
  });

  test.it('FullScreen opens the intro in the browser\'s full screen at 640 x 480, and leaving it shows that canvas in the 720 x 576 frame', async () => {
    const page = await web.open_page(browser, server.url, hooks, [], false);
    await web.state_is(page, 'launcher');
    await web.dialog_click(page, web.fullscreen.x, web.fullscreen.y);
    await web.dialog_click(page, web.retro.x, web.retro.y);
    await web.state_is(page, 'intro-fullscreen');
    await page.waitForFunction(() => document.fullscreenElement && document.fullscreenElement.id === 'canvas');
    const shown = () => page.evaluate(() => {
      const r = Module.canvas.getBoundingClientRect(), s = document.getElementById('screen').getBoundingClientRect();
      return {buffer: [Module.canvas.width, Module.canvas.height], css: [r.width, r.height], frame: [s.width, s.height],
              fit: getComputedStyle(Module.canvas).objectFit, pixels: getComputedStyle(Module.canvas).imageRendering};
    });
    // Scaled to the screen, the aspect kept, pixel by pixel. (Firefox on an
    // X server with no window manager keeps its window's size for its full
    // screen: the canvas covers that.)
    const screen = web.engine === 'firefox' ? await page.evaluate(() => [innerWidth, innerHeight]) : [1024, 800];
    assert.deepEqual(await shown(), {buffer: [640, 480], css: screen, frame: [720, 576], fit: 'contain', pixels: 'pixelated'});
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => !document.fullscreenElement);
    assert.deepEqual(await shown(), {buffer: [640, 480], css: [640, 480], frame: [720, 576], fit: 'fill', pixels: 'pixelated'});
    await page.keyboard.press('Escape');
    await web.state_is(page, 'ended');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test.it('or Die! ends the launcher without an intro', async () => {
    const page = await web.open_page(browser, server.url, hooks, [], false);
    await web.state_is(page, 'launcher');
    await web.dialog_click(page, web.die.x, web.die.y);
    await web.state_is(page, 'ended');
    assert.deepEqual(await states(page), ['starting', 'launcher', 'between', 'ended']);
    assert.ok(await page.$eval('#again', b => b.offsetParent !== null), 'no way to start again');
    assert.equal(await ended_text(page), 'The launcher was closed without starting the intro.');
    await page.close();
  });

  test.it('the dialog\'s close box ends the launcher without an intro, and says so', async () => {
    const page = await web.open_page(browser, server.url, hooks, [], false);
    await web.state_is(page, 'launcher');
    await page.click('#dialog-close');
    await web.state_is(page, 'ended');
    assert.deepEqual(await states(page), ['starting', 'launcher', 'between', 'ended']);
    assert.equal(await ended_text(page), 'The launcher was closed without starting the intro.');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test.it('opened from a file, the page says to serve it instead of loading for ever', async t => {
    const page = await web.open_page(browser, 'file://' + path.resolve(site, 'index.html'), null);
    if (web.engine === 'firefox') {
      // Firefox loads the program from the page's own folder: it runs.
      t.diagnostic('firefox runs the page from file://: the launcher comes instead of the note');
      await web.state_is(page, 'launcher');
      assert.equal(await page.$eval('#no-server', e => e.offsetParent), null);
      await page.close();
      return;
    }
    await web.state_is(page, 'no-server');
    const text = await page.$eval('#no-server', e => e.offsetParent !== null && e.textContent);
    assert.match(text, /web server/);
    assert.match(text, /python3 -m http\.server -d build-web\/site/);
    assert.equal(await page.$eval('#loading', e => e.offsetParent), null);
    await page.close();
  });

  // A site with a file missing on its host: the page says the intro could
  // not be loaded instead of loading for ever.
  for (const missing of ['cracktro.wasm', 'cracktro.js']) {
    test.it(`without ${missing} on the host, the page says the intro could not be loaded`, async () => {
      const work = fs.mkdtempSync(path.join(os.tmpdir(), 'cracktro-web-'));
      for (const file of ['index.html', 'cracktro.js', 'cracktro.wasm'])
        if (file !== missing) fs.copyFileSync(path.join(site, file), path.join(work, file));
      const partial = await web.serve(work);
      const page = await web.open_page(browser, partial.url, null);
      try {
        await web.state_is(page, 'ended');
        assert.equal(await ended_text(page), 'The intro could not be loaded (the browser\'s console says why).');
        assert.ok(await page.$eval('#again', b => b.offsetParent !== null), 'no way to start again');
      } finally {
        await page.close();
        await partial.close();
        fs.rmSync(work, {recursive: true, force: true});
      }
    });
  }
});

// The paragraph the ended page shows.
async function ended_text(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('#ended p'))
    .filter(p => p.offsetParent !== null).map(p => p.textContent).join(' | '));
}

// A wake lock the test can watch: what the page asked of it, in order.
function fake_wake_lock() {
  const asked = [];
  window.cracktroWake = asked;
  const lock = {
    request(type) {
      asked.push('request ' + type);
      const sentinel = new EventTarget();
      sentinel.released = false;
      sentinel.release = () => {
        asked.push('release');
        sentinel.released = true;
        sentinel.dispatchEvent(new Event('release'));
        return Promise.resolve();
      };
      return Promise.resolve(sentinel);
    },
  };
  Object.defineProperty(Navigator.prototype, 'wakeLock', {get: () => lock, configurable: true});
}

group('phone', () => {
  // The frame and the face as the page shows them, and the room it has.
  const layout = page => page.evaluate(() => {
    const box = id => {
      const r = document.getElementById(id).getBoundingClientRect();
      return {x: r.x, y: r.y, width: r.width, height: r.height};
    };
    return {screen: box('screen'), canvas: box('canvas'), dialog: box('dialog'),
            face: [document.getElementById('dialog').width, document.getElementById('dialog').height],
            view: [document.documentElement.clientWidth, document.documentElement.clientHeight],
            pixels: getComputedStyle(document.getElementById('canvas')).imageRendering};
  });
  const inside = (b, view) => b.x >= 0 && b.y >= 0 && b.x + b.width <= view[0] + 0.01 && b.y + b.height <= view[1] + 0.01;
  // Phones upright and on their side, a small one, and a large window: the
  // scale the intro's frame gets (whole where it fits), and whether the
  // launcher's face is smaller than its own pixels.
  for (const [name, viewport, scale, face_scaled] of [
    ['a phone upright (390 x 844)', {width: 390, height: 844, isMobile: true, hasTouch: true}, (390 - 16) / 720, false],
    ['a phone on its side (844 x 390)', {width: 844, height: 390, isMobile: true, hasTouch: true}, (390 - 16) / 576, false],
    ['a small phone (320 x 568)', {width: 320, height: 568, isMobile: true, hasTouch: true}, (320 - 16) / 720, true],
    ['a large window (1600 x 1300)', {width: 1600, height: 1300}, 2, false],
  ]) {
    test.it(`on ${name} the launcher and the intro fit, taps work, and the screen stays awake`, async t => {
      const tap = !!viewport.hasTouch;
      if (tap && web.engine === 'firefox') {
        // Firefox's WebDriver BiDi has no touch emulation for a page.
        t.diagnostic('firefox: taps skipped: puppeteer has no touch emulation over WebDriver BiDi');
      }
      const taps = tap && web.engine !== 'firefox';
      if (web.engine === 'firefox') { delete viewport.isMobile; delete viewport.hasTouch; }
      const page = await web.open_page_as(browser, server.url, viewport, function(frames, sound) {
        (0, eval)(`(${arguments[2]})`)();
        (0, eval)(`(${arguments[3]})`)(frames, sound);
      }, [], false, fake_wake_lock.toString(), hooks.toString());
      await web.state_is(page, 'launcher');
      let shown = await layout(page);
      assert.ok(inside(shown.dialog, shown.view), `the launcher ${JSON.stringify(shown.dialog)} is outside ${shown.view}`);
      const face = shown.dialog.width / shown.face[0];
      assert.ok(Math.abs(shown.dialog.height / shown.face[1] - face) < 0.01, 'the launcher\'s aspect is not kept');
      assert.equal(face < 1, face_scaled, `the launcher is shown at ${face}`);
      await web.dialog_click(page, web.retro.x, web.retro.y, taps);
      await web.state_is(page, 'intro');
      await page.waitForFunction(() => window.cracktroTest.drawn > 10);
      shown = await layout(page);
      assert.ok(inside(shown.screen, shown.view), `the intro ${JSON.stringify(shown.screen)} is outside ${shown.view}`);
      assert.ok(Math.abs(shown.screen.width - 720 * scale) < 0.5 && Math.abs(shown.screen.height - 576 * scale) < 0.5,
                `the intro is ${shown.screen.width} x ${shown.screen.height}, not 720 x 576 at ${scale}`);
      assert.deepEqual(shown.canvas, shown.screen);
      assert.equal(shown.pixels, 'pixelated');
      assert.deepEqual(await page.evaluate(() => window.cracktroWake), ['request screen']);
      // A tap (or a click) anywhere on the intro ends it.
      if (taps) await page.touchscreen.tap(shown.canvas.x + shown.canvas.width / 2, shown.canvas.y + shown.canvas.height / 2);
      else await page.mouse.click(shown.canvas.x + shown.canvas.width / 2, shown.canvas.y + shown.canvas.height / 2);
      await web.state_is(page, 'ended');
      assert.deepEqual(await states(page), ['starting', 'launcher', 'between', 'intro', 'ended']);
      assert.deepEqual(await page.evaluate(() => window.cracktroWake), ['request screen', 'release']);
      assert.equal(await ended_text(page), 'The intro has ended.');
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  // A browser that refuses the full screen the Retro! tap asked for (its
  // moment passed): the next tap in the page asks again (the browser's own
  // mouse events after a tap outside the canvases), and gets it.
  test.it('FullScreen on a phone: a refused full screen comes with the next tap', async t => {
    if (web.engine === 'firefox') {
      t.skip('firefox: puppeteer has no touch emulation over WebDriver BiDi');
      return;
    }
    const page = await web.open_page_as(browser, server.url, {width: 390, height: 844, isMobile: true, hasTouch: true}, function(frames, sound) {
      (0, eval)(`(${arguments[2]})`)(frames, sound);
      const real = Element.prototype.requestFullscreen;
      let refused = 0;
      Element.prototype.requestFullscreen = function() {
        if (!refused++) return Promise.reject(new TypeError('not allowed now'));
        return real.call(this);
      };
    }, [], false, hooks.toString());
    await web.state_is(page, 'launcher');
    await web.dialog_click(page, web.fullscreen.x, web.fullscreen.y, true);
    await web.dialog_click(page, web.retro.x, web.retro.y, true);
    await web.state_is(page, 'intro-fullscreen');
    await page.waitForFunction(() => window.cracktroTest.drawn > 5);
    assert.equal(await page.evaluate(() => !!document.fullscreenElement), false);
    // Below the intro's frame, in the page.
    await page.touchscreen.tap(195, 700);
    await page.waitForFunction(() => document.fullscreenElement && document.fullscreenElement.id === 'canvas', {timeout: 5000});
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'intro-fullscreen');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

// Frame N read back from the canvas against cracktro-frames' of the same
// frame (run with OPTIONS): the picture at 2x, centred, over the grey band.
function expect_frame(frames, n, work, options = []) {
  const dir = path.join(work, String(n));
  execFileSync(process.env.CRACKTRO_FRAMES, ['--frames', String(n), '--out', dir, ...options]);
  const expected = web.read_png(path.join(dir, `frame-${String(n).padStart(5, '0')}.png`));
  fs.rmSync(dir, {recursive: true, force: true});
  const got = frames[n];
  assert.ok(got, `frame ${n} was not read back`);
  assert.deepEqual([got.width, got.height], [720, 576]);
  const rgba = Buffer.from(got.rgba, 'base64');
  // Rows come bottom-up from GL; the picture is centred, 640 x 400 from (40, 40).
  const at = (x, y) => ((575 - y) * 720 + x) * 4;
  let wrong = 0, first = '';
  for (let y = 0; y < 400; y++)
    for (let x = 0; x < 640; x++) {
      const p = at(40 + x, 40 + y), e = ((y >> 1) * 320 + (x >> 1)) * 3;
      if (rgba[p] !== expected.rgb[e] || rgba[p + 1] !== expected.rgb[e + 1] || rgba[p + 2] !== expected.rgb[e + 2]) {
        if (!wrong) first = `(${x}, ${y}): ${rgba.subarray(p, p + 3).join(',')} for ${expected.rgb.subarray(e, e + 3).join(',')}`;
        wrong++;
      }
    }
  assert.equal(wrong, 0, `frame ${n}: ${wrong} pixels differ, the first at ${first}`);
  // The grey band beside the picture, black above it.
  assert.deepEqual(Array.from(rgba.subarray(at(10, 100), at(10, 100) + 4)), [34, 34, 34, 255]);
  assert.deepEqual(Array.from(rgba.subarray(at(10, 20), at(10, 20) + 4)), [0, 0, 0, 255]);
}

group('frames', () => {
  // Frames from the first on, before the first page is held and before the
  // cube's flips begin: the intro's own count of them. The flips begin 8.5 s
  // in, which frame 300 comes after below 35 frames a second, as on a busy
  // machine; so the last one taken is the last of frames 121 to 300 that
  // came within 8 s of the first (121 is within them down to 16 a second).
  const wanted = [1, 2, 60, 120];
  const late = {from: 121, to: 300, before_ms: 8000};
  test.it('frames read back from the canvas equal cracktro-frames, at 2x over the band', async () => {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'cracktro-web-'));
    const page = await web.open_page(browser, server.url, hooks, wanted, false, late);
    await web.state_is(page, 'launcher');
    await web.dialog_click(page, web.retro.x, web.retro.y);
    await page.waitForFunction(n => window.cracktroTest.drawn >= n, {timeout: 30000}, late.to);
    const {frames, late_frame} = await page.evaluate(() => {
      window.cracktroTest.take_late();
      return {frames: window.cracktroTest.frames, late_frame: window.cracktroTest.late_frame};
    });
    await page.close();
    assert.ok(late_frame >= late.from, `no frame from ${late.from} on came within ${late.before_ms} ms of the first`);
    for (const n of [...wanted, late_frame]) expect_frame(frames, n, work);
    fs.rmSync(work, {recursive: true, force: true});
  });

  test.it('F11 lays the canvas over the screen, the frame at the largest whole multiple over the band, and F11 gives the window back', async () => {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'cracktro-web-'));
    // The last frame before the cube's flips by the clock, as above; a busy
    // machine draws the larger canvas slower still.
    const page = await web.open_page(browser, server.url, hooks, [], false, late);
    await web.state_is(page, 'launcher');
    await web.dialog_click(page, web.retro.x, web.retro.y);
    await page.waitForFunction(() => window.cracktroTest.drawn >= 20, {timeout: 30000});
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement && document.fullscreenElement.id === 'canvas', {timeout: 5000});
    const screen = await page.evaluate(() => [screen.width, screen.height]);
    await page.waitForFunction(k => window.cracktroTest.drawn >= k, {timeout: 30000}, late.to);
    const {frames, n} = await page.evaluate(() => {
      window.cracktroTest.take_late();
      return {frames: window.cracktroTest.frames, n: window.cracktroTest.late_frame};
    });
    assert.ok(n >= late.from, `no frame from ${late.from} on came within ${late.before_ms} ms of the first`);
    const got = frames[n];
    assert.ok(got, `frame ${n} was not read back`);
    assert.deepEqual([got.width, got.height], screen);
    execFileSync(process.env.CRACKTRO_FRAMES, ['--frames', String(n), '--out', work]);
    const expected = web.read_png(path.join(work, `frame-${String(n).padStart(5, '0')}.png`));
    const [w, h] = screen, k = Math.max(1, Math.min(Math.floor(w / 320), Math.floor(h / 200)));
    const left = Math.floor((w - 320 * k) / 2), top = Math.floor((h - 200 * k) / 2);
    const rgba = Buffer.from(got.rgba, 'base64');
    const at = (x, y) => ((h - 1 - y) * w + x) * 4; // rows come bottom-up from GL
    let wrong = 0, first = '';
    for (let y = 0; y < 200 * k; y++)
      for (let x = 0; x < 320 * k; x++) {
        const p = at(left + x, top + y), e = (Math.floor(y / k) * 320 + Math.floor(x / k)) * 3;
        if (rgba[p] !== expected.rgb[e] || rgba[p + 1] !== expected.rgb[e + 1] || rgba[p + 2] !== expected.rgb[e + 2]) {
          if (!wrong) first = `(${x}, ${y}): ${rgba.subarray(p, p + 3).join(',')} for ${expected.rgb.subarray(e, e + 3).join(',')}`;
          wrong++;
        }
      }
    assert.equal(wrong, 0, `at ${k}x: ${wrong} pixels differ, the first at ${first}`);
    // The band across the whole width beside the picture; black above and below it.
    if (left > 0) assert.deepEqual(Array.from(rgba.subarray(at(0, top), at(0, top) + 4)), [34, 34, 34, 255]);
    if (top > 0) assert.deepEqual(Array.from(rgba.subarray(at(0, top - 1), at(0, top - 1) + 4)), [0, 0, 0, 255]);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => !document.fullscreenElement, {timeout: 5000});
    await page.waitForFunction(() => Module.canvas.width === 720 && Module.canvas.height === 576, {timeout: 5000});
    await page.keyboard.press('Escape');
    await web.state_is(page, 'ended');
    assert.deepEqual(page.errors, []);
    await page.close();
    fs.rmSync(work, {recursive: true, force: true});
  });
});

// A greeting shared as a link: the pages in the address, typed as
// cracktro-frames types the same text from a file; a text that cannot be
// typed leaves our own pages, and the page and its console say why.
group('pages', () => {
  const wanted = [2, 60, 180];
  async function frames_of(address) {
    const page = await web.open_page(browser, address, hooks, wanted, false);
    await web.state_is(page, 'launcher');
    const note = await page.evaluate(() => {
      const e = document.getElementById('pages-note');
      return {text: e.textContent, shown: getComputedStyle(e).display !== 'none'};
    });
    await web.dialog_click(page, web.retro.x, web.retro.y);
    await page.waitForFunction(n => window.cracktroTest.drawn >= n, {timeout: 30000}, wanted[wanted.length - 1]);
    const frames = await page.evaluate(() => window.cracktroTest.frames);
    const console_lines = page.console.slice();
    await page.close();
    return {frames, note, console_lines};
  }
  test.it('the address\'s pages are typed', async () => {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'cracktro-web-'));
    const text = 'GREETINGS FROM A LINK!\n\n  ONE, TWO. 1+1 (3/4)?\n%\nPAGE TWO\n';
    fs.writeFileSync(path.join(work, 'pages.txt'), text);
    // A link's other names are left alone, and a plus sign written as it
    // is stays one (it is no space here).
    const address = server.url + '#other=1&pages=' + encodeURIComponent(text).replace('%2B', '+');
    const r = await frames_of(address);
    assert.equal(r.note.shown, false, r.note.text);
    for (const n of wanted) expect_frame(r.frames, n, work, ['--pages', path.join(work, 'pages.txt')]);
    fs.rmSync(work, {recursive: true, force: true});
  });
  for (const bad of [
    {name: 'a character the font lacks', hash: 'pages=' + encodeURIComponent('FINE\nNOt FINE'), says: 'line 2, column 3: \'t\' is not in the font'},
    {name: 'a text not encoded for a link', hash: 'pages=%E0%A4%A', says: 'not encoded for a link'},
  ]) {
    test.it(`${bad.name}: our own pages, and the page says why`, async () => {
      const work = fs.mkdtempSync(path.join(os.tmpdir(), 'cracktro-web-'));
      const r = await frames_of(server.url + '#' + bad.hash);
      assert.equal(r.note.shown, true);
      assert.ok(r.note.text.includes(bad.says), r.note.text);
      assert.ok(r.console_lines.some(line => line.includes(bad.says)), r.console_lines.join('\n'));
      for (const n of wanted) expect_frame(r.frames, n, work);
      fs.rmSync(work, {recursive: true, force: true});
    });
  }
});

group('sound', () => {
  // Quarter-second buffers: 14 seconds hold more than 50 of their seams.
  const seconds = 14;
  test.it('the intro\'s tune, tapped after the last node, equals sc68-render sample for sample at 60 and 30 frames a second and in a hidden tab', async () => {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'cracktro-web-'));
    const reference = path.join(work, 'main.wav');
    execFileSync(process.env.SC68_RENDER, [path.join(process.env.CRACKTRO_TUNES, 'main_tune.sc68'), reference, String(seconds + 4)]);
    const expected = web.read_wav(reference);
    const page = await web.open_page(browser, server.url, hooks, [], true);
    await web.state_is(page, 'launcher');
    await page.waitForFunction(() => window.cracktroTest.tap_ready);
    await web.dialog_click(page, web.retro.x, web.retro.y);
    await web.state_is(page, 'intro');
    // Three seconds at the page's 60 frames a second, five in a hidden tab
    // (no frames at all), the rest at 30: the sound goes on through all.
    await new Promise(r => setTimeout(r, 3000));
    const other = await browser.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.hidden);
    const hidden_from = await page.evaluate(() => window.cracktroTest.drawn);
    await new Promise(r => setTimeout(r, 5000));
    const hidden_frames = await page.evaluate(() => window.cracktroTest.drawn) - hidden_from;
    await page.bringToFront();
    const before_slow = await page.evaluate(() => {
      const t = window.cracktroTest, drawn = t.frame;
      t.slow_from = performance.now();
      t.slow_frames = t.drawn;
      // Each frame takes 33 ms of the page's thread: half the display's rate.
      t.frame = function(n, canvas) {
        const until = performance.now() + 33;
        while (performance.now() < until) {}
        drawn.call(this, n, canvas);
      };
      return t.drawn;
    });
    await page.waitForFunction(n => {
      const t = window.cracktroTest;
      return t.sound.reduce((a, b) => a + b.length, 0) >= n;
    }, {timeout: 60000, polling: 200}, 2 * 44100 * seconds);
    const got = await page.evaluate(() => {
      const t = window.cracktroTest;
      t.recording = false;
      return {hidden: t.hidden, slow_rate: 1000 * (t.drawn - t.slow_frames) / (performance.now() - t.slow_from)};
    });
    const sound = await tapped(page);
    await other.close();
    await page.close();
    assert.ok(got.hidden, 'the page was never hidden');
    // Hidden, the page got no frames: the audio clock kept the refills going.
    assert.ok(hidden_frames < 10, `${hidden_frames} frames drawn in a hidden tab`);
    // At most 30 frames a second, the page's thread held for each; a busy
    // machine draws fewer still (20 a second was seen on two loaded cores),
    // which only makes the refills' chances fewer.
    assert.ok(got.slow_rate > 5 && got.slow_rate < 40, `${got.slow_rate} frames a second, not 30 or somewhat fewer`);
    // Where the tune begins in what was heard: its first sounding samples.
    let first = 0;
    while (first < expected.length && expected[first] === 0) first++;
    const probe = 256;
    let start = -1;
    for (let i = 0; i + probe < sound.length && start < 0; i++) {
      let same = true;
      for (let k = 0; k < probe && same; k++) same = sound[i + k] === expected[first + k];
      if (same) start = i;
    }
    assert.ok(start >= 0, 'the tune\'s beginning is not in what the page played');
    const frames = Math.floor((sound.length - start) / 2);
    const buffers = Math.floor(frames / 11025);
    assert.ok(buffers > 50, `only ${buffers} buffers heard`);
    for (let i = 0; i < 2 * frames; i++)
      if (sound[start + i] !== expected[first + i])
        assert.fail(`sample ${i >> 1} (${i & 1 ? 'right' : 'left'}) of the tune, in buffer ${Math.floor((i >> 1) / 11025)}: ${sound[start + i]} for ${expected[first + i]}`);
    assert.ok(before_slow > 0);
    fs.rmSync(work, {recursive: true, force: true});
  });
});

group('endings', () => {
  for (const [how, end] of [
    ['Escape', page => page.keyboard.press('Escape')],
    ['a left click', async page => {
      const box = await (await page.$('#canvas')).boundingBox();
      await page.mouse.click(box.x + 360, box.y + 288);
    }],
    // Input far faster than the loop takes it (a message a frame), all of it
    // there before the next frame: Escape after it is neither lost nor held
    // up by the moves (which merge into one).
    ['Escape after 200 rapid key presses', page => page.evaluate(() => {
      const key = (type, k, code) => {
        const e = new KeyboardEvent(type, {key: k, bubbles: true});
        Object.defineProperty(e, 'keyCode', {value: code});
        document.dispatchEvent(e);
      };
      for (let i = 0; i < 200; i++) {
        key('keydown', 'q', 81);
        key('keyup', 'q', 81);
      }
      key('keydown', 'Escape', 27);
    })],
    ['Escape after 600 pointer moves', page => page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const r = canvas.getBoundingClientRect();
      for (let i = 0; i < 600; i++)
        canvas.dispatchEvent(new MouseEvent('mousemove',
          {clientX: r.left + i % 700, clientY: r.top + i % 500, bubbles: true}));
      const e = new KeyboardEvent('keydown', {key: 'Escape', bubbles: true});
      Object.defineProperty(e, 'keyCode', {value: 27});
      document.dispatchEvent(e);
    })],
  ]) {
    test.it(`${how} ends the intro, stops the music and offers to start again`, async () => {
      const page = await web.open_page(browser, server.url, hooks, [], false);
      await web.state_is(page, 'launcher');
      await web.dialog_click(page, web.retro.x, web.retro.y);
      await web.state_is(page, 'intro');
      await page.waitForFunction(() => window.cracktroTest.drawn > 10);
      await end(page);
      await web.state_is(page, 'ended');
      // The context's suspension completes asynchronously (Firefox's later
      // than chromium's).
      await page.waitForFunction(() => Module.webAudio.context.state !== 'running', {timeout: 5000}).catch(() => {});
      const audio = await page.evaluate(() => ({
        devices: Object.keys(Module.webAudio.devices).length,
        state: Module.webAudio.context.state,
      }));
      assert.deepEqual(audio, {devices: 0, state: 'suspended'});
      assert.deepEqual(await states(page), ['starting', 'launcher', 'between', 'intro', 'ended']);
      assert.ok(await page.$eval('#again', b => b.offsetParent !== null), 'no way to start again');
      assert.equal(await ended_text(page), 'The intro has ended.');
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  // Closed under the page (by the browser, an extension), the audio context
  // is a device that has gone: the intro still runs and ends as it should,
  // whether it was closed during the launcher or the intro.
  for (const when of ['launcher', 'intro']) test.it(`Escape ends the intro whose audio context was closed during the ${when}`, async () => {
    const page = await web.open_page(browser, server.url, hooks, [], false);
    await web.state_is(page, 'launcher');
    const close = () => page.evaluate(() => Module.webAudio.context.close());
    if (when === 'launcher') {
      await page.waitForFunction(() => Module.webAudio && Module.webAudio.ready);
      await close();
    }
    await web.dialog_click(page, web.retro.x, web.retro.y);
    await web.state_is(page, 'intro');
    await page.waitForFunction(() => window.cracktroTest.drawn > 10);
    if (when === 'intro') await close();
    await page.mouse.move(5, 5);
    await page.keyboard.press('Escape');
    await web.state_is(page, 'ended');
    await new Promise(r => setTimeout(r, 200));
    assert.equal(await ended_text(page), 'The intro has ended.');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

group('link', () => {
  const rate = 44100;

  test.it('?autostart shows the intro at once, windowed, with a word that a click brings the sound; that click starts the tune at the picture\'s moment and does not end the intro', async () => {
    const reference = main_tune(20);
    const page = await web.open_page(browser, server.url + '?autostart', hooks, [], true);
    await web.state_is(page, 'intro');
    await page.waitForFunction(() => window.cracktroTest.tap_ready);
    const waiting = await page.evaluate(() => ({
      sound: document.body.dataset.sound,
      note: (e => e.offsetParent !== null && e.textContent.trim())(document.getElementById('sound-click')),
      launcher_note: document.getElementById('sound-note').offsetParent !== null,
      buffer: [Module.canvas.width, Module.canvas.height],
      fullscreen: !!document.fullscreenElement,
    }));
    assert.deepEqual(waiting, {sound: 'waiting', note: '\u266A Click for sound', launcher_note: false, buffer: [720, 576], fullscreen: false});
    // Two seconds and more of the picture before the click.
    await page.waitForFunction(() => window.cracktroTest.drawn > 120, {timeout: 20000});
    const box = await (await page.$('#canvas')).boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForFunction(() => document.body.dataset.sound === 'on', {timeout: 5000});
    // The intro goes on: the click was the sound's.
    const drawn = await page.evaluate(() => window.cracktroTest.drawn);
    await page.waitForFunction(n => window.cracktroTest.drawn > n + 30, {}, drawn);
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'intro');
    assert.equal(await page.$eval('#sound-click', e => e.offsetParent), null);
    await page.waitForFunction(n => window.cracktroTest.sound.reduce((a, b) => a + b.length, 0) >= n,
                               {timeout: 30000, polling: 200}, 2 * rate * 4);
    const heard = await tapped(page);
    const moment = await page.evaluate(() => (window.cracktroTest.running_at - window.cracktroTest.first_frame_at) / 1000);
    // The second click ends the intro, as a click does.
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await web.state_is(page, 'ended');
    assert.deepEqual(await states(page), ['starting', 'intro', 'ended']);
    assert.deepEqual(page.errors, []);
    await page.close();

    const {first, at} = place_in(reference, heard);
    assert.ok(at >= 0, 'what was heard is not the main tune');
    // The tune at the moment the sound could start, measured from the
    // intro's start, not from its own beginning.
    const from = (at - first) / rate;
    assert.ok(moment > 1.5, `the sound started ${moment} s into the intro`);
    assert.ok(Math.abs(from - moment) < 0.2, `heard from ${from.toFixed(3)} s into the tune, the picture ${moment.toFixed(3)} s in`);
    const same = same_for(reference, heard, first, at);
    assert.ok(same >= 3 * rate, `only ${(same / rate).toFixed(2)} s of the tune heard sample for sample`);
  });

  // The address's choices are the program's: --start and --mute.
  for (const [query, muted] of [['?autostart&mute', true], ['?mute&autostart', true], ['?autostart', false]]) {
    test.it(`${query} starts the intro at once, ${muted ? '' : 'not '}muted, and the button says so`, async () => {
      const page = await web.open_page(browser, server.url + query, hooks, [], false);
      await web.state_is(page, 'intro');
      await page.waitForFunction(() => window.cracktroTest.drawn > 10);
      await page.waitForFunction(() => document.getElementById('mute').offsetParent !== null);
      await page.waitForFunction(m => document.getElementById('mute').getAttribute('aria-pressed') === String(m), {}, muted);
      assert.equal(await page.evaluate(() => Module._cracktro_muted()), muted ? 1 : 0);
      assert.equal(await page.$eval('#mute', b => b.textContent), muted ? 'Unmute' : 'Mute');
      await page.keyboard.press('Escape');
      await web.state_is(page, 'ended');
      assert.deepEqual(await states(page), ['starting', 'intro', 'ended']);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test.it('the mute button below the intro is the M key\'s mute: the tune goes on unheard and is heard again in step', async () => {
    const reference = main_tune(20);
    const page = await web.open_page(browser, server.url, hooks, [], true);
    await web.state_is(page, 'launcher');
    await page.waitForFunction(() => window.cracktroTest.tap_ready);
    await web.dialog_click(page, web.retro.x, web.retro.y);
    await web.state_is(page, 'intro');
    const button = () => page.$eval('#mute', b => [b.textContent, b.getAttribute('aria-pressed')]);
    await page.waitForFunction(() => document.getElementById('mute').offsetParent !== null);
    assert.deepEqual(await button(), ['Mute', 'false']);
    // Just below the intro's frame, within its width.
    const place = await page.evaluate(() => {
      const s = document.getElementById('screen').getBoundingClientRect(), b = document.getElementById('mute').getBoundingClientRect();
      return {below: b.top - s.bottom, left: b.left >= s.left, right: b.right <= s.right + 0.5};
    });
    assert.ok(place.below >= 0 && place.below < 40 && place.left && place.right, JSON.stringify(place));
    await page.waitForFunction(n => window.cracktroTest.sound.reduce((a, b) => a + b.length, 0) >= n, {polling: 100}, 2 * rate);
    await page.click('#mute');
    await page.waitForFunction(() => document.getElementById('mute').getAttribute('aria-pressed') === 'true');
    assert.deepEqual(await button(), ['Unmute', 'true']);
    const muted_at = await tapped_frames(page);
    await page.waitForFunction(n => window.cracktroTest.sound.reduce((a, b) => a + b.length, 0) >= n, {polling: 100}, 2 * (muted_at + 2.5 * rate));
    // M unmutes what the button muted, and the button says so.
    await page.keyboard.press('m');
    await page.waitForFunction(() => document.getElementById('mute').getAttribute('aria-pressed') === 'false');
    assert.deepEqual(await button(), ['Mute', 'false']);
    const unmuted_at = await tapped_frames(page);
    await page.waitForFunction(n => window.cracktroTest.sound.reduce((a, b) => a + b.length, 0) >= n, {polling: 100}, 2 * (unmuted_at + 2.5 * rate));
    const heard = await tapped(page);
    await page.keyboard.press('Escape');
    await web.state_is(page, 'ended');
    assert.deepEqual(page.errors, []);
    await page.close();

    // The tune from its beginning, then silence, then the tune again where
    // it would have been had it been heard all along: one alignment.
    const {first, at} = beginning_in(reference, heard);
    assert.ok(first >= 0, 'the tune\'s beginning is not in what was heard');
    const before = same_for(reference, heard, first, at);
    assert.ok(first + before >= muted_at, `the tune was cut ${((muted_at - first - before) / rate).toFixed(2)} s before the button`);
    const again = place_in(reference, heard, first + before);
    const silence = again.first - (first + before);
    assert.ok(silence >= 1.5 * rate, `only ${(silence / rate).toFixed(2)} s of silence`);
    assert.ok(again.first <= unmuted_at + rate, 'still silent a second after M');
    assert.equal(again.at - again.first, at - first, 'the tune came back out of step');
    const after = same_for(reference, heard, again.first, again.at);
    assert.ok(again.first + after >= heard.length / 2 - 1, `the tune went wrong ${((again.first + after) / rate).toFixed(2)} s in`);
    assert.ok(after >= 1.5 * rate, `only ${(after / rate).toFixed(2)} s heard after M`);
  });

  // The page framed by a page of another origin (another port): the frame
  // is the page's whole world (no look at the window above it); keys reach
  // it once a click has put the focus in it, and full screen is the frame's
  // where its host allows it (the iframe's allow attribute).
  const host_page = `<!doctype html><html><head><meta charset="utf-8"><title>A host</title></head>
<body style="margin:0"><p>Someone else's page.</p><iframe id="intro" style="width:800px;height:700px;border:0"></iframe>
<script>
  const asked = new URLSearchParams(location.search);
  const frame = document.getElementById('intro');
  if (asked.has('allow')) frame.allow = asked.get('allow');
  frame.src = asked.get('src');
</script></body></html>`;
  let host, host_dir;
  test.before(async () => {
    host_dir = fs.mkdtempSync(path.join(os.tmpdir(), 'cracktro-host-'));
    fs.writeFileSync(path.join(host_dir, 'index.html'), host_page);
    fs.copyFileSync(path.join(site, 'favicon.ico'), path.join(host_dir, 'favicon.ico'));
    host = await web.serve(host_dir);
  });
  test.after(async () => {
    if (host) await host.close();
    if (host_dir) fs.rmSync(host_dir, {recursive: true, force: true});
  });
  async function open_framed(query, allow) {
    const page = await web.open_page(browser, `${host.url}?src=${encodeURIComponent(server.url + query)}${allow ? '&allow=' + allow : ''}`, hooks, [], false);
    const frame = await page.waitForFrame(f => f.url().startsWith(server.url));
    // Another origin: the host cannot see into the frame.
    assert.notEqual(new URL(host.url).origin, new URL(server.url).origin);
    assert.equal(await page.$eval('#intro', f => f.contentDocument), null);
    return {page, frame};
  }
  const frame_state = (frame, state) => frame.waitForFunction(s => document.body.dataset.state === s, {timeout: 15000}, state);

  for (const [name, query, allow, fullscreen] of [
    ['the launcher and Retro!', '', '', false],
    ['FullScreen where the host allows it', '', 'fullscreen', true],
    ['FullScreen where the host does not', '', '', true],
    ['?autostart', '?autostart', '', false],
  ]) {
    test.it(`in a frame of another site: ${name}, then the keys reach the intro`, async () => {
      const {page, frame} = await open_framed(query, allow);
      if (query === '?autostart') {
        await frame_state(frame, 'intro');
        // The first click puts the focus in the frame, and asks for the sound.
        const box = await (await frame.$('#canvas')).boundingBox();
        await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
        await frame.waitForFunction(() => document.body.dataset.sound === 'on', {timeout: 5000});
      } else {
        await frame_state(frame, 'launcher');
        if (fullscreen) await web.dialog_click(frame, web.fullscreen.x, web.fullscreen.y);
        await web.dialog_click(frame, web.retro.x, web.retro.y);
        await frame_state(frame, fullscreen ? 'intro-fullscreen' : 'intro');
      }
      await frame.waitForFunction(() => window.cracktroTest.drawn > 10);
      if (fullscreen) {
        const shown = () => frame.evaluate(() => ({full: document.fullscreenElement ? document.fullscreenElement.id : null,
                                                   enabled: document.fullscreenEnabled,
                                                   buffer: [Module.canvas.width, Module.canvas.height]}));
        if (allow) {
          await frame.waitForFunction(() => document.fullscreenElement && document.fullscreenElement.id === 'canvas', {timeout: 5000});
          assert.deepEqual(await shown(), {full: 'canvas', enabled: true, buffer: [640, 480]});
          await frame.evaluate(() => document.exitFullscreen());
          await frame.waitForFunction(() => !document.fullscreenElement);
        } else {
          // No full screen to be had: the mode's picture in the frame, and
          // no asking again at every click.
          await new Promise(r => setTimeout(r, 300));
          assert.deepEqual(await shown(), {full: null, enabled: false, buffer: [640, 480]});
          const css = await frame.$eval('#canvas', c => [c.getBoundingClientRect().width, c.getBoundingClientRect().height]);
          assert.ok(css[0] > 0 && Math.abs(css[0] / css[1] - 4 / 3) < 0.01, `the canvas is ${css}`);
        }
      }
      // M, then Escape, typed with the focus in the frame.
      await page.keyboard.press('m');
      await frame.waitForFunction(() => document.getElementById('mute').getAttribute('aria-pressed') === 'true');
      await page.keyboard.press('Escape');
      await frame_state(frame, 'ended');
      assert.equal(await frame.evaluate(() => Array.from(document.querySelectorAll('#ended p'))
        .filter(p => p.offsetParent !== null).map(p => p.textContent).join(' | ')), 'The intro has ended.');
      assert.deepEqual(page.errors, []);
      // Nothing refused on the console either (a full screen asked for
      // where the frame may have none is).
      assert.deepEqual(page.console, []);
      await page.close();
    });
  }
});

group('contract', () => {
  // Runs the page of a contract (its folder in the web tree, beside the site)
  // after what the page needs first, and hands on what it printed: a line a
  // case, then the count. A program that dies (a trap, an abort) fails its
  // test at once, not at the wait's end.
  async function run_contract_page(t, folder, name, first) {
    const contract = await web.serve(path.join(site, '..', folder));
    const page = await browser.newPage();
    let died;
    const dies = new Promise((_, reject) => { died = reject; });
    dies.catch(() => {}); // (once the run is over, the race no longer listens)
    page.on('pageerror', e => died(new Error(`the page's program died: ${e.message}`)));
    let out = '';
    try {
      await page.goto(contract.url);
      if (first) await first(page);
      await Promise.race([dies, page.waitForFunction(
        summary => new RegExp(summary).test(document.getElementById('out').textContent),
        {timeout: 60000, polling: 100}, `${name} contract: \\d+ passed`)]);
    } finally {
      out = await page.$eval('#out', e => e.textContent).catch(() => '');
      for (const line of out.trim().split('\n')) t.diagnostic(line);
      await page.close();
      await contract.close();
    }
    const failed = out.split('\n').filter(l => l.startsWith('not ok'));
    assert.deepEqual(failed, []);
    assert.match(out, new RegExp(`${name} contract: [1-9]\\d* passed, 0 failed`));
  }

  // The sound device's contract, the cases the double, SDL and Win32 run
  // too, on the page's own device; the first click in the page lets its
  // sound start.
  test.it('the web page\'s sound device keeps the sound device\'s contract', t =>
    run_contract_page(t, 'contract', 'wave', page => page.mouse.click(5, 5)));

  // The window services' contract, the cases the double, SDL and Win32 run
  // too, on the page's own layer.
  test.it('the web page\'s window services keep the window services\' contract', t =>
    run_contract_page(t, 'window-contract', 'window'));
});
