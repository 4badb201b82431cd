// The room editor, driven through the page's own controls as a user drives it: a session of edits
// checked against what vornlens-tool packs from sources with the same edits, exact saves, saving
// into a folder, a reload in mid-session, and folders the editor must refuse.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as lib from './lib.mjs';

const MAKE_GAME = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'e2e', 'make_game.py');
const FILES = ['VORN.ROO', 'VORN.EGA', 'VORN.CGA', 'VORN.TIT', 'vorn.dat'];
const LEGEND = '.#+~,O$!:%^*&';  // the legend unpack writes: code k is character k

const session = lib.sessionForTests();
let scratch;
before(() => { scratch = lib.scratchDirectory('editor'); });
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const openPage = (url, viewport) => lib.openPage(session.browser, url, viewport);
const status = (page) => page.text('#status');
const state = (page) => page.evaluate(() => window.vornlensEditor.state());
const readFiles = (dir) => Object.fromEntries(FILES.map((name) => [name, fs.readFileSync(path.join(dir, name))]));

async function openEditor(page) {
  await page.click('#edit');
  await page.waitFor(() => window.vornlensEditor.state().editing, { timeout: 10000 });
}

// A click at (16 c + 8, 16 r + 8) of the grid canvas's backing store, through its shown size.
async function cellPoint(page, c, r, id = 'edit-room') {
  const box = await page.evaluate((id) => {
    const canvas = document.getElementById(id);
    const b = canvas.getBoundingClientRect();
    return { x: b.x, y: b.y, width: b.width, height: b.height, w: canvas.width, h: canvas.height };
  }, id);
  return { x: box.x + (16 * c + 8) * box.width / box.w, y: box.y + (16 * r + 8) * box.height / box.h };
}
async function clickCell(page, c, r, options) {
  const p = await cellPoint(page, c, r);
  await page.clickAt(p.x, p.y, options);
}
async function dragCells(page, from, to) {
  const a = await cellPoint(page, ...from);
  const b = await cellPoint(page, ...to);
  await page.drag([a, { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 }, b]);
}
async function clickPixel(page, x, y) {
  const box = await page.evaluate(() => {
    const b = document.getElementById('edit-tile-pixels').getBoundingClientRect();
    return { x: b.x, y: b.y, w: b.width };
  });
  await page.clickAt(box.x + (x + 0.5) * box.w / 16, box.y + (y + 0.5) * box.w / 16);
}
async function roomNumber(page) { return (await state(page)).room; }
async function goToRoom(page, n) {
  await page.focus('#edit-room');
  while (await roomNumber(page) !== n) await page.key('ArrowRight');
}
const ctrl = (page, key) => page.key(key, { modifiers: ['Control'] });
const shift = (page, key) => page.key(key, { modifiers: ['Shift'] });

// Downloads the zip through #download and unpacks it with unzip; returns the folder. Where the
// driver cannot catch a download (WebKit's), the button is still clicked and its status line read,
// and the zip's bytes are taken from the page's own entry point, the one #download saves.
async function downloadZip(page, name) {
  let zip;
  if (page.downloads) {
    const before = new Set(fs.readdirSync(page.downloads));
    await page.click('#download');
    // Done when the new zip is there and the engine's part file (.crdownload, .part) is gone: Firefox
    // makes the zip's name empty at the start.
    const done = () => {
      const names = fs.readdirSync(page.downloads).filter((f) => !before.has(f));
      const found = names.find((f) => f.endsWith('.zip'));
      if (!found || names.some((f) => /\.(crdownload|part)$/.test(f))) return null;
      return fs.statSync(path.join(page.downloads, found)).size > 0 ? found : null;
    };
    for (let attempt = 0; attempt < 200 && !zip; attempt++) {
      await sleep(50);
      zip = done();
    }
    assert.ok(zip, 'no zip was downloaded');
    zip = path.join(page.downloads, zip);
  } else {
    await page.click('#download');
    const bytes = await page.evaluate(() => {
      const data = window.vornlensEditor.zipBytes();
      let binary = '';
      for (let i = 0; i < data.length; i += 8192) binary += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
      return btoa(binary);
    });
    zip = path.join(scratch, name + '.zip');
    fs.writeFileSync(zip, Buffer.from(bytes, 'base64'));
  }
  assert.match(await status(page), /^Downloaded .*\.zip: 5 files, \d+ bytes\.$/);
  const out = path.join(scratch, name + '-unzipped');
  execFileSync('unzip', ['-q', '-o', zip, '-d', out]);
  return out;
}

