// The page on the bundled demo game, screen by screen against `vornlens-tool replay` of the same
// keys, pixel for pixel: title, mode choice, rooms in both modes with both switches, the wrap
// around, keys typed fast, the keypad arrows, the exit screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as lib from './lib.mjs';

const session = lib.sessionForTests();

const repeat = (key, n) => Array(n).fill(key).join(',');

// The title's prompt rotates every 0.2 s and the mode choice's dots blink every 0.0625 s: the page
// shows one of their phases, each a replay that lets that much time pass.
const TITLE = ['', 'wait:0.21', 'wait:0.42'];
const MODE_CHOICE = ['a', 'a,wait:0.07', 'a,wait:0.14'];

async function press(page, keys) {
  for (const key of keys) await page.key(key);
}

test('title, mode choice and the rooms of both modes with both switches', async () => {
  for (const [choice, mode] of [['1', '16 colours'], ['2', '4 colours']]) {
    const page = await lib.openPage(session.browser, session.server.origin + '/');
    await lib.expectScreen(page, TITLE, 'title');
    await press(page, ['ArrowDown']);  // an extended key ends the title too
    await lib.expectScreen(page, MODE_CHOICE, 'mode choice');
    await press(page, ['3', 'Enter', choice]);  // dropped, dropped, chosen
    const keys = ['down', choice];
    await lib.expectScreen(page, [keys.join(',')], `room 1 in ${mode}`);
    const steps = [['ArrowRight', 'right'], ['1', '1'], ['ArrowRight', 'right'], ['2', '2'], ['ArrowLeft', 'left'],
                   ['1', '1'], ['ArrowUp', 'up'], ['ArrowDown', 'down'], ['2', '2']];
    for (const [key, name] of steps) {
      await press(page, [key]);
      keys.push(name);
      await lib.expectScreen(page, [keys.join(',')], `${keys.join(',')} in ${mode}`);
    }
    assert.deepEqual(await page.errors(), []);
    await page.close();
  }
});

test('the rooms wrap around both ways', async () => {
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  await press(page, ['a', '1', 'ArrowLeft']);
  await lib.expectScreen(page, ['a,1,left'], 'room 25 before room 1');
  await press(page, ['ArrowRight']);
  await lib.expectScreen(page, ['a,1,left,right'], 'room 1 after room 25');
  await page.close();
});

test('keys typed fast are all taken, in order', async () => {
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  // Sent from the page itself in one go, faster than any typist: each keydown wakes the viewer.
  const names = ['x', '2', ...Array(12).fill('ArrowRight'), '1', ...Array(5).fill('ArrowLeft'), '2', '1'];
  await page.evaluate((keys) => {
    for (const key of keys) document.dispatchEvent(new KeyboardEvent('keydown', { key, cancelable: true }));
  }, names);
  const expected = ['x', '2', repeat('right', 12), '1', repeat('left', 5), '2', '1'].join(',');
  await lib.expectScreen(page, [expected], 'after the fast keys');
  await page.close();
});

test('the keypad arrows step the rooms as the arrows do', async () => {
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  await press(page, ['a', '1']);
  // With Num Lock off the keypad's 6, 2, 4 and 8 are arrows; with it on they type digits.
  const keypad = [['ArrowRight', 'Numpad6'], ['ArrowRight', 'Numpad6'], ['ArrowDown', 'Numpad2'],
                  ['ArrowLeft', 'Numpad4'], ['ArrowUp', 'Numpad8'], ['ArrowUp', 'Numpad8'], ['ArrowUp', 'Numpad8']];
  await page.evaluate((keys) => {
    for (const [key, code] of keys) {
      document.dispatchEvent(new KeyboardEvent('keydown', { key, code, location: 3, cancelable: true }));
    }
  }, keypad);
  await lib.expectScreen(page, ['a,1,right,right,down,left,up,up,up'], 'after the keypad arrows');
  await page.close();
});

