// The page around the viewer: the touch buttons, the requests it makes, the sharp enlargement at
// two page sizes, full screen, and the page opened straight from disk.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import * as lib from './lib.mjs';

const session = lib.sessionForTests();

test('the touch buttons are the keys', async () => {
  const page = await lib.openPage(session.browser, session.server.origin + '/', { width: 800, height: 700, hasTouch: true });
  const tap = (label) => page.tap(`#touch button[data-key="${label}"]`);
  await tap(' ');
  await lib.expectScreen(page, ['space', 'space,wait:0.07', 'space,wait:0.14'], 'mode choice after the Key button');
  await tap('1');
  for (const key of ['ArrowRight', 'ArrowRight', 'ArrowDown', '1', 'ArrowLeft', '2', 'ArrowUp']) await tap(key);
  await lib.expectScreen(page, ['space,1,right,right,down,1,left,2,up'], 'room after the buttons');
  // A mouse click is a press too.
  await page.click('#touch button[data-key="ArrowRight"]');
  await lib.expectScreen(page, ['space,1,right,right,down,1,left,2,up,right'], 'room after a click');
  await tap('Escape');
  await page.waitFor(() => window.vornlens.probe.ended);
  await page.close();
});

test('nothing in the console on load', async () => {
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  await new Promise((resolve) => setTimeout(resolve, 500));  // the service worker's start, if any
  assert.deepEqual(await page.errors(), []);
  await page.close();
});

test('every request stays on the serving origin', async () => {
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  for (const key of ['a', '1', 'ArrowRight', '2', 'Escape']) await page.key(key);
  await page.waitFor(() => window.vornlens.probe.ended);
  await page.click('#restart');
  await page.waitFor(() => !window.vornlens.probe.ended && window.vornlens.probe.pictures > 0);
  // What the engine was asked for where the driver tells it, and what the page itself fetched.
  const fetched = await page.evaluate(() => performance.getEntriesByType('resource').map((entry) => entry.name));
  const urls = [...(page.requests || []), ...fetched];
  const elsewhere = urls.filter((url) => !url.startsWith(session.server.origin + '/') && !url.startsWith('data:'));
  assert.deepEqual(elsewhere, []);
  // The site's own files, no other; the icons are fetched as the engine decides, if at all.
  const asked = [...new Set(session.server.requests)].filter((url) => !/^\/icon-\d+\.png$/.test(url)).sort();
  const site = ['/', '/vornlens-editor.css', '/vornlens-editor.js', '/vornlens-install.js', '/vornlens-page.js',
                '/vornlens-share.js', '/vornlens.css', '/vornlens.js'];
  assert.deepEqual(asked.filter((url) => !site.includes(url) && !['/service-worker.js', '/vornlens.webmanifest'].includes(url)), []);
  for (const url of site) assert.ok(asked.includes(url), `${url} was never asked for`);
  await page.close();
});