// The grid of the editor's canvas as RGBA (compared with x 51 ... 306, y 0 ... 191 of an export).
const canvasPixels = async (page, id) => (await lib.readCanvas(page, id)).rgba;

function exportedGrid(game, mode, room) {
  const png = path.join(scratch, `export-${mode}-${room}.png`);
  execFileSync(lib.TOOL, ['export', '--game', game, '--mode', mode, '--room', String(room), '--scale', '1', '--out', png]);
  return execFileSync('convert', [png, '-crop', '256x192+51+0', '+repage', '-depth', '8', 'rgba:-'], { maxBuffer: 1 << 24 });
}

// ---- The edits, made again in the sources -------------------------------------------------------

function roomPath(src, n) { return path.join(src, 'rooms', `room-${String(n).padStart(2, '0')}.txt`); }
function readRoom(src, n) {
  const lines = fs.readFileSync(roomPath(src, n), 'utf8').split('\n').slice(0, 12);
  return lines.map((line) => [...line].map((ch) => LEGEND.indexOf(ch)));
}
function writeRoom(src, n, grid) {
  const text = fs.readFileSync(roomPath(src, n), 'utf8').split('\n');
  for (let r = 0; r < 12; r++) text[r] = grid[r].map((code) => LEGEND[code]).join('');
  fs.writeFileSync(roomPath(src, n), text.join('\n'));
}
function editRoom(src, n, work) {
  const grid = readRoom(src, n);
  work(grid);
  writeRoom(src, n, grid);
}
function fill(grid, c, r, code) {
  const target = grid[r][c];
  const work = [[c, r]];
  while (work.length) {
    const [x, y] = work.pop();
    if (x < 0 || y < 0 || x > 15 || y > 11 || grid[y][x] !== target) continue;
    grid[y][x] = code;
    work.push([x + 1, y], [x - 1, y], [x, y + 1], [x, y - 1]);
  }
}
function setPngPixel(file, x, y, rgb) {
  execFileSync('convert', [file, '-fill', rgb, '-draw', `point ${x},${y}`, 'PNG24:' + file]);
}

