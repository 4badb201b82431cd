// What the page tests share: the site served on 127.0.0.1 by a server that notes every request,
// the browser engine the run is for (engines.mjs), the page's screen read back, and the same
// screens from `vornlens-tool replay` for comparison.
//
// Environment (set by tests/web/run.sh): VORN_WEB_SITE (the built site), VORN_TOOL (vornlens-tool),
// VORN_DEMO_GAME (the packed demo game), VORN_WEB_ENGINE (chromium, firefox or webkit), NODE_PATH
// (the pinned npm packages).
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before } from 'node:test';
import { ENGINE, RECORDER, launchEngine, scratchDirectory } from './engines.mjs';

export { ENGINE, scratchDirectory };

export const SITE = process.env.VORN_WEB_SITE;
export const TOOL = process.env.VORN_TOOL;
export const DEMO = process.env.VORN_DEMO_GAME;

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png',
                '.webmanifest': 'application/manifest+json' };

// A plain static server: files only, no special headers. `requests` lists every URL asked for.
// `offline` set, it answers nothing (the connection is dropped), as a network that is gone. The
// HTML it serves starts with the engines' error recorder, for the engines whose driver cannot
// install it itself.
export async function serve(root) {
  const requests = [];
  const state = { offline: false };
  const server = http.createServer((request, response) => {
    if (state.offline) {
      request.socket.destroy();
      return;
    }
    requests.push(request.url);
    const url = new URL(request.url, 'http://127.0.0.1');
    const name = url.pathname === '/' ? '/index.html' : decodeURIComponent(url.pathname);
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                              'Cache-Control': 'no-cache' });
    if (path.extname(file) === '.html') {
      response.end(fs.readFileSync(file, 'utf8').replace('<head>', `<head>\n<script>${RECORDER}</script>`));
      return;
    }
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin, requests,
    setOffline(offline) { state.offline = offline; },
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

export const launchBrowser = launchEngine;

// The site served and a browser for the tests of one file: started before them, ended after.
export function sessionForTests() {
  const session = {};
  before(async () => {
    session.server = await serve(SITE);
    session.browser = await launchEngine(ENGINE);
  });
  after(async () => {
    await session.browser.close();
    await session.server.close();
  });
  return session;
}

// Opens the page and waits for the viewer's first picture.
export async function openPage(browser, url, viewport = { width: 960, height: 800 }) {
  const page = await browser.newPage(viewport);
  await page.goto(url);
  await page.waitFor(() => window.vornlens && window.vornlens.probe.pictures > 0, { timeout: 20000 });
  return page;
}

// The screen canvas as {width, height, rgba}: getImageData turned into base64 in 8 KiB chunks
// (one String.fromCharCode call over the whole picture overflows the stack).
// The pixels of the page's canvas `id`, as RGBA. Read through a copy: reading the page's own canvas
// again and again would make the engine warn, in the console the tests check, that it is not made
// for that.
export async function readCanvas(page, id) {
  const { width, height, data } = await page.evaluate((id) => {
    const shown = document.getElementById(id);
    const canvas = document.createElement('canvas');
    [canvas.width, canvas.height] = [shown.width, shown.height];
    const context = canvas.getContext('2d');
    context.drawImage(shown, 0, 0);
    const bytes = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < bytes.length; i += 8192) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return { width: canvas.width, height: canvas.height, data: btoa(binary) };
  }, id);
  return { width, height, rgba: Buffer.from(data, 'base64') };
}

// The program's screen (the 320 x 200 page as shown), as RGBA.
export const readScreen = (page) => readCanvas(page, 'screen');

// The picture `vornlens-tool replay` writes for the keys, as RGBA through ImageMagick.
export function replay(keys, game = DEMO) {
  const dir = scratchDirectory('replay');
  try {
    const png = path.join(dir, 'shot.png');
    // A run that ends on the failure screen ends with the failure code, and still writes the picture.
    const run = spawnSync(TOOL, ['replay', '--game', game, '--keys', keys, '--out', png], { stdio: ['ignore', 'ignore', 'pipe'] });
    if (!fs.existsSync(png)) throw new Error(`replay ${keys} wrote no picture (status ${run.status}): ${run.stderr}`);
    const [width, height] = execFileSync('identify', ['-format', '%w %h', png]).toString().split(' ').map(Number);
    const rgba = execFileSync('convert', [png, '-depth', '8', 'rgba:-'], { maxBuffer: 64 << 20 });
    return { width, height, rgba };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

export function samePicture(a, b) {
  return a.width === b.width && a.height === b.height && a.rgba.equals(b.rgba);
}

// Where two pictures differ, for a failure message.
export function describeDifference(actual, expected) {
  if (actual.width !== expected.width || actual.height !== expected.height) {
    return `page ${actual.width} x ${actual.height}, replay ${expected.width} x ${expected.height}`;
  }
  let count = 0;
  let first = -1;
  for (let i = 0; i < actual.rgba.length; i += 4) {
    if (actual.rgba.readUInt32BE(i) !== expected.rgba.readUInt32BE(i)) {
      if (first < 0) first = i / 4;
      count++;
    }
  }
  return `${count} pixels differ, the first at (${first % actual.width}, ${Math.floor(first / actual.width)})`;
}

// Waits until the page has put `count` more pictures on the canvas than `before`, or the run ended.
export async function waitForPictures(page, before, count = 1) {
  await page.waitFor((n) => window.vornlens.probe.pictures >= n || window.vornlens.probe.ended,
                     { timeout: 10000 }, before + count);
}

export const pictures = (page) => page.evaluate(() => window.vornlens.probe.pictures);

// Waits until the page shows what the replay of one of `candidates` (key lists) shows; the
// screens that animate match one of their phases. Returns the matching key list.
export async function expectScreen(page, candidates, what) {
  const expected = candidates.map((keys) => ({ keys, picture: replay(keys) }));
  let last = null;
  for (let attempt = 0; attempt < 50; attempt++) {
    last = await readScreen(page);
    const hit = expected.find((e) => samePicture(last, e.picture));
    if (hit) return hit.keys;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  throw new Error(`${what}: the page's screen is none of the replays of ${candidates.join(' | ')}: ` +
                  describeDifference(last, expected[0].picture));
}
