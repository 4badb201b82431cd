// Makes the page installable and usable offline where it is served over http or https. A page
// opened from disk needs neither, and its browser would refuse to read the manifest there (with an
// error in the console), so the page names its manifest only when served.
'use strict';

(function () {
  if (!/^https?:$/.test(location.protocol)) return;
  const manifest = document.createElement('link');
  manifest.rel = 'manifest';
  manifest.href = 'vornlens.webmanifest';
  document.head.appendChild(manifest);
  if (!('serviceWorker' in navigator)) return;
  window.vornlensOffline = navigator.serviceWorker.register('service-worker.js').catch(() => null);
})();