test('a scripted session: what is saved is what pack makes of the same edits, and what export draws', async () => {
  const page = await openPage(session.server.origin + '/', { width: 1280, height: 900 });
  const sources = path.join(scratch, 'session-sources');
  execFileSync(lib.TOOL, ['unpack', '--tiles', 'png', lib.DEMO, sources]);
  await openEditor(page);
  assert.match(await status(page), /Editing the demo game/);

  // The hovered cell is named on the status line.
  const hovered = await cellPoint(page, 7, 0);
  await page.moveTo(hovered.x, hovered.y);
  assert.equal(await status(page), `room 1, cell 7,0: code ${readRoom(sources, 1)[0][7]}, wall`);

  // Pencil: a click and a drag in room 1.
  await page.click('[data-code="3"]');
  await clickCell(page, 5, 4);
  await dragCells(page, [9, 9], [11, 9]);
  editRoom(sources, 1, (g) => { g[4][5] = 3; g[9][9] = 3; g[9][10] = 3; g[9][11] = 3; });

  // Fill in room 2, from a floor cell.
  await goToRoom(page, 2);
  const room2 = readRoom(sources, 2);
  const floor = [1, 1];
  assert.equal(room2[floor[1]][floor[0]], 0, 'the demo changed: pick another floor cell');
  await page.key('f');
  await page.click('[data-code="5"]');
  await clickCell(page, ...floor);
  editRoom(sources, 2, (g) => fill(g, floor[0], floor[1], 5));

  // Replace every wall of room 2 by moss: the right button and Alt pick (and paint nothing), then
  // moss is chosen in the palette.
  await page.key('a');
  await page.click('[data-code="2"]');
  await clickCell(page, 1, 1, { button: 'right' });
  assert.equal((await state(page)).code, 5, 'a right click did not pick');
  await page.click('[data-code="2"]');
  await clickCell(page, 1, 1, { modifiers: ['Alt'] });
  assert.equal((await state(page)).code, 5, 'an Alt click did not pick');
  await page.click('[data-code="4"]');
  await clickCell(page, 0, 0);
  editRoom(sources, 2, (g) => { for (const row of g) for (let c = 0; c < 16; c++) if (row[c] === 1) row[c] = 4; });

  // A rectangle in room 3; then the same cells selected, copied and pasted into room 4.
  await goToRoom(page, 3);
  await page.key('p');
  await page.click('[data-code="6"]');
  await dragCells(page, [3, 3], [6, 5]);
  editRoom(sources, 3, (g) => { for (let r = 3; r <= 5; r++) for (let c = 3; c <= 6; c++) g[r][c] = 6; });
  await page.key('r');
  await dragCells(page, [2, 2], [6, 5]);
  await ctrl(page, 'c');
  const copied = readRoom(sources, 3).slice(2, 6).map((row) => row.slice(2, 7));
  await page.key('ArrowRight');
  assert.equal(await roomNumber(page), 4, 'the arrows on the grid step the rooms');
  await shift(page, 'ArrowDown');
  await shift(page, 'ArrowRight');
  await ctrl(page, 'v');
  editRoom(sources, 4, (g) => { for (let r = 0; r < 4; r++) for (let c = 0; c < 5; c++) g[3 + r][3 + c] = copied[r][c]; });

  // Undo and redo of the paste, by both keys; then a paint undone for good.
  const before = await state(page);
  await ctrl(page, 'z');
  assert.equal((await state(page)).undo, before.undo - 1);
  await page.key('Z', { modifiers: ['Control', 'Shift'] });
  await ctrl(page, 'z');
  await ctrl(page, 'y');
  assert.equal((await state(page)).undo, before.undo);
  await page.key('b');
  await page.click('[data-code="2"]');
  await clickCell(page, 0, 0);
  await ctrl(page, 'z');

  // The keyboard alone: the cell cursor and Space.
  await page.click('[data-code="7"]');
  await page.focus('#edit-room');
  await shift(page, 'ArrowRight');
  await shift(page, 'ArrowDown');
  await page.key(' ');
  editRoom(sources, 4, (g) => { g[1][1] = 7; });

  // A tile pixel in each mode: record 8 (the door).
  const recordRgb = async (colour) => page.evaluate((c) => document.querySelector(`#edit-colours [data-colour="${c}"]`).style.background, colour);
  await page.select('#edit-record', '8');
  await page.click('#edit-colours [data-colour="12"]');
  const egaRgb = await recordRgb(12);
  await clickPixel(page, 3, 4);
  setPngPixel(path.join(sources, 'tiles', 'ega', 'record-08.png'), 3, 4, egaRgb);
  await page.select('#edit-mode', '1');
  await page.click('#edit-colours [data-colour="2"]');
  const cgaRgb = await recordRgb(2);
  await clickPixel(page, 5, 6);
  setPngPixel(path.join(sources, 'tiles', 'cga', 'record-08.png'), 5, 6, cgaRgb);

  const saved = await downloadZip(page, 'session');
  const packed = path.join(scratch, 'session-packed');
  execFileSync(lib.TOOL, ['pack', sources, packed]);
  const got = readFiles(saved);
  const want = readFiles(packed);
  const input = readFiles(lib.DEMO);
  for (const name of ['VORN.ROO', 'VORN.EGA', 'VORN.CGA']) {
    assert.ok(got[name].equals(want[name]), `${name} differs from what pack makes of the edited sources`);
    assert.ok(!got[name].equals(input[name]), `${name} was not changed`);
  }
  for (const name of ['VORN.TIT', 'vorn.dat']) assert.ok(got[name].equals(input[name]), `${name} is not byte-identical`);

  // What the editor shows is what export draws of the saved game, both modes, every edited room.
  for (const room of [1, 2, 3, 4]) {
    await goToRoom(page, room);
    for (const [mode, name] of [[1, 'cga'], [0, 'ega']]) {
      await page.select('#edit-mode', String(mode));
      assert.ok((await canvasPixels(page, 'edit-room')).equals(exportedGrid(saved, name, room)), `room ${room} in ${name}`);
    }
  }
  assert.deepEqual(await page.errors(), []);
  await page.close();
});

