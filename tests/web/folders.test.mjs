// A game folder given to the page: through the folder picker, through a drop, and with a file
// missing. The page must read the five data files at the top of the folder, found in any case of
// letters by the desktop's rule, and start a fresh viewer on them.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as lib from './lib.mjs';

const MAKE_GAME = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'e2e', 'make_game.py');

const session = lib.sessionForTests();
let scratch;
before(() => { scratch = lib.scratchDirectory('folders'); });
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

// A generated game (not the demo) with its names in mixed case; two title files that differ only
// in case, of which the desktop takes the first in byte order ("Vorn.tit"), and decoys that must not
// be read: a sub-folder with a complete other game, and an unrelated file.
function makeFolder(name, { without = null } = {}) {
  const dir = path.join(scratch, name);
  execFileSync('python3', [MAKE_GAME, dir]);
  const renames = { 'VORN.ROO': 'vorn.roo', 'vorn.dat': 'Vorn.Dat', 'VORN.TIT': 'Vorn.tit', 'VORN.EGA': 'vorn.EGA',
                    'VORN.CGA': 'VoRn.CgA' };
  for (const [from, to] of Object.entries(renames)) fs.renameSync(path.join(dir, from), path.join(dir, to));
  fs.copyFileSync(path.join(lib.DEMO, 'VORN.TIT'), path.join(dir, 'vorn.TIT'));
  fs.mkdirSync(path.join(dir, 'sub'));
  for (const file of fs.readdirSync(lib.DEMO)) fs.copyFileSync(path.join(lib.DEMO, file), path.join(dir, 'sub', file.toUpperCase()));
  fs.writeFileSync(path.join(dir, 'README.TXT'), 'not a data file\n');
  if (without) fs.rmSync(path.join(dir, without));
  return dir;
}

const status = (page) => page.text('#status');

// Picks the folder through the page's picker, and returns the name the page should know it by.
// Where the engine's driver cannot pick a folder, the folder's own files are picked, as a browser
// without folder picking (Safari on phones) gives them: the page takes them as the folder.
async function pick(page, dir) {
  if (page.picksFolders) {
    await page.setFiles('#folder', [dir]);  // the folder itself, as a user picks it
    return path.basename(dir);
  }
  const files = fs.readdirSync(dir).map((name) => path.join(dir, name)).filter((file) => fs.statSync(file).isFile());
  await page.setFiles('#folder', files);
  return 'picked files';
}
const TITLE = ['', 'wait:0.21', 'wait:0.42'];

async function expectGame(page, dir, keys, what) {
  const expected = keys.map((k) => lib.replay(k, dir));
  for (let attempt = 0; attempt < 100; attempt++) {
    const shown = await lib.readScreen(page);
    if (expected.some((picture) => lib.samePicture(shown, picture))) return;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  assert.fail(`${what}: ${lib.describeDifference(await lib.readScreen(page), expected[0])}`);
}

test('a folder from the picker: its own files, in any case of letters, and nothing else', async () => {
  const dir = makeFolder('Mixed Case Game');
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  const name = await pick(page, dir);
  await page.waitFor((n) => window.vornlens.probe.game === n, {}, name);
  await expectGame(page, dir, TITLE, 'title of the folder');
  assert.ok((await status(page)).includes(name));
  await page.key('a');
  await page.key('1');
  await page.key('ArrowRight');
  await expectGame(page, dir, ['a,1,right'], 'room 2 of the folder in 16 colours');
  // The demo's run, stopped on its title, is never woken again: the idle room view wakes for nothing.
  const wakes = await page.evaluate(() => window.vornlens.probe.clockWakes);
  await new Promise((resolve) => setTimeout(resolve, 400));
  assert.equal(await page.evaluate(() => window.vornlens.probe.clockWakes), wakes, 'a clock wake after the switch');
  // Starting again keeps the folder.
  await page.key('Escape');
  await page.waitFor(() => window.vornlens.probe.ended);
  await page.click('#restart');
  await page.key('a');
  await page.key('2');
  await expectGame(page, dir, ['a,2'], 'room 1 of the folder in 4 colours after starting again');
  assert.deepEqual(await page.errors(), []);
  await page.close();
});

test('the same files dropped onto the page', async () => {
  const dir = makeFolder('Dropped');
  const files = fs.readdirSync(dir).filter((name) => fs.statSync(path.join(dir, name)).isFile())
    .map((name) => ({ name, data: fs.readFileSync(path.join(dir, name)).toString('base64') }));
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  await page.key('a');  // the demo runs on; the drop replaces it
  await page.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const { name, data } of list) {
      transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));
    }
    document.getElementById('stage').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true,
                                                                          cancelable: true }));
  }, files);
  await page.waitFor(() => window.vornlens.probe.game !== '');
  await expectGame(page, dir, TITLE, 'title of the dropped files');
  await page.key('x');
  await page.key('1');
  await page.key('ArrowLeft');
  await page.key('2');
  await expectGame(page, dir, ['x,1,left,2'], 'room 25 of the dropped files');
  await page.close();
});

