// One way to drive a page in each browser engine, so that the same checks run in all three:
//   chromium  Debian's Chromium through puppeteer-core (DevTools protocol);
//   firefox   Debian's firefox-esr through puppeteer-core (WebDriver BiDi);
//   webkit    Debian's WebKitWebDriver with its MiniBrowser under a private Xvfb, through plain
//             WebDriver HTTP (the small client below).
// launchEngine(name) gives a browser with newPage() and close(); each page has the same methods:
//   goto(url)                       navigates and waits for the load event
//   evaluate(fn, ...args)           runs fn(...args) in the page (fn may be async), returns its value
//   waitFor(fn, {timeout}, ...args) polls until fn(...args) in the page is truthy
//   key(name)                       presses and releases one key (KeyboardEvent.key names)
//   click(selector), tap(selector)  a mouse click, a touch (a click where the engine has no touch)
//   focus(selector), text(selector) element focus, its textContent
//   setViewport({width, height})    the page's inner size in CSS pixels
//   screenshot(clip)                PNG bytes of the viewport, or of clip {x, y, width, height}
//   setFiles(selector, paths)       files (or, where `picksFolders`, a folder) given to an
//                                   <input type=file>
//   close()
//   errors()                        what a user would find in the console, as text: uncaught
//                                   exceptions, errors and warnings, blocked requests
// and `requests`, every URL the engine was asked for (null where the driver cannot see them).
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

function puppeteerPage(engine, page, cdp) {
  const logged = [];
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
    async goto(url) {
      await page.goto(url, { waitUntil: 'load' });
    },
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    async waitFor(fn, { timeout = 10000 } = {}, ...args) {
      await page.waitForFunction(fn, { timeout, polling: 20 }, ...args);
    },
    key: (name) => page.keyboard.press(name),
    click: (selector) => page.click(selector),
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
                                                            'full-screen-api.allow-trusted-requests-only': false } });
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
      }
      return puppeteerPage(engine, page, cdp);
    },
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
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
      return { command, stop };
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
  const capabilities = { alwaysMatch: { browserName: 'MiniBrowser', 'webkitgtk:browserOptions':
    { binary, args: ['--automation'] } } };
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
      const page = webDriverPage(driver.command, `/session/${session.sessionId}`);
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

function webDriverPage(command, session) {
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
  const page = {
    engine: 'webkit',
    requests: null,  // plain WebDriver sees no requests; the test server's own list stands for them
    picksFolders: false,  // a folder sent to a file input arrives as one empty file
    async goto(url) {
      await command('POST', `${session}/url`, { url });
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
    async key(name) {
      const value = WEBDRIVER_KEYS[name] || name;
      await actions([{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }] }]);
    },
    async click(selector) {
      await command('POST', `${session}/element/${await element(selector)}/click`, {});
    },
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