// A generated game in mixed-case names, as in the folder tests.
function makeGame(name, spoil = null) {
  const dir = path.join(scratch, name);
  execFileSync('python3', [MAKE_GAME, dir]);
  const renames = { 'VORN.ROO': 'vorn.roo', 'vorn.dat': 'Vorn.Dat', 'VORN.EGA': 'vorn.EGA', 'VORN.CGA': 'VoRn.CgA' };
  for (const [from, to] of Object.entries(renames)) fs.renameSync(path.join(dir, from), path.join(dir, to));
  if (spoil) spoil(dir);
  return dir;
}
async function openFolder(page, dir) {
  // Where the driver cannot pick a folder, the folder's files are picked, as in the folder tests.
  const name = page.picksFolders ? path.basename(dir) : 'picked files';
  const files = fs.readdirSync(dir).map((file) => path.join(dir, file));
  await page.setFiles('#folder', page.picksFolders ? [dir] : files);
  await page.waitFor((n) => window.vornlens.probe.game === n, {}, name);
}

test('an unedited save is the input byte for byte, under the folder\'s own names', async () => {
  const dir = makeGame('Unedited');
  const page = await openPage(session.server.origin + '/');
  await openFolder(page, dir);
  await openEditor(page);
  const saved = await downloadZip(page, 'unedited');
  assert.deepEqual(fs.readdirSync(saved).sort(), fs.readdirSync(dir).sort());
  for (const name of fs.readdirSync(dir)) {
    assert.ok(fs.readFileSync(path.join(saved, name)).equals(fs.readFileSync(path.join(dir, name))), name);
  }
  await page.close();
});

