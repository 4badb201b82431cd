// One way to drive a page in each browser engine, so that the same checks run in all three:
//   chromium  Debian's Chromium through puppeteer-core (DevTools protocol);
//   firefox   Debian's firefox-esr through puppeteer-core (WebDriver BiDi);
//   webkit    Debian's WebKitWebDriver with its MiniBrowser under a private Xvfb, through plain
//             WebDriver HTTP (the small client below).
// launchEngine(name) gives a browser with newPage() and close(); each page has the same methods:
//   goto(url)                       navigates and waits for the load event
//   evaluate(fn, ...args)           runs fn(...args) in the page (fn may be async), returns its value
//   waitFor(fn, {timeout}, ...args) polls until fn(...args) in the page is truthy
//   key(name, {modifiers})          presses and releases one key (KeyboardEvent.key names), with
//                                   modifier keys (['Control', 'Shift', 'Alt']) held around it
//   click(selector), tap(selector)  a mouse click, a touch (a click where the engine has no touch)
//   select(selector, value)         a choice in a <select>, with its input and change events
//   clickAt(x, y, {button, modifiers})  a mouse click at a point of the viewport (CSS pixels),
//                                   button 'left' or 'right', with modifier keys held
//   moveTo(x, y)                    the mouse moved to a point of the viewport
//   drag(points)                    the left button pressed at the first point, moved through the
//                                   others in small steps, released at the last
//   tapAt(x, y), longPress(x, y, ms)  a touch at a point, quick or held (the page's own pointer
//                                   events where the driver has no touch pointer: not `hasTouch`)
//   reload()                        reloads and waits for the load event; a "leave the page?"
//                                   prompt is accepted, as every prompt is
//   focus(selector), text(selector) element focus, its textContent
//   setViewport({width, height})    the page's inner size in CSS pixels
//   screenshot(clip)                PNG bytes of the viewport, or of clip {x, y, width, height}
//   setFiles(selector, paths)       files (or, where `picksFolders`, a folder) given to an
//                                   <input type=file>
//   close()
//   errors()                        what a user would find in the console, as text: uncaught
//                                   exceptions, errors and warnings, blocked requests
// and `requests`, every URL the engine was asked for (null where the driver cannot see them);
// `downloads`, the folder a download lands in (null where the driver cannot catch one); `hasTouch`,
// whether the driver has a touch pointer of its own.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

export const ENGINES = ['chromium', 'firefox', 'webkit'];
export const ENGINE = process.env.VORN_WEB_ENGINE || 'chromium';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Installed in every page before its own scripts (by puppeteer's preload scripts, or by the test
// server in the HTML it serves, for WebKit): what a user would find in the console.
export const RECORDER = `(() => {
  if (window.__vornErrors) return;
  const errors = window.__vornErrors = [];
  for (const level of ['error', 'warn']) {
    const original = console[level];
    console[level] = function (...args) { errors.push(level + ': ' + args.map(String).join(' ')); return original.apply(this, args); };
  }
  addEventListener('error', (e) => errors.push('uncaught: ' + e.message));
  addEventListener('unhandledrejection', (e) => errors.push('unhandled rejection: ' + e.reason));
  document.addEventListener('securitypolicyviolation', (e) =>
    errors.push('blocked by ' + e.violatedDirective + ': ' + String(e.blockedURI).slice(0, 60)));
})();`;

export function scratchDirectory(stem) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `vorn-web-${stem}-`));
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The part of the page's own view of its errors that the engine's console did not already give.
async function pageErrors(page) {
  try {
    return await page.evaluate(() => (window.__vornErrors || []).slice());
  } catch {
    return [];
  }
}

// --- puppeteer: Chromium and Firefox ------------------------------------------------------------

