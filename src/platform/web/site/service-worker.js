// Keeps the site in the browser's cache, so that once loaded the page also opens offline. Every
// request for a file of the site goes to the network first, so that a new version of the site is
// what the next load shows; the cache answers only when the network does not. Installing caches
// the page and every file it names (scripts, style, icon), found in the page itself so that a file
// added to the site needs no list kept here, and the manifest with its icons.
'use strict';

const CACHE = 'vornlens-site';
const MANIFEST = 'vornlens.webmanifest';  // named by vornlens-install.js, not by the page

// The site's own files that the page names in src= and href= (not data: or other sites).
function filesNamedBy(html, base) {
  const urls = new Set([base.href]);
  for (const match of html.matchAll(/\b(?:src|href)="([^"#?]+)"/g)) {
    const url = new URL(match[1], base);
    if (url.origin === base.origin) urls.add(url.href);
  }
  return [...urls];
}

async function cacheSite() {
  const cache = await caches.open(CACHE);
  const base = new URL('./', self.location.href);
  const page = await fetch(base, { cache: 'no-cache' });
  if (!page.ok) throw new Error(`the page answered ${page.status}`);
  const html = await page.clone().text();
  await cache.put(base, page);
  const files = new Set(filesNamedBy(html, base).filter((url) => url !== base.href));
  const manifest = new URL(MANIFEST, base);
  const answer = await fetch(manifest, { cache: 'no-cache' });
  if (answer.ok) {
    for (const icon of (await answer.clone().json()).icons || []) files.add(new URL(icon.src, manifest).href);
    await cache.put(manifest, answer);
  }
  await cache.addAll([...files].map((url) => new Request(url, { cache: 'no-cache' })));
}

self.addEventListener('install', (event) => {
  event.waitUntil(cacheSite().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

async function answer(request) {
  const cache = await caches.open(CACHE);
  // The page under any name it is opened by ("./", "index.html", with a query or a fragment).
  const key = request.mode === 'navigate' ? new URL('./', self.location.href).href : request;
  try {
    const fresh = await fetch(request, { cache: 'no-cache' });
    if (fresh.ok) await cache.put(key, fresh.clone());
    return fresh;
  } catch (error) {
    const kept = await cache.match(key, { ignoreSearch: true });
    if (kept) return kept;
    throw error;
  }
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(answer(event.request));
});