test('arrows, space and the other keys the viewer takes do not reach the browser', async () => {
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  const prevented = await page.evaluate(() => ['ArrowDown', 'ArrowUp', ' ', 'PageDown', 'Backspace', '/', 'Tab'].map((key) => {
    const event = new KeyboardEvent('keydown', { key, cancelable: true });
    document.dispatchEvent(event);
    return event.defaultPrevented;
  }));
  // Tab stays the browser's: it moves to the page's buttons.
  assert.deepEqual(prevented, [true, true, true, true, true, true, false]);
  // Shortcuts with Ctrl stay the browser's.
  const shortcut = await page.evaluate(() => {
    const event = new KeyboardEvent('keydown', { key: 'r', ctrlKey: true, cancelable: true });
    document.dispatchEvent(event);
    return event.defaultPrevented;
  });
  assert.equal(shortcut, false);
  await page.close();
});

// Cmd (Meta) combinations are the browser's, as Ctrl ones are: neither kept from it nor sent to the
// viewer (Cmd+Right must not step the room).
test('Ctrl and Cmd combinations reach neither the viewer nor past the browser', async () => {
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  await press(page, ['a', '1']);
  await lib.expectScreen(page, ['a,1'], 'room 1');
  const prevented = await page.evaluate(() => [['ArrowRight', 'metaKey'], ['ArrowRight', 'ctrlKey'], ['r', 'metaKey'],
                                               ['2', 'metaKey'], ['ArrowDown', 'ctrlKey']].map(([key, modifier]) => {
    const event = new KeyboardEvent('keydown', { key, [modifier]: true, cancelable: true });
    document.dispatchEvent(event);
    return event.defaultPrevented;
  }));
  assert.deepEqual(prevented, [false, false, false, false, false]);
  await new Promise((resolve) => setTimeout(resolve, 300));
  await lib.expectScreen(page, ['a,1'], 'room 1 still, its switches as they were');
  await page.close();
});

test('Esc on the mode choice and in a room ends on the exit screen', async () => {
  for (const keys of [['a', 'Escape'], ['a', '2', 'ArrowRight', 'Escape']]) {
    const page = await lib.openPage(session.browser, session.server.origin + '/');
    await press(page, keys);
    await page.waitFor(() => window.vornlens.probe.ended, { timeout: 10000 });
    assert.equal(await page.evaluate(() => window.vornlens.probe.ended.status), 0);
    await lib.expectScreen(page, [keys.map((k) => ({ Escape: 'esc', ArrowRight: 'right' }[k] || k)).join(',')], 'exit screen');
    assert.match(await page.text('#status'), /ended/);
    assert.equal(await page.evaluate(() => document.getElementById('restart').hidden), false, 'the page offers to start again');
    await page.click('#restart');
    await lib.expectScreen(page, TITLE, 'title after starting again');
    await page.close();
  }
});

test('idle, the room view does no work; the title wakes for its clock', async () => {
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  const wakesOver = async (ms) => {
    const before = await page.evaluate(() => window.vornlens.probe.clockWakes);
    await new Promise((resolve) => setTimeout(resolve, ms));
    return (await page.evaluate(() => window.vornlens.probe.clockWakes)) - before;
  };
  assert.ok(await wakesOver(300) > 0, 'the title animates');
  await press(page, ['a', '1']);
  await lib.expectScreen(page, ['a,1'], 'room 1');
  assert.equal(await wakesOver(500), 0, 'the room view waits for a key alone');
  await page.close();
});