function puppeteerPage(engine, page, cdp, downloads) {
  const logged = [];
  page.on('dialog', (dialog) => dialog.accept().catch(() => {}));
  page.on('pageerror', (error) => logged.push('uncaught: ' + String(error)));
  page.on('console', (message) => {
    if (['error', 'warn', 'warning'].includes(message.type())) logged.push(`${message.type()}: ${message.text()}`);
  });
  // Chromium also tells of blocked requests, deprecations and interventions through its log.
  if (cdp) {
    cdp.on('Log.entryAdded', ({ entry }) => {
      if (entry.level === 'error' || entry.level === 'warning') logged.push(`${entry.level}: ${entry.text}`);
    });
  }
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  return {
    engine,
    requests,  // every URL the engine was asked for, as the engine saw it
    picksFolders: engine === 'chromium',  // Firefox's driver refuses a folder
    downloads,
    hasTouch: true,
    async goto(url) {
      await page.goto(url, { waitUntil: 'load' });
    },
    async reload() {
      await page.reload({ waitUntil: 'load' });
    },
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    async waitFor(fn, { timeout = 10000 } = {}, ...args) {
      await page.waitForFunction(fn, { timeout, polling: 20 }, ...args);
    },
    async key(name, { modifiers = [] } = {}) {
      for (const modifier of modifiers) await page.keyboard.down(modifier);
      await page.keyboard.press(name);
      for (const modifier of [...modifiers].reverse()) await page.keyboard.up(modifier);
    },
    click: (selector) => page.click(selector),
    async select(selector, value) {
      await page.select(selector, value);
    },
    async clickAt(x, y, { button = 'left', modifiers = [] } = {}) {
      for (const modifier of modifiers) await page.keyboard.down(modifier);
      await page.mouse.click(x, y, { button });
      for (const modifier of [...modifiers].reverse()) await page.keyboard.up(modifier);
    },
    moveTo: (x, y) => page.mouse.move(x, y),
    async drag(points) {
      await page.mouse.move(points[0].x, points[0].y);
      await page.mouse.down();
      for (const point of points.slice(1)) await page.mouse.move(point.x, point.y, { steps: 3 });
      await page.mouse.up();
    },
    tapAt: (x, y) => page.touchscreen.tap(x, y),
    async longPress(x, y, ms) {
      await page.touchscreen.touchStart(x, y);
      await sleep(ms);
      await page.touchscreen.touchEnd();
    },
    async tap(selector) {
      await page.tap(selector);
    },
    focus: (selector) => page.focus(selector),
    text: (selector) => page.$eval(selector, (e) => e.textContent),
    setViewport: (size) => page.setViewport({ deviceScaleFactor: 1, ...size }),
    screenshot: (clip) => page.screenshot({ type: 'png', ...(clip ? { clip } : {}) }),
    async setFiles(selector, paths) {
      await (await page.$(selector)).uploadFile(...paths);
    },
    async errors() { return [...logged, ...(await pageErrors(this)).filter((e) => !logged.includes(e))]; },
    close: () => page.close(),
  };
}

async function launchPuppeteer(engine) {
  const puppeteer = require('puppeteer-core');
  const profile = scratchDirectory('profile');
  const downloads = scratchDirectory('downloads');
  let browser;
  if (engine === 'chromium') {
    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
    browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', ignoreDefaultArgs: true, args, pipe: true });
  } else {
    const executablePath = execFileSync('bash', ['-c', 'command -v firefox-esr']).toString().trim();
    browser = await puppeteer.launch({ browser: 'firefox', executablePath, headless: true, userDataDir: profile,
                                       extraPrefsFirefox: { 'dom.disable_open_during_load': false,
                                                            'full-screen-api.allow-trusted-requests-only': false,
                                                            // a download is saved at once, where the tests look
                                                            'browser.download.dir': downloads,
                                                            'browser.download.folderList': 2,
                                                            'browser.download.useDownloadDir': true,
                                                            'browser.download.always_ask_before_handling_new_types': false,
                                                            'browser.download.start_downloads_in_tmp_dir': false,
                                                            'browser.download.panel.shown': true } });
  }
  return {
    engine,
    puppeteer: browser,
    async newPage({ width = 960, height = 800, hasTouch = false } = {}) {
      const page = await browser.newPage();
      await page.setViewport({ width, height, deviceScaleFactor: 1, hasTouch: hasTouch && engine === 'chromium' });
      await page.evaluateOnNewDocument(RECORDER);
      let cdp = null;
      if (engine === 'chromium') {
        cdp = await page.createCDPSession();
        await cdp.send('Log.enable');
        await cdp.send('Page.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
      }
      return puppeteerPage(engine, page, cdp, downloads);
    },
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
      fs.rmSync(downloads, { recursive: true, force: true });
    },
  };
}

// --- WebDriver: WebKit ---------------------------------------------------------------------------

// WebDriver's key values for the named keys (the others are their own character).
const WEBDRIVER_KEYS = {
  Backspace: '\uE003', Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009', Alt: '\uE00A',
  Escape: '\uE00C', ' ': ' ', PageUp: '\uE00E', PageDown: '\uE00F', End: '\uE010', Home: '\uE011',
  ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015', Insert: '\uE016',
  Delete: '\uE017',
};
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';  // the key of an element reference

