// Share links in the page against vornlens-tool: a link the tool makes opens in the page, and one the
// page makes (its Share button, or the editor's entry point) applies with the tool, both giving the
// edited game byte for byte; on the demo and on a generated game as the base. A folder that is not
// the link's base is refused, and every broken link is refused with its sentence, nothing started.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import * as lib from './lib.mjs';

const MAKE_GAME = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'e2e', 'make_game.py');
const GAME_FILES = ['VORN.ROO', 'VORN.EGA', 'VORN.CGA', 'VORN.TIT', 'vorn.dat'];

const session = lib.sessionForTests();
let scratch;
let generated;
before(() => {
  scratch = lib.scratchDirectory('links');
  generated = path.join(scratch, 'generated');
  execFileSync('python3', [MAKE_GAME, generated]);
});
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

const readGame = (dir) => GAME_FILES.map((name) => fs.readFileSync(path.join(dir, name)));
function writeGame(dir, files) {
  fs.mkdirSync(dir, { recursive: true });
  files.forEach((bytes, kind) => fs.writeFileSync(path.join(dir, GAME_FILES[kind]), bytes));
  return dir;
}
function setCode(files, room, cell, code) { files[0].writeInt16LE(code, 7 + 386 * room + 2 + 2 * cell); }

// The edits of the round trips, on a copy of a base's files; tiles change records the base holds.
const EDITS = {
  'one room': (g) => { setCode(g, 6, 0, 2); setCode(g, 6, 191, -3); },
  // Codes 0 ... 15 from a fixed pseudo-random sequence: a link past 2,000 characters.
  'all 25 rooms': (g) => {
    let seed = 12345;
    for (let room = 1; room <= 25; room++) {
      for (let cell = 0; cell < 192; cell++) {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        setCode(g, room, cell, seed >> 27);
      }
    }
  },
  'tiles of both modes': (g) => { g[1][7 + 138 * 3 + 9] ^= 0xff; g[2][7 + 138 * 16 + 60] ^= 0x55; },
};
function edited(baseDir, edit) {
  const files = readGame(baseDir).map((b) => Buffer.from(b));
  EDITS[edit](files);
  return files;
}

const tool = (...args) => spawnSync(lib.TOOL, args, { encoding: 'utf8' });

async function openLink(link) {
  const page = await session.browser.newPage();
  await page.goto(link);
  await page.waitFor(() => window.vornlensShare &&
    (window.vornlensShare.state.opened || window.vornlensShare.state.refused || window.vornlensShare.state.waitingForBase),
  { timeout: 20000 });
  return page;
}

// Gives the page's picker a folder: the folder itself where the engine's driver can pick one, else
// its files, as a browser without folder picking gives them. Returns the name the page knows it by.
async function pick(page, dir) {
  if (page.picksFolders) {
    await page.setFiles('#folder', [dir]);
    return path.basename(dir);
  }
  const files = fs.readdirSync(dir).map((name) => path.join(dir, name)).filter((file) => fs.statSync(file).isFile());
  await page.setFiles('#folder', files);
  return 'picked files';
}
const value = (page, id) => page.evaluate((i) => document.getElementById(i).value, id);

// The files of the game the page runs, as the program's file system got them.
async function shownGame(page) {
  const files = await page.evaluate(() => {
    const game = window.vornlens.game();
    const text = (bytes) => { let s = ''; for (const b of bytes) s += String.fromCharCode(b); return btoa(s); };
    return game && game.files ? game.files.map((f) => ({ name: f.name, data: text(f.bytes) })) : null;
  });
  assert.ok(files, 'the page runs a game of files');
  return GAME_FILES.map((name) => Buffer.from(files.find((f) => f.name === name).data, 'base64'));
}

function assertSameGame(actual, expected, what) {
  GAME_FILES.forEach((name, kind) => assert.ok(actual[kind].equals(expected[kind]), `${what}: ${name} differs`));
}

const status = (page) => page.text('#status');

