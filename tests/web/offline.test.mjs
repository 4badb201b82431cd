// The site installed in the browser: its manifest, and the service worker that keeps it, so that
// once loaded the page opens with the network gone and a new version of the site is what the next
// load shows. Where the engine runs no service workers, the page works without one, and quietly.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import * as lib from './lib.mjs';

let site;
let server;
let browser;
before(async () => {
  // A copy of the site, so that a test may change it as a new version would.
  site = lib.scratchDirectory('site');
  fs.cpSync(lib.SITE, site, { recursive: true });
  server = await lib.serve(site);
  browser = await lib.launchBrowser();
});
after(async () => {
  await browser.close();
  await server.close();
  fs.rmSync(site, { recursive: true, force: true });
});

const TITLE = ['', 'wait:0.21', 'wait:0.42'];

// Whether the page runs under its service worker with the whole site kept; false where the engine
// has none. Each look asks without waiting (a registration whose install failed never gets ready,
// and a look that waited for it would never answer); a page opened before the worker took over is
// opened again, as the next visit would be.
async function installed(page) {
  if (!(await page.evaluate(() => 'serviceWorker' in navigator))) return false;
  await page.waitFor(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    if (!registration || !registration.active) return false;
    const kept = (await (await caches.open('vornlens-site')).keys()).map((request) => new URL(request.url).pathname);
    return ['/', '/vornlens.js', '/vornlens-page.js', '/vornlens.css', '/vornlens-install.js',
            '/vornlens.webmanifest', '/icon-192.png', '/icon-512.png'].every((name) => kept.includes(name));
  }, { timeout: 20000 });
  if (!(await page.evaluate(() => Boolean(navigator.serviceWorker.controller)))) {
    await page.goto(await page.evaluate(() => location.href));
    await page.waitFor(() => Boolean(navigator.serviceWorker.controller), { timeout: 20000 });
  }
  return true;
}

test('the manifest names the page, its start and its icons', async () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(site, 'vornlens.webmanifest'), 'utf8'));
  assert.equal(manifest.name, 'Vornlens');
  assert.equal(manifest.display, 'standalone');
  assert.equal(manifest.start_url, './');
  assert.deepEqual(manifest.icons.map((icon) => icon.sizes), ['192x192', '512x512']);
  for (const icon of manifest.icons) {
    const size = Number(icon.sizes.split('x')[0]);
    const png = fs.readFileSync(path.join(site, icon.src));
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [size, size], `${icon.src} is ${icon.sizes}`);
  }
  const page = await lib.openPage(browser, server.origin + '/');
  assert.equal(await page.evaluate(() => document.querySelector('link[rel=manifest]').href),
               server.origin + '/vornlens.webmanifest');
  await page.close();
});

test('once loaded, the page opens and runs with the network gone', async () => {
  const page = await lib.openPage(browser, server.origin + '/');
  if (!(await installed(page))) {
    assert.equal(await page.evaluate(() => window.vornlensOffline), undefined, 'nothing registered');
    assert.deepEqual(await page.errors(), []);
    await page.close();
    return;
  }
  server.setOffline(true);
  try {
    const asked = server.requests.length;
    await page.goto(server.origin + '/');
    await page.waitFor(() => window.vornlens && window.vornlens.probe.pictures > 0, { timeout: 20000 });
    await lib.expectScreen(page, TITLE, 'title offline');
    for (const key of ['a', '2', 'ArrowRight']) await page.key(key);
    await lib.expectScreen(page, ['a,2,right'], 'room 2 offline');
    assert.equal(server.requests.length, asked, 'the server answered nothing');
    assert.deepEqual(await page.errors(), []);
  } finally {
    server.setOffline(false);
  }
  await page.close();
});

test('a new version of the site is what the next load shows, and then what the cache keeps', async () => {
  const page = await lib.openPage(browser, server.origin + '/');
  const sw = await installed(page);
  fs.appendFileSync(path.join(site, 'vornlens-page.js'), '\nwindow.vornlensVersion = 2;\n');
  fs.writeFileSync(path.join(site, 'index.html'),
                   fs.readFileSync(path.join(site, 'index.html'), 'utf8').replace('<title>', '<meta name="version" content="2">\n<title>'));
  const version = () => page.evaluate(() => [window.vornlensVersion || 1,
                                              (document.querySelector('meta[name=version]') || { content: '1' }).content]);
  await page.goto(server.origin + '/');
  await page.waitFor(() => window.vornlens && window.vornlens.probe.pictures > 0, { timeout: 20000 });
  assert.deepEqual(await version(), [2, '2'], 'the next load');
  if (sw) {
    server.setOffline(true);
    try {
      await page.goto(server.origin + '/');
      await page.waitFor(() => window.vornlens && window.vornlens.probe.pictures > 0, { timeout: 20000 });
      assert.deepEqual(await version(), [2, '2'], 'offline after the update');
    } finally {
      server.setOffline(false);
    }
  }
  await page.close();
});
