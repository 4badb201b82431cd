// The web page's figures for `make bench`, one "name value" line each on standard output: the site's
// size gzipped, the first picture after navigation (median of 10 page loads) and the time from a
// keydown event to the redrawn canvas, measured by the page itself over 200 arrow presses (median
// and 99th percentile). Run by bench/run-all.sh with the environment of tests/web/run.sh.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import * as lib from '../tests/web/lib.mjs';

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

const server = await lib.serve(lib.SITE);
const browser = await lib.launchBrowser();
try {
  const firsts = [];
  for (let run = 0; run < LOADS; run++) {
    const page = await lib.openPage(browser, server.origin + '/');
    firsts.push(await page.evaluate(() => window.vornlens.probe.firstPictureMs));
    await page.close();
  }
  console.error(`first pictures (ms): ${firsts.map((v) => v.toFixed(1)).join(' ')}`);
  console.log(`web_first_picture_ms ${median(firsts).toFixed(1)}`);

  const page = await lib.openPage(browser, server.origin + '/');
  await page.key('a');
  await page.key('1');
  await sleep(300);
  await page.evaluate(() => { window.vornlens.probe.keyLatenciesMs.length = 0; });
  for (let k = 0; k < PRESSES; k++) {
    await page.key(k < PRESSES / 2 ? 'ArrowRight' : 'ArrowLeft');
    await sleep(PRESS_GAP_MS);
  }
  const latencies = await page.evaluate(() => window.vornlens.probe.keyLatenciesMs);
  console.log(`web_key_presses ${latencies.length}`);
  console.log(`web_key_median_ms ${median(latencies).toFixed(2)}`);
  console.log(`web_key_p99_ms ${percentile(latencies, 0.99).toFixed(2)}`);
} finally {
  await browser.close();
  await server.close();
}