test('a link made by the tool opens in the page as the edited game: on the demo at once, on a generated game with its folder', async () => {
  for (const base of [lib.DEMO, generated]) {
    for (const edit of Object.keys(EDITS)) {
      const what = `${edit} on ${path.basename(base)}`;
      const files = edited(base, edit);
      const dir = writeGame(path.join(scratch, 'tool-' + path.basename(base) + '-' + edit.replace(/ /g, '-')), files);
      const made = tool('link', '--page', session.server.origin + '/index.html', base, dir);
      assert.equal(made.status, 0, made.stderr);
      const page = await openLink(made.stdout.trim());
      if (base !== lib.DEMO) {
        assert.equal(await page.evaluate(() => window.vornlensShare.state.waitingForBase), true, what);
        await pick(page, base);
        await page.waitFor(() => window.vornlensShare.state.opened === 1);
      }
      assert.equal(await page.evaluate(() => window.vornlensShare.state.opened), 1, what + ': ' + await status(page));
      assertSameGame(await shownGame(page), files, what);
      await page.waitFor(() => window.vornlens.probe.pictures > 0);
      assert.match(await status(page), base === lib.DEMO ? /link, on the demo game/ : /link, on the game folder/);
      if (base === lib.DEMO && edit === 'one room') {
        // The viewer shows the edited room: room 6 in 16 colours is the tool's picture of it.
        for (const key of ['a', '1', 'ArrowLeft']) await page.key(key);
        for (let i = 0; i < 5; i++) await page.key('ArrowRight');
        const expected = lib.replay('a,1,left,right,right,right,right,right', dir);
        let shown;
        for (let attempt = 0; attempt < 100; attempt++) {
          shown = await lib.readScreen(page);
          if (lib.samePicture(shown, expected)) break;
          await new Promise((resolve) => setTimeout(resolve, 20));
        }
        assert.ok(lib.samePicture(shown, expected), lib.describeDifference(shown, expected));
      }
      assert.deepEqual(await page.errors(), []);
      await page.close();
    }
  }
});

test('a link made in the page applies with the tool, byte for byte, on the demo and on a generated game', async () => {
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  for (const base of [lib.DEMO, generated]) {
    for (const edit of Object.keys(EDITS)) {
      const files = edited(base, edit);
      const link = await page.evaluate(async (baseFiles, editedFiles) => {
        const bytes = (data) => Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
        const made = await window.vornlensShare.makeLink(baseFiles.map(bytes), editedFiles.map(bytes), 0);
        return made.link;
      }, readGame(base).map((b) => b.toString('base64')), files.map((b) => b.toString('base64')));
      assert.ok(link.startsWith(session.server.origin + '/#v1.'), link.slice(0, 60));
      const out = path.join(scratch, 'applied');
      const applied = tool('apply', link, base, out);
      assert.equal(applied.status, 0, applied.stderr);
      assertSameGame(readGame(out), files, `${edit} on ${path.basename(base)}`);
      fs.rmSync(out, { recursive: true });
    }
  }
  assert.deepEqual(await page.errors(), []);
  await page.close();
});

test('the Share button: a link of the game shown, its length, the snapshot note, one room offered past 2,000', async () => {
  const files = edited(lib.DEMO, 'all 25 rooms');
  const dir = writeGame(path.join(scratch, 'share-button'), files);
  const page = await openLink(tool('link', '--page', session.server.origin + '/index.html', lib.DEMO, dir).stdout.trim());
  await page.click('#share');
  await page.waitFor(() => document.getElementById('share-link').value.includes('#v1.'));
  const link = await value(page, 'share-link');
  const note = await page.text('#share-note');
  assert.match(note, new RegExp(`The link is ${link.length.toLocaleString('en')} characters long`));
  assert.match(note, /snapshot/);
  assert.ok(link.length > 2000, `all 25 rooms rewritten: ${link.length} characters`);
  assert.match(note, /2,000 characters/);
  let applied = tool('apply', link, lib.DEMO, path.join(scratch, 'from-button'));
  assert.equal(applied.status, 0, applied.stderr);
  assertSameGame(readGame(path.join(scratch, 'from-button')), files, 'the Share button\u2019s link');
  // One room alone: the base with that room's cells, nothing else.
  assert.equal(await page.evaluate(() => document.getElementById('share-room-offer').hidden), false);
  await page.evaluate(() => { document.getElementById('share-room').value = '7'; });
  await page.click('#share-room-only');
  await page.waitFor((before) => document.getElementById('share-link').value !== before, {}, link);
  const oneRoom = await value(page, 'share-link');
  assert.ok(oneRoom.length < 400, `one room: ${oneRoom.length} characters`);
  applied = tool('apply', oneRoom, lib.DEMO, path.join(scratch, 'one-room'));
  assert.equal(applied.status, 0, applied.stderr);
  const expected = readGame(lib.DEMO).map((b) => Buffer.from(b));
  files[0].copy(expected[0], 7 + 386 * 7, 7 + 386 * 7, 7 + 386 * 8);
  assertSameGame(readGame(path.join(scratch, 'one-room')), expected, 'room 7 alone');
  assert.deepEqual(await page.errors(), []);
  await page.close();
});