test('saving into a folder writes the changed file whole, and only that one', async (t) => {
  const page = await openPage(session.server.origin + '/');
  // Folders are picked for writing only where the engine has the File System Access API; elsewhere
  // the buttons are absent, and Download zip (tested above) is the way to save.
  await openEditor(page);
  const picker = await page.evaluate(() => typeof window.showDirectoryPicker === 'function');
  const shown = await page.evaluate(() => ['save-folder', 'open-folder'].map((id) => {
    const button = document.getElementById(id);
    return Boolean(button && !button.hidden && !button.disabled && button.getClientRects().length);
  }));
  assert.deepEqual(shown, [picker, picker], 'the folder buttons are shown exactly where the engine can pick a folder');
  // The writing itself is tested on a directory of the origin-private file system, wherever the
  // engine has one with writable streams.
  const privateFolder = await page.evaluate(() => Boolean(navigator.storage && navigator.storage.getDirectory &&
                                                     window.FileSystemFileHandle && 'createWritable' in FileSystemFileHandle.prototype));
  if (!privateFolder) {
    t.diagnostic(`${page.engine} has no origin-private file system with writable streams: only the buttons' absence is tested`);
    await page.close();
    return;
  }
  const input = readFiles(lib.DEMO);
  const encoded = Object.fromEntries(Object.entries(input).map(([name, bytes]) => [name, bytes.toString('base64')]));
  await page.evaluate(async (files) => {
    const root = await navigator.storage.getDirectory();
    const dir = await root.getDirectoryHandle('game', { create: true });
    for (const [name, data] of Object.entries(files)) {
      const writable = await (await dir.getFileHandle(name, { create: true })).createWritable();
      await writable.write(Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
      await writable.close();
    }
    await window.vornlensEditor.openDirectory(dir);
  }, encoded);
  assert.ok((await state(page)).editing);
  await page.click('[data-code="11"]');
  await clickCell(page, 2, 3);
  await page.evaluate(() => window.vornlensEditor.saveToFolder());
  assert.match(await status(page), /Saved into the folder .game.: VORN\.ROO\./);
  assert.deepEqual(await page.evaluate(() => window.vornlensEditor.probe.written), ['VORN.ROO']);
  const back = await page.evaluate(async () => {
    const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle('game');
    const out = {};
    for await (const [name, handle] of dir.entries()) {
      const bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
      let binary = '';
      for (let i = 0; i < bytes.length; i += 8192) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      out[name] = btoa(binary);
    }
    return out;
  });
  assert.deepEqual(Object.keys(back).sort(), [...FILES].sort());
  for (const name of FILES) {
    const bytes = Buffer.from(back[name], 'base64');
    if (name !== 'VORN.ROO') { assert.ok(bytes.equals(input[name]), name); continue; }
    // Exactly the one word of room 1, cell (2, 3): 7 + 386 + 2 + 2 (16 * 3 + 2).
    const at = 7 + 386 + 2 + 2 * (16 * 3 + 2);
    const expected = Buffer.from(input[name]);
    expected.writeInt16LE(11, at);
    assert.ok(bytes.equals(expected), 'VORN.ROO is not the input with that one word changed');
  }
  assert.equal((await state(page)).dirty, false);
  await page.close();
});

test('a reload in mid-session brings the work back exactly; discard clears it', async () => {
  const page = await openPage(session.server.origin + '/');
  await openEditor(page);
  await page.click('[data-code="10"]');
  await clickCell(page, 4, 4);
  await page.key('ArrowRight');
  await dragCells(page, [1, 1], [3, 1]);
  await page.select('#edit-record', '13');
  await page.click('#edit-colours [data-colour="9"]');
  await clickPixel(page, 0, 0);
  await ctrl(page, 'z');  // one action on the redo stack
  const zipped = async () => page.evaluate(() => window.vornlensEditor.files().map((f) => btoa(String.fromCharCode(...f.bytes.subarray(0, 12000)))).join());
  const edited = await zipped();
  const before = await state(page);
  await page.evaluate(() => window.vornlensEditor.settled());
  await page.reload();
  await page.waitFor(() => document.getElementById('resume') && !document.getElementById('edit-resume').hidden);
  await page.click('#resume');
  await page.waitFor(() => window.vornlensEditor.state().editing);
  assert.equal(await zipped(), edited);
  const after = await state(page);
  assert.deepEqual([after.undo, after.redo, after.room, after.dirty], [before.undo, before.redo, before.room, true]);
  await ctrl(page, 'y');  // the kept redo still applies
  assert.equal((await state(page)).undo, before.undo + 1);
  await page.evaluate(() => window.vornlensEditor.settled());

  await page.reload();
  await page.waitFor(() => document.getElementById('discard') && !document.getElementById('edit-resume').hidden);
  await page.click('#discard');
  await page.evaluate(() => window.vornlensEditor.settled());
  await page.reload();
  await page.waitFor(() => window.vornlens.probe.pictures > 0);
  await sleep(300);
  assert.equal(await page.evaluate(() => document.getElementById('resume')), null, 'the discarded work was offered again');
  await openEditor(page);
  const fresh = await page.evaluate(() => window.vornlensEditor.files().map((f) => f.bytes.length));
  assert.deepEqual(fresh, FILES.map((name) => fs.statSync(path.join(lib.DEMO, name)).size));
  assert.equal((await state(page)).undo, 0);
  await page.close();
});

test('a folder the editor cannot read gets the failure screen, a status line naming the file, and no editor', async () => {
  const cases = [
    { name: 'Without CGA', spoil: (dir) => fs.rmSync(path.join(dir, 'VoRn.CgA')), code: 53, file: /VoRn\.CgA|VORN\.CGA/, keys: 'a,2' },
    { name: 'Short EGA', code: 54, file: /vorn\.EGA/, keys: 'a,1',
      spoil: (dir) => { const f = path.join(dir, 'vorn.EGA'); fs.truncateSync(f, fs.statSync(f).size - 100); } },
  ];
  for (const c of cases) {
    const dir = makeGame(c.name, c.spoil);
    const page = await openPage(session.server.origin + '/');
    await openFolder(page, dir);
    await page.click('#edit');
    await page.waitFor(() => /^Failure/.test(document.getElementById('status').textContent), { timeout: 10000 });
    const line = await status(page);
    assert.match(line, new RegExp('^Failure ' + c.code), c.name);
    assert.match(line, c.file, c.name);
    assert.ok(lib.samePicture(await lib.readScreen(page), lib.replay(c.keys, dir)), `${c.name}: not the viewer's failure screen`);
    assert.equal((await state(page)).editing, false);
    assert.equal(await page.evaluate(() => document.getElementById('editor').hidden), true);
    assert.equal(await page.evaluate(() => window.vornlensEditor.files()), null);
    assert.equal(await page.evaluate(() => document.getElementById('edit').disabled), true);
    await page.close();
  }
});

test('by touch: a tap paints, a long press picks', async () => {
  const page = await openPage(session.server.origin + '/', { width: 900, height: 1100, hasTouch: true, isMobile: true });
  await openEditor(page);
  const cell = (c, r) => page.evaluate((c, r) => window.vornlensEditor.files() &&
    new DataView(window.vornlensEditor.files()[0].bytes.buffer).getInt16(7 + 386 + 2 + 2 * (16 * r + c), true), c, r);
  await page.tap('[data-code="4"]');
  const at = await cellPoint(page, 6, 6);
  await page.tapAt(at.x, at.y);
  assert.equal(await cell(6, 6), 4, 'a tap did not paint');
  const wall = await cellPoint(page, 0, 0);
  await page.longPress(wall.x, wall.y, 800);
  assert.equal((await state(page)).code, await cell(0, 0), 'a long press did not pick');
  assert.equal(await cell(0, 0), 1, 'a long press painted');
  assert.equal((await state(page)).undo, 1);
  await page.close();
});

test('a changed room is marked and put back; Play runs the viewer on the work as it stands', async () => {
  const page = await openPage(session.server.origin + '/');
  await openEditor(page);
  const input = readFiles(lib.DEMO);
  const changed = (n) => page.evaluate((n) => document.querySelector(`#edit-overview [data-room="${n}"]`).classList.contains('changed'), n);
  const rooms = async () => Buffer.from(await page.evaluate(() => btoa(String.fromCharCode(...window.vornlensEditor.files()[0].bytes))), 'base64');
  await goToRoom(page, 5);
  await page.click('[data-code="3"]');
  await dragCells(page, [1, 1], [4, 1]);
  assert.equal(await changed(5), true);
  await page.click('#revert-room');
  assert.equal(await changed(5), false);
  assert.ok((await rooms()).equals(input['VORN.ROO']), 'room 5 was not put back');
  await ctrl(page, 'z');
  assert.equal(await changed(5), true);

  // The viewer on the edited files shows what the viewer shows of them on the desktop.
  const dir = path.join(scratch, 'played');
  fs.mkdirSync(dir, { recursive: true });
  for (const [name, bytes] of Object.entries(input)) fs.writeFileSync(path.join(dir, name), name === 'VORN.ROO' ? await rooms() : bytes);
  await page.click('#play');
  await page.waitFor(() => window.vornlens.probe.pictures > 0 && !window.vornlensEditor.state().editing);
  for (const key of ['a', '1', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight']) await page.key(key);
  const expected = lib.replay('a,1,right,right,right,right', dir);
  let shown = null;
  for (let attempt = 0; attempt < 50 && !(shown && lib.samePicture(shown, expected)); attempt++) {
    await sleep(20);
    shown = await lib.readScreen(page);
  }
  assert.ok(lib.samePicture(shown, expected), 'Play: ' + lib.describeDifference(shown, expected));
  await page.click('#edit');
  assert.equal((await state(page)).room, 5, 'Edit after Play goes back to the work');
  await page.close();
});