test('every button gives the focus back to the screen, so Space and Enter go to the viewer', async () => {
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  const focused = () => page.evaluate(() => document.activeElement && document.activeElement.id);
  assert.equal(await focused(), 'stage', 'the screen has the focus on load');
  await page.click('#demo');
  assert.equal(await focused(), 'stage', 'after the demo button');
  await press(page, [' ']);  // ends the title; the button must not start the demo again
  await lib.expectScreen(page, ['space', 'space,wait:0.07', 'space,wait:0.14'], 'mode choice');
  await page.click('#touch button[data-key="ArrowLeft"]');
  assert.equal(await focused(), 'stage', 'after a key button');
  await press(page, ['Enter', '2']);
  await lib.expectScreen(page, ['space,left,enter,2'], 'room 1 in 4 colours');
  assert.equal(await page.evaluate(() => document.fullscreenElement), null);
  await page.close();
});

test('Tab reaches the buttons, which then take the keys themselves', async () => {
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  await press(page, ['a', '1']);
  await lib.expectScreen(page, ['a,1'], 'room 1');
  // From the screen, forwards through the key buttons to the bar's buttons, up to the help's summary,
  // the page's last stop. A Tab past it leaves the page for the browser's own controls (Firefox), and
  // a page without the window's focus gets key events but no keyboard click on a button.
  const reached = [];
  for (let k = 0; k < 20 && reached[reached.length - 1] !== 'summary'; k++) {
    await press(page, ['Tab']);
    reached.push(await page.evaluate(() => {
      const e = document.activeElement;
      return e.id || e.dataset.key || e.tagName.toLowerCase();
    }));
  }
  for (const wanted of ['ArrowRight', 'demo', 'folder', 'fullscreen', 'summary']) {
    assert.ok(reached.includes(wanted), `Tab never reached ${wanted}: ${reached.join(' ')}`);
  }
  // Enter on the focused right-arrow button is that key, once, and the focus is the screen's again.
  await page.focus('#touch button[data-key="ArrowRight"]');
  await press(page, ['Enter']);
  await lib.expectScreen(page, ['a,1,right'], 'room 2 after Enter on the right-arrow button');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'stage');
  // Enter on the help's summary opens the help, and the viewer gets nothing.
  await page.focus('#help summary');
  await press(page, ['Enter']);
  assert.equal(await page.evaluate(() => document.getElementById('help').open), true, 'the help opens');
  await lib.expectScreen(page, ['a,1,right'], 'still room 2');
  await page.close();
});

test('every button has a name, the status line is a live region, the help names the folder to pick', async () => {
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  const unnamed = await page.evaluate(() => [...document.querySelectorAll('button, summary, input')]
    .filter((e) => !(e.getAttribute('aria-label') || (e.labels && e.labels[0] ? e.labels[0].textContent : e.textContent)).trim())
    .map((e) => e.outerHTML));
  assert.deepEqual(unnamed, []);
  assert.match(await page.text('#touch button[data-key=" "]'), /any key/i);
  assert.equal(await page.evaluate(() => document.getElementById('status').getAttribute('aria-live')), 'polite');
  assert.match(await page.text('#help'), /VORN\.ROO/);
  assert.match(await page.text('#help'), /Esc/);
  await page.close();
});

test('the tab title and the screen\'s name follow the screen, as the window title does', async () => {
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  const steps = [[[], 'Vornlens \u2014 title'], [['a'], 'Vornlens \u2014 choose colours'],
                 [['1'], 'Vornlens \u2014 room 1 \u2014 16 colours \u2014 hidden walls hidden, walk-through walls shown'],
                 [['ArrowRight', '1'], 'Vornlens \u2014 room 2 \u2014 16 colours \u2014 hidden walls shown, walk-through walls shown'],
                 [['Escape'], 'Vornlens \u2014 exit']];
  for (const [keys, title] of steps) {
    await press(page, keys);
    await page.waitFor((t) => document.title === t, { timeout: 5000 }, title)
      .catch(async () => assert.fail(`after ${keys.join(',')}: the title is ${await page.evaluate(() => document.title)}`));
    assert.equal(await page.evaluate(() => document.getElementById('view').getAttribute('aria-label')), title);
  }
  await page.close();
});