test('Share on a folder: on the demo when the folder is the demo with other rooms, else on the folder as opened', async () => {
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  // On the demo as it comes there is nothing to share.
  assert.equal(await page.evaluate(() => document.getElementById('share').hidden), true);
  const files = edited(lib.DEMO, 'one room');
  const demoLike = writeGame(path.join(scratch, 'Demo Like'), files);
  const shareOf = async (dir) => {
    const before = await value(page, 'share-link');
    await page.evaluate(() => { window.vornlens.probe.game = 'before'; });
    const name = await pick(page, dir);
    await page.waitFor((n) => window.vornlens.probe.game === n, {}, name);
    await page.click('#share');
    await page.waitFor((b) => document.getElementById('share-note').textContent !== '' &&
                        document.getElementById('share-link').value !== b, {}, before);
    return { link: await value(page, 'share-link'), note: await page.text('#share-note') };
  };
  const demoBased = await shareOf(demoLike);
  assert.match(demoBased.note, /It carries 1 room, made on the demo game/);
  const applied = tool('apply', demoBased.link, lib.DEMO, path.join(scratch, 'demo-like-applied'));
  assert.equal(applied.status, 0, applied.stderr);
  assertSameGame(readGame(path.join(scratch, 'demo-like-applied')), files, 'a folder shared on the demo');
  const own = await shareOf(generated);
  assert.match(own.note, /It carries no changes: the game shown is the game folder as opened/);
  assert.deepEqual(await page.errors(), []);
  await page.close();
});

test('Share in the editor: the link of its work, against the game it edits, with its room offered alone', async () => {
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  await page.click('#edit');
  await page.waitFor(() => window.vornlensEditor.state().editing, { timeout: 10000 });
  await page.evaluate(() => window.vornlensEditor.applyEdits([{ t: 'c', room: 1, cell: 17, to: 3 },
                                                              { t: 'c', room: 12, cell: 40, to: 7 }]));
  const editorFiles = async () => (await page.evaluate(() => window.vornlensEditor.files()
    .map((f) => { let s = ''; for (const b of f.bytes) s += String.fromCharCode(b); return btoa(s); })))
    .map((data) => Buffer.from(data, 'base64'));
  const expected = await editorFiles();
  assert.equal(await page.evaluate(() => document.getElementById('share').hidden), false, 'Share in the editor');
  await page.click('#share');
  await page.waitFor(() => document.getElementById('share-link').value.includes('#v1.'));
  const link = await value(page, 'share-link');
  assert.match(await page.text('#share-note'), /It carries 2 rooms, made on the demo game/);
  const applied = tool('apply', link, lib.DEMO, path.join(scratch, 'from-editor'));
  assert.equal(applied.status, 0, applied.stderr);
  assertSameGame(readGame(path.join(scratch, 'from-editor')), expected, 'the editor\u2019s work');
  // The room offered alone is the editor's current one.
  const room = await page.evaluate(() => window.vornlensEditor.state().room);
  assert.deepEqual(await page.evaluate(() => [...document.getElementById('share-room').options].map((o) => Number(o.value))),
                   [room]);
  assert.deepEqual(await page.errors(), []);
  await page.close();
});

test('on another base the page asks for its folder, refuses a wrong one and applies the right one', async () => {
  const files = edited(generated, 'tiles of both modes');
  EDITS['one room'](files);
  const dir = writeGame(path.join(scratch, 'generated-edited'), files);
  const made = tool('link', '--page', session.server.origin + '/index.html', generated, dir);
  assert.equal(made.status, 0, made.stderr);
  const page = await openLink(made.stdout.trim());
  assert.equal(await page.evaluate(() => window.vornlensShare.state.waitingForBase), true);
  assert.match(await status(page), /another game than the bundled demo/);
  assert.equal(await page.evaluate(() => window.vornlens.probe.pictures), 0, 'nothing runs before the base is there');
  // The demo's folder is not the base: refused, saying so, and the link waits on.
  await pick(page, lib.DEMO);
  await page.waitFor(() => window.vornlensShare.state.refused !== '');
  assert.match(await status(page), /is not the game the link was made on/);
  assert.match(await status(page), /Nothing was applied/);
  assert.equal(await page.evaluate(() => window.vornlens.probe.pictures), 0);
  // The right folder, its names in another case.
  const mixed = path.join(scratch, 'Generated Base');
  fs.mkdirSync(mixed);
  for (const name of GAME_FILES) fs.copyFileSync(path.join(generated, name), path.join(mixed, name.toLowerCase()));
  const name = await pick(page, mixed);
  await page.waitFor(() => window.vornlensShare.state.opened === 1);
  assertSameGame(await shownGame(page), files, 'the link on the generated game');
  assert.ok((await status(page)).includes(name), await status(page));
  assert.deepEqual(await page.errors(), []);
  await page.close();
});