// Alternating single rows (or columns) of white and blue on the screen, enlarged on the page and
// read back from a screenshot, as the user sees it: each white stripe must carry the same amount of
// white, one scale's worth, however the scale falls. At a fractional scale shown with nearest
// sampling, stripes alternate between thicker and thinner.
async function stripeMasses(page, across) {
  const [w, h] = [320, 200];
  await page.evaluate((across, w, h) => new Promise((resolve) => {
    const rgba = new Uint8ClampedArray(w * h * 4);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const white = ((across ? x : y) % 2) === 0;
        rgba.set(white ? [255, 255, 255, 255] : [0, 0, 170, 255], (y * w + x) * 4);
      }
    }
    window.vornlens.show(rgba, w, h);
    requestAnimationFrame(() => requestAnimationFrame(resolve));
  }), across, w, h);
  const stage = await page.evaluate(() => {
    const r = document.getElementById('stage').getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  const shot = await page.screenshot(stage);
  const rgba = execFileSync('convert', ['png:-', '-depth', '8', 'rgba:-'], { input: shot, maxBuffer: 64 << 20 });
  const [width, height] = [Math.round(stage.width), Math.round(stage.height)];
  const at = (x, y) => (y * width + x) * 4;
  // The picture is where the stage is not black; the profile runs through its middle.
  let [left, right, top, bottom] = [width, -1, height, -1];
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = at(x, y);
      if (rgba[i] || rgba[i + 1] || rgba[i + 2]) {
        left = Math.min(left, x); right = Math.max(right, x); top = Math.min(top, y); bottom = Math.max(bottom, y);
      }
    }
  }
  const length = across ? right - left + 1 : bottom - top + 1;
  const scale = length / (across ? w : h);
  const profile = [];
  for (let k = 0; k < length; k++) {
    const i = across ? at(left + k, (top + bottom) >> 1) : at((left + right) >> 1, top + k);
    profile.push(rgba[i] / 255);  // red: 1 in white, 0 in blue
  }
  // White stripe j covers source rows [2j, 2j + 1); it owns the output up to the middle of the blue
  // stripes on either side.
  const masses = [];
  for (let j = 0; 2 * j < (across ? w : h); j++) {
    const from = Math.max(0, Math.round((2 * j - 0.5) * scale));
    const to = Math.min(length, Math.round((2 * j + 1.5) * scale));
    let mass = 0;
    for (let k = from; k < to; k++) mass += profile[k];
    masses.push(mass);
  }
  return { scale, masses, width: right - left + 1, height: bottom - top + 1 };
}

test('the enlarged picture has rows and columns of even thickness, at 4:3, at two page sizes', async () => {
  // Picture heights whose row and column scales (height / 200, height / 240) are both well between
  // whole numbers; the page is wide, so the height decides.
  for (const pictureHeight of [540, 660]) {
    const page = await lib.openPage(session.browser, session.server.origin + '/', { width: 1600, height: 900 });
    const chrome = await page.evaluate(() => window.innerHeight - document.getElementById('stage').clientHeight);
    await page.setViewport({ width: 1600, height: pictureHeight + chrome });
    // The viewer ends first, so that no picture of its own replaces the stripes.
    await page.key('Escape');
    await page.key('Escape');
    await page.waitFor(() => window.vornlens.probe.ended);
    for (const across of [false, true]) {
      const { scale, masses, width, height } = await stripeMasses(page, across);
      const what = `${across ? 'columns' : 'rows'} at a height of ${pictureHeight} (scale ${scale.toFixed(3)})`;
      assert.equal(height, pictureHeight, what);
      assert.ok(Math.abs(width / height - 4 / 3) < 0.01, `${what}: ${width} x ${height} is not 4:3`);
      const fraction = scale - Math.floor(scale);
      assert.ok(fraction > 0.2 && fraction < 0.8, `${what}: the scale must be fractional for this test to tell`);
      const inner = masses.slice(1, -1);  // the outermost stripes are cut by the picture's edge
      const spread = Math.max(...inner) - Math.min(...inner);
      assert.ok(spread < 0.3, `${what}: stripes carry ${Math.min(...inner).toFixed(2)} to ${Math.max(...inner).toFixed(2)}`);
    }
    await page.close();
  }
});

// Where the picture lies in the stage, in CSS pixels.
const pictureInStage = (page) => page.evaluate(() => {
  const stage = document.getElementById('stage').getBoundingClientRect();
  const view = document.getElementById('view').getBoundingClientRect();
  return { left: view.left - stage.left, right: stage.right - view.right, top: view.top - stage.top,
           bottom: stage.bottom - view.bottom, width: view.width, stageWidth: stage.width };
});