function webDriverClient(base) {
  return async function command(method, where, body, timeoutMs = 60000) {
    let response;
    try {
      response = await fetch(base + where, {
        method,
        signal: AbortSignal.timeout(timeoutMs),  // a driver that stops answering fails the test
        headers: { 'Content-Type': 'application/json; charset=utf-8' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
    } catch (error) {
      throw new Error(`WebDriver ${method} ${where} ${JSON.stringify(body || {}).slice(0, 200)}: ${error.message}`);
    }
    const reply = await response.json();
    if (!response.ok || (reply.value && reply.value.error)) {
      const { error, message } = reply.value || {};
      throw new Error(`WebDriver ${method} ${where}: ${error}: ${message}`);
    }
    return reply.value;
  };
}

async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'],
                     { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(':' + text.trim());
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended (${code}) before it had a display`)));
  });
  return { display, stop: () => xvfb.kill() };
}

function minibrowser() {
  const listed = execFileSync('dpkg', ['-L', 'libwebkit2gtk-4.1-0']).toString().split('\n');
  const found = listed.find((line) => line.endsWith('/MiniBrowser'));
  if (!found) throw new Error('libwebkit2gtk-4.1-0 lists no MiniBrowser');
  return found;
}

// A private Xvfb display and WebKitWebDriver on it, ready for sessions.
async function startDriver() {
  const x = await startXvfb();
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: 'ignore', env: { ...process.env, DISPLAY: x.display } });
  const command = webDriverClient(`http://127.0.0.1:${port}`);
  const stop = () => {
    driver.kill();
    x.stop();  // a MiniBrowser left behind ends with its display
  };
  for (let attempt = 0; ; attempt++) {
    try {
      await command('GET', '/status', undefined, 2000);
      return { command, stop, display: x.display };
    } catch (error) {
      if (attempt > 100) {
        stop();
        throw error;
      }
      await sleep(50);
    }
  }
}

async function launchWebKit() {
  let driver = await startDriver();
  const binary = minibrowser();
  const capabilities = { alwaysMatch: { browserName: 'MiniBrowser', unhandledPromptBehavior: 'accept',
                                        'webkitgtk:browserOptions': { binary, args: ['--automation'] } } };
  const pages = [];
  return {
    engine: 'webkit',
    // One session is one MiniBrowser window; each page is a session of its own, so that pages
    // start as fresh as puppeteer's. The driver allows one session at a time: a page that a failed
    // test left open is closed first. On a loaded machine a MiniBrowser now and then never answers
    // its start: the driver and its display are then started again, once.
    async newPage({ width = 960, height = 800 } = {}) {
      for (const page of pages.splice(0)) await page.close().catch(() => {});
      let session;
      try {
        session = await driver.command('POST', '/session', { capabilities }, 30000);
      } catch (error) {
        console.error(`# WebKit did not start (${error.message}); starting its driver again`);
        driver.stop();
        driver = await startDriver();
        session = await driver.command('POST', '/session', { capabilities }, 30000);
      }
      const page = webDriverPage(driver.command, `/session/${session.sessionId}`, driver.display);
      pages.push(page);
      await page.setViewport({ width, height });
      return page;
    },
    async close() {
      for (const page of pages) await page.close().catch(() => {});
      driver.stop();
    },
  };
}

function webDriverPage(command, session, display) {
  let closed = false;
  const run = async (fn, args) => {
    // Async scripts end through the callback WebDriver passes last. The value comes back as a JSON
    // text: the driver now and then fails to take an object apart ("Could not parse script result").
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
        .then((value) => done(JSON.stringify({ value: value === undefined ? null : value })),
              (e) => done(JSON.stringify({ error: String(e) })));`;
    const reply = JSON.parse(await command('POST', `${session}/execute/async`, { script, args }));
    if (reply.error) throw new Error(`in the page: ${reply.error}`);
    return reply.value;
  };
  const element = async (selector) => {
    const found = await command('POST', `${session}/element`, { using: 'css selector', value: selector });
    return found[ELEMENT];
  };
  const actions = (list) => command('POST', `${session}/actions`, { actions: list });
  // The mouse's actions; points are whole CSS pixels of the viewport in WebDriver.
  const at = (x, y) => ({ type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport', duration: 0 });
  const mouse = (list) => actions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: list }]);
  const touch = (x, y, ms) => run((x, y, ms) => new Promise((resolve) => {
    const target = document.elementFromPoint(x, y);
    const send = (type, buttons) => target.dispatchEvent(new PointerEvent(type, {
      bubbles: true, cancelable: true, composed: true, pointerId: 1, pointerType: 'touch', isPrimary: true,
      clientX: x, clientY: y, button: 0, buttons, width: 20, height: 20, pressure: buttons ? 0.5 : 0 }));
    send('pointerdown', 1);
    setTimeout(() => { send('pointerup', 0); resolve(); }, ms);
  }), [x, y, ms]);
  // WebKitWebDriver loses the release of a right button (the page keeps it held, and every later
  // click goes to where it was pressed), while WebKitGTK itself sends it: the right click is made
  // with real X input on the driver's own display, then the pointer is parked on the window's
  // toolbar, off the page. Where the page lies on the screen is learnt once, from a real move.
  const xdotool = (...args) => execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display } });
  let offset = null;
  async function rightClickOnDisplay(x, y) {
    if (!offset) {
      await run(() => { window.__vornMoved = null; addEventListener('pointermove', (e) => { window.__vornMoved = [e.clientX, e.clientY]; }, true); }, []);
      const probe = await run(() => [Math.round(innerWidth / 2), Math.round(innerHeight / 2)], []);
      xdotool('mousemove', String(probe[0]), String(probe[1] + 200));
      xdotool('mousemove', String(probe[0]), String(probe[1] + 201));
      for (let attempt = 0; attempt < 100 && !(await run(() => window.__vornMoved, [])); attempt++) await sleep(20);
      const seen = await run(() => window.__vornMoved, []);
      if (!seen) throw new Error('no pointer move came from the X display');
      offset = [probe[0] - seen[0], probe[1] + 201 - seen[1]];
    }
    await run(() => { window.__vornReleased = false; addEventListener('pointerup', () => { window.__vornReleased = true; }, { capture: true, once: true }); }, []);
    xdotool('mousemove', String(Math.round(x + offset[0])), String(Math.round(y + offset[1])), 'click', '3', 'mousemove', '1', '1');
    for (let attempt = 0; attempt < 100 && !(await run(() => window.__vornReleased, [])); attempt++) await sleep(20);
  }
  const page = {
    engine: 'webkit',
    requests: null,  // plain WebDriver sees no requests; the test server's own list stands for them
    picksFolders: false,  // a folder sent to a file input arrives as one empty file
    downloads: null,  // MiniBrowser under automation saves nowhere the driver tells of
    hasTouch: false,  // WebKitGTK's driver has no touch pointer: tapAt and longPress are made in the page
    async goto(url) {
      await command('POST', `${session}/url`, { url });
    },
    // WebKitWebDriver may answer a refresh that a "leave the page?" prompt came into with an unknown
    // error while the page reloads all the same; a mark left in the old document tells whether the
    // new one came, so a reload that did not happen still fails.
    async reload() {
      await run(() => { window.vornlensBeforeReload = true; }, []);
      try {
        await command('POST', `${session}/refresh`, {});
      } catch (error) {
        await command('POST', `${session}/alert/accept`, {}).catch(() => {});
        try {
          await page.waitFor(() => !window.vornlensBeforeReload && document.readyState === 'complete', { timeout: 20000 });
        } catch {
          throw error;
        }
      }
    },
    evaluate: (fn, ...args) => run(fn, args),
    async waitFor(fn, { timeout = 10000 } = {}, ...args) {
      const end = Date.now() + timeout;
      let failure = null;
      for (;;) {
        try {
          if (await run(fn, args)) return;
        } catch (error) {
          failure = error;  // a read; the next poll asks again
        }
        if (Date.now() > end) {
          throw new Error(`waited ${timeout} ms for ${String(fn).slice(0, 80)}${failure ? ': ' + failure.message : ''}`);
        }
        await sleep(20);
      }
    },
    async key(name, { modifiers = [] } = {}) {
      const values = [...modifiers, name].map((key) => WEBDRIVER_KEYS[key] || key);
      await actions([{ type: 'key', id: 'keyboard', actions: [...values.map((value) => ({ type: 'keyDown', value })),
                                                               ...values.reverse().map((value) => ({ type: 'keyUp', value }))] }]);
    },
    async click(selector) {
      await command('POST', `${session}/element/${await element(selector)}/click`, {});
    },
    // As puppeteer does it: the value set, then the events a user's choice sends.
    select: (selector, value) => run((s, v) => {
      const list = document.querySelector(s);
      list.value = v;
      list.dispatchEvent(new Event('input', { bubbles: true }));
      list.dispatchEvent(new Event('change', { bubbles: true }));
    }, [selector, value]),
    async clickAt(x, y, { button = 'left', modifiers = [] } = {}) {
      const b = button === 'right' ? 2 : 0;
      if (b === 2) {
        if (modifiers.length) throw new Error('a right click with keys held is not made in WebKit');
        await rightClickOnDisplay(x, y);
        return;
      }
      // The keys stay held between action lists (the driver keeps its input state), as a hand holds them.
      const values = modifiers.map((key) => WEBDRIVER_KEYS[key] || key);
      if (values.length) await actions([{ type: 'key', id: 'keyboard', actions: values.map((value) => ({ type: 'keyDown', value })) }]);
      await mouse([at(x, y), { type: 'pointerDown', button: b }, { type: 'pointerUp', button: b }]);
      if (values.length) await actions([{ type: 'key', id: 'keyboard', actions: values.reverse().map((value) => ({ type: 'keyUp', value })) }]);
    },
    moveTo: (x, y) => mouse([at(x, y)]),
    async drag(points) {
      const moves = [];
      for (let i = 1; i < points.length; i++) {
        for (let step = 1; step <= 3; step++) {
          moves.push(at(points[i - 1].x + (points[i].x - points[i - 1].x) * step / 3,
                        points[i - 1].y + (points[i].y - points[i - 1].y) * step / 3));
        }
      }
      await mouse([at(points[0].x, points[0].y), { type: 'pointerDown', button: 0 }, ...moves, { type: 'pointerUp', button: 0 }]);
    },
    // WebKitGTK's driver has no touch pointer, nor Xvfb a touch screen: a touch is the pointer
    // events a finger makes (pointerType 'touch'), sent by the page to what lies under the point.
    // They are untrusted and carry the mouse's pointer id, the one pointer that is always active,
    // so that a handler may capture it.
    tapAt: (x, y) => touch(x, y, 30),
    longPress: (x, y, ms) => touch(x, y, ms),
    // WebKitGTK's driver has no touch pointer: the button's pointer events come from the mouse.
    async tap(selector) {
      const origin = { [ELEMENT]: await element(selector) };
      await actions([{ type: 'pointer', id: 'finger', parameters: { pointerType: 'mouse' }, actions: [
        { type: 'pointerMove', x: 0, y: 0, origin }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }]);
    },
    focus: (selector) => run((s) => document.querySelector(s).focus(), [selector]),
    text: (selector) => run((s) => document.querySelector(s).textContent, [selector]),
    // The window is the page plus MiniBrowser's toolbar: sized once, then again by the difference.
    async setViewport({ width, height }) {
      for (let attempt = 0; attempt < 3; attempt++) {
        const inner = await run(() => [window.innerWidth, window.innerHeight], []);
        if (inner[0] === width && inner[1] === height) return;
        const rect = await command('GET', `${session}/window/rect`);
        await command('POST', `${session}/window/rect`, { width: rect.width + width - inner[0],
                                                          height: rect.height + height - inner[1] });
        await sleep(50);
      }
      const inner = await run(() => [window.innerWidth, window.innerHeight], []);
      if (inner[0] !== width || inner[1] !== height) throw new Error(`the page is ${inner.join(' x ')}, not ${width} x ${height}`);
    },
    async screenshot(clip) {
      const png = Buffer.from(await command('GET', `${session}/screenshot`), 'base64');
      if (!clip) return png;
      const geometry = `${Math.round(clip.width)}x${Math.round(clip.height)}+${Math.round(clip.x)}+${Math.round(clip.y)}`;
      return execFileSync('convert', ['png:-', '-crop', geometry, '+repage', 'png:-'], { input: png, maxBuffer: 64 << 20 });
    },
    async setFiles(selector, paths) {
      await command('POST', `${session}/element/${await element(selector)}/value`, { text: paths.join('\n') });
    },
    errors: () => pageErrors(page),
    async close() {
      if (closed) return;
      closed = true;
      await command('DELETE', session);
    },
  };
  return page;
}

export async function launchEngine(engine = ENGINE) {
  if (engine === 'webkit') return launchWebKit();
  if (engine === 'chromium' || engine === 'firefox') return launchPuppeteer(engine);
  throw new Error(`no such engine: ${engine} (${ENGINES.join(', ')})`);
}