// ---- Broken links ------------------------------------------------------------------------------

// The digest as docs/share-links.md gives it, worked out here on its own.
function digestOf(files) {
  const hash = crypto.createHash('sha256');
  for (const bytes of files) {
    const length = Buffer.alloc(8);
    length.writeBigUInt64LE(BigInt(bytes.length));
    hash.update(length);
    hash.update(bytes);
  }
  return hash.digest().subarray(0, 16);
}
const base64url = (bytes) => Buffer.from(bytes).toString('base64url');
const linkOf = (payload) => '#v1.' + base64url(zlib.deflateRawSync(Buffer.from(payload)));

test('broken links are refused with their sentence, by the page and by the tool alike, and nothing is applied', async () => {
  const demo = readGame(lib.DEMO);
  const payload = (...changes) => [1, ...digestOf(demo), ...changes];
  const good = tool('link', '--page', 'p', lib.DEMO, writeGame(path.join(scratch, 'broken-base'), edited(lib.DEMO, 'one room')))
    .stdout.trim().slice(1);  // '#v1....'
  assert.equal(good.slice(0, 4), '#v1.');
  const data = Buffer.from(good.slice(4), 'base64url');
  const cases = [
    ['cut short', good.slice(0, good.length - 8), /cut short/],
    ['cut inside a character group', good.slice(0, 4 + 4 * Math.floor((good.length - 6) / 4) + 1), /ends inside a character group/],
    ['a bad character', good.slice(0, 20) + '*' + good.slice(21), /is none of a link's letters/],
    ['an unknown version', '#v2.' + good.slice(4), /it is of version 2; this Vornlens opens version 1 links/],
    ['no version', '#vx', /it is no Vornlens share link/],
    ['damaged deflate', '#v1.' + base64url(Buffer.concat([Buffer.from([0xff]), data.subarray(1)])), /its compressed data is damaged/],
    // WebKit's inflater tells neither of these two from the other; the page says so.
    ['bytes after the deflate stream', '#v1.' + base64url(Buffer.concat([data, Buffer.from([0])])),
      /bytes follow the end of its compressed data|stops short or goes on past its end/],
    ['deflate data cut short', '#v1.' + base64url(data.subarray(0, data.length - 6)), /stops short/],
    ['a deflate bomb', linkOf(Buffer.alloc(4 << 20)), /unpacks to more than 28574 bytes/],
    ['cells past the end', linkOf(payload(1, 4, 20, 0, 1, 0)), /inside the cells of room 4/],
    ['a record past the end', linkOf(payload(0, 1, 3, 9, 9)), /inside record 3 of the 16-colour tiles/],
    ['room 26', linkOf(payload(1, 26, 1, 0, 1, 0, 0, 0)), /room 26 does not exist/],
    ['cell 200', linkOf(payload(1, 4, 1, 200, 1, 0, 0, 0)), /cell 200 of room 4 does not exist/],
    ['record 68', linkOf(payload(0, 0, 1, 68)), /record 68 of the 4-colour tiles does not exist/],
    ['payload version 9', linkOf([9]), /its changes are of version 9/],
    ['a link far too long', '#v1.' + 'A'.repeat(120000), /a link holds at most 54614/],
  ];
  const out = writeGame(path.join(scratch, 'untouched'), demo);
  const page = await lib.openPage(session.browser, session.server.origin + '/');
  for (const [what, link, sentence] of cases) {
    await page.evaluate(() => {
      window.vornlensShare.state.refused = '';
      window.vornlens.probe.game = 'before';
    });
    await page.evaluate((l) => { window.location.hash = l.slice(1); }, link);
    await page.waitFor(() => window.vornlensShare.state.refused !== '', { timeout: 10000 })
      .catch(() => assert.fail(`${what}: not refused: ${link.slice(0, 60)}`));
    const text = await status(page);
    assert.match(text, /^This link cannot be opened: /, what);
    assert.match(text, sentence, `${what} in the page: ${text}`);
    assert.equal(await page.evaluate(() => window.vornlens.probe.game), 'before', `${what}: a game was started`);
    assert.equal(await page.evaluate(() => window.vornlensShare.state.opened), 0, what);
    const applied = tool('apply', link, lib.DEMO, out);
    assert.equal(applied.status, 5, `${what} with the tool: ${applied.stdout}`);
    assert.match(applied.stderr, /^failure 5: link: /, what);
    assert.match(applied.stderr, sentence, `${what} with the tool: ${applied.stderr}`);
    assertSameGame(readGame(out), demo, `${what}: OUT_DIR`);
  }
  assert.deepEqual(await page.errors(), []);
  await page.close();
});