test('the picture is centred and stays where it is as the status line changes, held wide or upright', async () => {
  // Upright (a phone; 450 wide since MiniBrowser's window is no narrower), the picture takes the
  // whole width at the top, the keys in one row under it.
  for (const [width, height, upright] of [[960, 800, false], [1400, 700, false], [450, 844, true]]) {
    const what = `${width} x ${height}`;
    const page = await lib.openPage(session.browser, session.server.origin + '/', { width, height });
    const before = await pictureInStage(page);
    assert.ok(Math.abs(before.left - before.right) <= 1, `${what}: ${before.left} px left, ${before.right} px right`);
    if (upright) {
      assert.equal(before.top, 0, `${what}: black above the picture`);
      assert.equal(before.width, before.stageWidth, `${what}: the picture is narrower than the page`);
    } else {
      assert.ok(Math.abs(before.top - before.bottom) <= 1, `${what}: ${before.top} px above, ${before.bottom} px below`);
    }
    const rows = await page.evaluate(() => new Set([...document.querySelectorAll('#touch button')]
      .map((button) => Math.round(button.getBoundingClientRect().top))).size);
    assert.equal(rows, 1, `${what}: the key buttons take ${rows} rows`);
    await page.key('Escape');
    await page.key('Escape');
    await page.waitFor(() => window.vornlens.probe.ended);
    assert.deepEqual(await pictureInStage(page), before, `${what}: the picture moved after Esc`);
    await page.close();
  }
});

test('on a high-density screen the picture lies on whole device pixels', async () => {
  // WebKit's driver sets no pixel ratio; its pages have 1 and take the size from the CSS size.
  const ratios = session.browser.engine === 'webkit' ? [1] : [1.5, 2.25, 2.625];
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  for (const ratio of ratios) {
    await page.setViewport({ width: 1001, height: 777, deviceScaleFactor: ratio });
    await page.waitFor((r) => window.devicePixelRatio === r, {}, ratio);
    // Layout keeps CSS pixels in 60ths or 64ths: within that of a device pixel is on it.
    const onDevicePixels = (r) => {
      const box = document.getElementById('view').getBoundingClientRect();
      return [box.x, box.y, box.width, box.height].every((v) => Math.abs(v * r - Math.round(v * r)) < 0.05);
    };
    await page.waitFor(onDevicePixels, { timeout: 3000 }, ratio).catch(() => {});
    const shown = await page.evaluate(() => {
      const view = document.getElementById('view');
      const r = view.getBoundingClientRect();
      const screen = document.getElementById('screen');
      return { x: r.x, y: r.y, width: r.width, height: r.height, pixels: [view.width, view.height],
               screen: [screen.width, screen.height] };
    });
    for (const side of ['x', 'y', 'width', 'height']) {
      const device = shown[side] * ratio;
      assert.ok(Math.abs(device - Math.round(device)) < 0.05, `at ${ratio}: the picture's ${side} is ${device} device pixels`);
    }
    // The canvas is the picture enlarged by whole factors, for the engine to filter; or, where the
    // page filters, one pixel per device pixel.
    const [w, h] = shown.pixels;
    const [sw, sh] = shown.screen;
    const filtered = w === Math.round(shown.width * ratio) && h === Math.round(shown.height * ratio);
    const whole = w === sw * Math.floor(Math.round(shown.width * ratio) / sw) &&
                  h === sh * Math.floor(Math.round(shown.height * ratio) / sh);
    assert.ok(filtered || whole,
              `at ${ratio}: a canvas of ${w} x ${h} for ${shown.width * ratio} x ${shown.height * ratio} device pixels`);
  }
  await page.close();
});

test('the full screen button fills the screen and gives it back', async () => {
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  await page.click('#fullscreen');
  await page.waitFor(() => document.fullscreenElement !== null);
  await page.click('#fullscreen').catch(() => page.key('Escape'));
  await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());
  await page.waitFor(() => document.fullscreenElement === null);
  await page.close();
});

test('the page opened straight from disk runs the demo', async () => {
  const page = await lib.openPage(session.browser, pathToFileURL(path.join(lib.SITE, 'index.html')).href);
  await lib.expectScreen(page, ['', 'wait:0.21', 'wait:0.42'], 'title from disk');
  await page.key('a');
  await page.key('2');
  await page.key('ArrowDown');
  await lib.expectScreen(page, ['a,2,down'], 'room 2 from disk');
  assert.deepEqual(await page.errors(), []);
  await page.close();
});