test('a folder without its title picture ends on the failure screen, and the status line says so', async () => {
  const dir = makeFolder('No Title', { without: 'Vorn.tit' });
  fs.rmSync(path.join(dir, 'vorn.TIT'));
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  const name = await pick(page, dir);
  await page.waitFor((n) => window.vornlens.probe.ended && window.vornlens.probe.game === n, {}, name);
  assert.equal(await page.evaluate(() => window.vornlens.probe.ended.status), 53);
  await expectGame(page, dir, [''], 'failure screen');
  assert.match(await status(page), /Failure 53/);
  assert.ok((await status(page)).includes(name));
  assert.match(await status(page), /VORN\.TIT/, 'the cause names the missing file');
  assert.doesNotMatch(await status(page), /\/game\//, 'as the user knows it');
  assert.match(await status(page), /lacks VORN\.TIT:/, 'the status line says plainly what the folder lacks');
  await page.close();
});

test('a folder that is no game: the status line says it holds none of the five files', async () => {
  const dir = path.join(scratch, 'Holiday Photos');
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, 'beach.jpg'), 'not a picture of a room\n');
  fs.writeFileSync(path.join(dir, 'notes.txt'), 'VORN.ROO\n');
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  const name = await pick(page, dir);
  await page.waitFor((n) => window.vornlens.probe.ended && window.vornlens.probe.game === n, {}, name);
  assert.notEqual(await page.evaluate(() => window.vornlens.probe.ended.status), 0);
  const text = await status(page);
  assert.match(text, /holds none of the game\u2019s five files \(VORN\.ROO, VORN\.EGA, VORN\.CGA, VORN\.TIT, vorn\.dat\)/);
  assert.match(text, /pick the folder that holds them/);
  await page.close();
});

// A file past the page's bound is refused before any of it is read, naming the file and its size;
// the game shown stays.
test('a data file past the bound is refused with its name and size', async () => {
  const dir = makeFolder('Huge Rooms');
  fs.truncateSync(path.join(dir, 'vorn.roo'), 1024 * 1024 * 1024);  // sparse: nothing is written
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  await (await page.$('#folder')).uploadFile(dir);
  await page.waitForFunction(() => /could not be read/.test(document.getElementById('status').textContent));
  assert.match(await status(page), /vorn\.roo is 1,073,741,824 bytes; the page reads game files of at most 16,777,216 bytes/);
  assert.match(await status(page), /Huge Rooms/);
  assert.equal(await page.evaluate(() => window.vornlens.probe.game), '', 'the demo runs on');
  await page.close();
});

// Two drops in a row, the first (the demo's files) read more slowly: the folder dropped last is the
// one shown.
test('the last folder chosen wins, whichever read ends last', async () => {
  const slow = path.join(scratch, 'Slow');
  fs.mkdirSync(slow);
  for (const file of fs.readdirSync(lib.DEMO)) fs.copyFileSync(path.join(lib.DEMO, file), path.join(slow, file));
  const fast = makeFolder('Fast');
  const filesOf = (dir) => fs.readdirSync(dir).filter((name) => fs.statSync(path.join(dir, name)).isFile())
    .map((name) => ({ name, data: fs.readFileSync(path.join(dir, name)).toString('base64') }));
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  await page.evaluate((first, second) => {
    // Every read of the first drop's files ends half a second late.
    const read = Blob.prototype.arrayBuffer;
    File.prototype.arrayBuffer = function () {
      const bytes = read.call(this);
      return this.lastModified === 1 ? bytes.then((b) => new Promise((r) => setTimeout(() => r(b), 500))) : bytes;
    };
    const drop = (list, lastModified) => {
      const transfer = new DataTransfer();
      for (const { name, data } of list) {
        transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name, { lastModified }));
      }
      document.getElementById('stage').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true,
                                                                            cancelable: true }));
    };
    drop(first, 1);
    drop(second, 2);
  }, filesOf(slow), filesOf(fast));
  // Past the slow drop's five late reads.
  await new Promise((resolve) => setTimeout(resolve, 3500));
  assert.equal(await page.evaluate(() => window.vornlens.probe.game), 'dropped files');
  await expectGame(page, fast, TITLE, 'the title of the folder dropped last');
  await page.close();
});
