// The web page's figures for `make bench`, one "name value" line each on standard output: the
// site's size gzipped (everything the service worker keeps) and the bytes it keeps in the browser's
// cache, then for each engine (BENCH_WEB_ENGINES, default chromium firefox webkit): the first
// picture after navigation (median of 10 page loads), the same from the service worker's cache with
// the server gone, and the time from a keydown event to the redrawn canvas, measured by the page
// itself over 200 arrow presses (median and 99th percentile). Run by bench/run-all.sh with the
// environment of tests/web/run.sh.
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
  } finally {
    await browser.close();
  }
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
