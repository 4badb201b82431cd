// The web page's figures for `make bench`, one "name value" line each on standard output: the
// site's size gzipped (everything the service worker keeps) and the bytes it keeps in the browser's
// cache, then for each engine (BENCH_WEB_ENGINES, default chromium firefox webkit): the first
// picture after navigation (median of 10 page loads), the same from the service worker's cache with
// the server gone, and the time from a keydown event to the redrawn canvas, measured by the page
// itself over 200 arrow presses (median and 99th percentile). The editor's, in Chromium: what it adds
// to the site gzipped (its own files, and the program's growth over the build without it,
// BUILD/web/without-editor), pointer-down to the repainted grid over 200 pencil clicks, and the zip
// of the five files (median of 20). Run by bench/run-all.sh with the environment of
// tests/web/run.sh.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import * as lib from '../tests/web/lib.mjs';
import { ENGINES } from '../tests/web/engines.mjs';

const LOADS = 10;
const PRESSES = 200;
const PRESS_GAP_MS = 30;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}
function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

let gzipped = 0;
for (const name of fs.readdirSync(lib.SITE)) {
  gzipped += zlib.gzipSync(fs.readFileSync(path.join(lib.SITE, name)), { level: 9 }).length;
}
console.log(`web_site_gz_kb ${(gzipped / 1024).toFixed(1)}`);

const gz = (file) => zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
const withoutEditor = path.join(lib.SITE, '..', 'without-editor', 'vornlens.js');
if (fs.existsSync(withoutEditor)) {
  const own = ['vornlens-editor.js', 'vornlens-editor.css', 'fflate-LICENSE.txt'].map((f) => gz(path.join(lib.SITE, f)));
  const program = gz(path.join(lib.SITE, 'vornlens.js')) - gz(withoutEditor);
  console.error(`editor's size gzipped (bytes): script ${own[0]}, style ${own[1]}, licence ${own[2]}, program ${program}`);
  console.log(`web_editor_gz_kb ${((own.reduce((a, b) => a + b, 0) + program) / 1024).toFixed(1)}`);
}

const firstPicture = async (page) => {
  await page.waitFor(() => window.vornlens && window.vornlens.probe.pictures > 0, { timeout: 20000 });
  return page.evaluate(() => window.vornlens.probe.firstPictureMs);
};

async function measure(engine, server) {
  const browser = await lib.launchBrowser(engine);
  try {
    const firsts = [];
    for (let run = 0; run < LOADS; run++) {
      const page = await lib.openPage(browser, server.origin + '/');
      firsts.push(await page.evaluate(() => window.vornlens.probe.firstPictureMs));
      await page.close();
    }
    console.error(`${engine}: first pictures (ms): ${firsts.map((v) => v.toFixed(1)).join(' ')}`);
    console.log(`web_${engine}_first_picture_ms ${median(firsts).toFixed(1)}`);

    const page = await lib.openPage(browser, server.origin + '/');
    // Offline: the page loaded again and again from its service worker's cache, the server gone.
    await page.waitFor(async () => {
      await navigator.serviceWorker.ready;
      return navigator.serviceWorker.controller && (await (await caches.open('vornlens-site')).keys()).length >= 8;
    }, { timeout: 20000 });
    if (engine === 'chromium') {
      const kept = await page.evaluate(async () => {
        const cache = await caches.open('vornlens-site');
        let bytes = 0;
        for (const request of await cache.keys()) bytes += (await (await cache.match(request)).arrayBuffer()).byteLength;
        return bytes;
      });
      console.log(`web_cache_kb ${(kept / 1024).toFixed(1)}`);
    }
    server.setOffline(true);
    const offline = [];
    try {
      for (let run = 0; run < LOADS; run++) {
        await page.goto(server.origin + '/');
        offline.push(await firstPicture(page));
      }
    } finally {
      server.setOffline(false);
    }
    console.error(`${engine}: first pictures offline (ms): ${offline.map((v) => v.toFixed(1)).join(' ')}`);
    console.log(`web_${engine}_offline_first_picture_ms ${median(offline).toFixed(1)}`);

    await page.key('a');
    await page.key('1');
    await sleep(300);
    await page.evaluate(() => { window.vornlens.probe.keyLatenciesMs.length = 0; });
    for (let k = 0; k < PRESSES; k++) {
      await page.key(k < PRESSES / 2 ? 'ArrowRight' : 'ArrowLeft');
      await sleep(PRESS_GAP_MS);
    }
    const latencies = await page.evaluate(() => window.vornlens.probe.keyLatenciesMs);
    console.log(`web_${engine}_key_presses ${latencies.length}`);
    console.log(`web_${engine}_key_median_ms ${median(latencies).toFixed(2)}`);
    console.log(`web_${engine}_key_p99_ms ${percentile(latencies, 0.99).toFixed(2)}`);
    await page.close();
    if (engine === 'chromium') await measureEditor(browser, server);
  } finally {
    await browser.close();
  }
}

// The editor's figures drive Chromium's own page (pointer positions).
async function measureEditor(browser, server) {
  const editor = await browser.puppeteer.newPage();
  await editor.setViewport({ width: 1280, height: 900 });
  await editor.goto(server.origin + '/');
  await editor.waitForFunction(() => window.vornlens && window.vornlens.probe.pictures > 0);
  await editor.click('#edit');
  await editor.waitForFunction(() => window.vornlensEditor.state().editing);
  const box = await editor.$eval('#edit-room', (e) => {
    const b = e.getBoundingClientRect();
    return { x: b.x, y: b.y, w: b.width, h: b.height };
  });
  for (let k = 0; k < PRESSES; k++) {
    if (k % 20 === 0) await editor.click(`[data-code="${2 + (k / 20) % 5}"]`);
    const c = 1 + (k % 14);
    const r = 1 + (Math.floor(k / 14) % 10);
    await editor.mouse.click(box.x + (c + 0.5) * box.w / 16, box.y + (r + 0.5) * box.h / 12);
    await sleep(PRESS_GAP_MS);
  }
  const paints = await editor.evaluate(() => window.vornlensEditor.probe.paintLatenciesMs);
  console.log(`web_edit_presses ${paints.length}`);
  console.log(`web_edit_median_ms ${median(paints).toFixed(2)}`);
  console.log(`web_edit_p99_ms ${percentile(paints, 0.99).toFixed(2)}`);
  const zips = await editor.evaluate(() => {
    const times = [];
    for (let k = 0; k < 20; k++) {
      const start = performance.now();
      window.vornlensEditor.zipBytes();
      times.push(performance.now() - start);
    }
    return times;
  });
  console.log(`web_edit_zip_ms ${median(zips).toFixed(2)}`);
  await editor.close();
}

const engines = (process.env.BENCH_WEB_ENGINES || ENGINES.join(' ')).split(/\s+/).filter(Boolean);
let failed = false;
for (const engine of engines) {
  // A server of its own per engine: the offline loads find nothing on the network but it.
  const server = await lib.serve(lib.SITE);
  try {
    await measure(engine, server);
  } catch (error) {
    console.error(`${engine}: not measured: ${error.stack || error}`);
    failed = true;
  } finally {
    await server.close();
  }
}
process.exitCode = failed ? 1 : 0;
