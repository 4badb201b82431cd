// Share links in the page (docs/share-links.md): opening a link from the address, and the Share
// button. The payload, its checks and the base's digest are the program's own code (ShareCodec.cpp),
// called in an instance of the program that runs nothing; this file deflates and inflates with the
// browser's CompressionStream and DecompressionStream ('deflate-raw'), as the desktop tool does with
// zlib. Nothing leaves the page: the part of an address after "#" is never sent to a server.
//
// The entry point for an editor: window.vornlensShare.share({base, edited, room}) shows the link of
// the changes from `base` to `edited` (each five Uint8Arrays in the order of GAME_FILES) and offers
// `room` (1 ... 25) alone; an editor that sets window.vornlensShare.source to a function returning
// that record makes the Share button share its work.
'use strict';

(function () {
  // In the program's order of the game files (GameFileTable).
  const GAME_FILES = [@VORN_GAME_FILES_JS@];  // filled in by the build from the program's table
  const DEMO_DIR = '/demo';
  const CHAT_LIMIT = 2000;  // characters: common chat services cut links past this

  const $ = (id) => document.getElementById(id);
  const statusLine = () => $('status');
  const encoder = new TextEncoder();

  class ShareError extends Error {}

  // What tests read: the last link opened or refused, and the last one made.
  const state = { opened: 0, refused: '', waitingForBase: false, made: '' };

  // ---- The program's codec ------------------------------------------------------------------------

  let codecInstance = null;
  function codec() {
    if (!codecInstance) {
      codecInstance = createVornlens({ noInitialRun: true, print: () => {}, printErr: () => {} });
    }
    return codecInstance;
  }

  function messageOf(m) { return m.UTF8ToString(m._vorn_share_message()); }
  function check(m, status) {
    if (status !== 0) throw new ShareError(messageOf(m));
  }
  // Calls fn(pointer, length) with `bytes` copied into the module's memory.
  function withBytes(m, bytes, fn) {
    const pointer = m._malloc(Math.max(bytes.length, 1));
    if (!pointer) throw new ShareError('out of memory');
    m.HEAPU8.set(bytes, pointer);
    try {
      return fn(pointer, bytes.length);
    } finally {
      m._free(pointer);
    }
  }
  function withText(m, text, fn) {
    const bytes = encoder.encode(text);
    const terminated = new Uint8Array(bytes.length + 1);
    terminated.set(bytes);
    return withBytes(m, terminated, (pointer) => fn(pointer));
  }
  const copyOut = (m, pointer, length) => m.HEAPU8.slice(pointer, pointer + length);
  const result = (m) => copyOut(m, m._vorn_share_result(), m._vorn_share_result_length());

  function setGame(m, which, files) {
    files.forEach((bytes, kind) => withBytes(m, bytes, (p, n) => check(m, m._vorn_share_set_file(which, kind, p, n))));
  }
  function editedGame(m) {
    return GAME_FILES.map((_, kind) => copyOut(m, m._vorn_share_file(1, kind), m._vorn_share_file_length(1, kind)));
  }
  function demoGame(m) { return GAME_FILES.map((name) => m.FS.readFile(DEMO_DIR + '/' + name)); }

  // ---- Deflate ------------------------------------------------------------------------------------

  async function deflateRaw(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // Inflates into at most `limit` bytes: reading stops, and the link is refused, once more come out.
  async function inflateRaw(bytes, limit) {
    const inflater = new DecompressionStream('deflate-raw');
    const writer = inflater.writable.getWriter();
    writer.write(bytes).catch(() => {});
    writer.close().catch(() => {});
    const reader = inflater.readable.getReader();
    const chunks = [];
    let total = 0;
    for (;;) {
      let chunk;
      try {
        chunk = await reader.read();
      } catch (error) {
        // The engines' own texts: Chromium's "...truncated" and "Junk found after end...", Firefox's
        // "...ended without reaching the stream end" and "Unexpected input after the end...";
        // WebKit says "Extra bytes past the end" for both.
        const text = String(error && error.message);
        if (/truncat|ended without/i.test(text)) throw new ShareError('link: its compressed data stops short: the link was cut short');
        if (/junk|after (the )?end/i.test(text)) {
          throw new ShareError('link: bytes follow the end of its compressed data: the link was changed');
        }
        if (/extra bytes/i.test(text)) {
          throw new ShareError('link: its compressed data stops short or goes on past its end: the link was cut short ' +
                               'or changed');
        }
        throw new ShareError('link: its compressed data is damaged: the link was changed on the way');
      }
      if (chunk.done) break;
      total += chunk.value.length;
      if (total > limit) {
        reader.cancel().catch(() => {});
        throw new ShareError('link: its data unpacks to more than ' + limit + ' bytes, more than any link holds');
      }
      chunks.push(chunk.value);
    }
    const out = new Uint8Array(total);
    let at = 0;
    for (const chunk of chunks) {
      out.set(chunk, at);
      at += chunk.length;
    }
    return out;
  }

  // ---- A game's five files -------------------------------------------------------------------------

  // Byte order of the names' UTF-8, as the desktop sorts a folder's entries.
  function compareNames(a, b) {
    const x = encoder.encode(a);
    const y = encoder.encode(b);
    for (let i = 0; i < Math.min(x.length, y.length); i++) if (x[i] !== y[i]) return x[i] - y[i];
    return x.length - y.length;
  }
  // The five files among a folder's [{name, bytes}] as the program picks them: the exact name, else
  // the first in byte order of those equal to it in any case of letters. Names the missing ones.
  function pickGameFiles(files) {
    const picked = [];
    const missing = [];
    for (const wanted of GAME_FILES) {
      let file = files.find((f) => f.name === wanted);
      if (!file) {
        const same = files.filter((f) => f.name.toUpperCase() === wanted.toUpperCase());
        same.sort((a, b) => compareNames(a.name, b.name));
        file = same[0];
      }
      if (file) picked.push(file.bytes); else missing.push(wanted);
    }
    return { picked, missing };
  }
  const asFolderFiles = (game) => game.map((bytes, kind) => ({ name: GAME_FILES[kind], bytes }));

  // ---- Opening a link ------------------------------------------------------------------------------

  let waiting = null;  // a decoded link whose base is not the demo: {payload, link}

  function sentence(error) {
    const text = String(error && error.message ? error.message : error);
    return text.startsWith('link: ') ? text.slice(6) : text;
  }
  function refuse(why) {
    state.refused = why;
    state.waitingForBase = false;
    waiting = null;
    statusLine().textContent = 'This link cannot be opened: ' + why + '. Nothing was applied.';
  }

  function startEdited(m, base, label, baseName) {
    check(m, m._vorn_share_apply());
    const edited = editedGame(m);
    state.opened++;
    state.refused = '';
    state.waitingForBase = false;
    waiting = null;
    window.vornlens.start({ name: 'link', label, files: asFolderFiles(edited), base, baseName });
  }

  async function openLink(link) {
    state.refused = '';
    waiting = null;
    const m = await codec();
    let payload;
    try {
      // The program refuses a link past its largest; one far past it is not even copied over.
      const largest = m._vorn_share_largest_link_data();
      if (link.length > 2 * largest) {
        throw new ShareError('link: its data is ' + link.length + ' characters long; a link holds at most ' + largest);
      }
      withText(m, link, (p) => check(m, m._vorn_share_read_link(p)));
      payload = await inflateRaw(result(m), m._vorn_share_largest_payload());
      withBytes(m, payload, (p, n) => check(m, m._vorn_share_decode_payload(p, n)));
      const demo = demoGame(m);
      setGame(m, 0, demo);
      if (m._vorn_share_base_matches()) {
        startEdited(m, demo, 'the room set of the link, on the demo game', 'the demo game');
        return;
      }
    } catch (error) {
      if (!(error instanceof ShareError)) throw error;
      refuse(sentence(error));
      return;
    }
    waiting = { payload, link };
    state.waitingForBase = true;
    statusLine().textContent = 'This link was made on another game than the bundled demo. Open that game\u2019s ' +
                               'folder (\u201cOpen game folder\u2026\u201d, or drop it here) to apply the link; ' +
                               'nothing is applied unless the folder is that game.';
  }

  // A folder opened while a link waits for its base: applied when it is that game, refused if not.
  // Returns true when the folder was taken for the link.
  function takeFolder(game) {
    if (!waiting) return false;
    const held = waiting;
    (async () => {
      const m = await codec();
      const { picked, missing } = pickGameFiles(game.files);
      const folder = '\u201c' + game.name + '\u201d';
      if (missing.length) {
        statusLine().textContent = 'The folder ' + folder + ' lacks ' + missing.join(', ') +
                                   '; the link waits for the folder of the game it was made on.';
        return;
      }
      withBytes(m, held.payload, (p, n) => check(m, m._vorn_share_decode_payload(p, n)));
      const wanted = messageOf(m);
      setGame(m, 0, picked);
      if (!m._vorn_share_base_matches()) {
        check(m, m._vorn_share_base_digest());
        state.refused = 'the folder ' + folder + ' is not the game the link was made on';
        statusLine().textContent = 'The folder ' + folder + ' is not the game the link was made on (its files\u2019 ' +
                                   'digest is ' + messageOf(m) + ', the link\u2019s ' + wanted + '). Nothing was ' +
                                   'applied; open the folder of that game.';
        return;
      }
      startEdited(m, picked, 'the room set of the link, on the game folder ' + folder, 'the game folder ' + folder);
    })().catch((error) => refuse(sentence(error)));
    return true;
  }

  function linkInAddress() {
    const hash = window.location.hash;
    return /^#v/.test(hash) ? hash : '';
  }

  // Called by the page when it starts: true when the address carries a link, which then starts the
  // viewer itself (or says why not).
  function startFromAddress() {
    const link = linkInAddress();
    if (!link) return false;
    openLink(link).catch((error) => refuse(sentence(error)));
    return true;
  }
  window.addEventListener('hashchange', () => {
    const link = linkInAddress();
    if (link) openLink(link).catch((error) => refuse(sentence(error)));
  });

  // ---- Making a link ------------------------------------------------------------------------------

  const panel = () => $('share-panel');

  async function makeLink(base, edited, room) {
    const m = await codec();
    setGame(m, 0, base);
    setGame(m, 1, edited);
    check(m, m._vorn_share_make_payload(room || 0));
    const [roomCount, recordCount, numbers] = messageOf(m).split(' ');
    const rooms = Number(roomCount);
    const records = Number(recordCount);
    const changedRooms = numbers ? numbers.split(',').map(Number) : [];
    const compressed = await deflateRaw(result(m));
    const page = window.location.href.split('#')[0];
    withText(m, page, (p) => withBytes(m, compressed, (c, n) => check(m, m._vorn_share_write_link(p, c, n))));
    return { link: messageOf(m), rooms, records, changedRooms };
  }

  // The base of what the page shows, kept as each game starts: the game a link was opened on, else
  // the game as it was opened (null: the demo). The editor's Play starts its files as a game of its
  // own, which keeps the base of the game it edits.
  let openedBase = null;
  document.addEventListener('vornlens-game', (event) => {
    const game = event.detail;
    if (game.fromEditor) return;
    if (game.base) openedBase = { files: game.base, name: game.baseName || 'the link\u2019s base game' };
    else if (game.files) openedBase = { files: pickGameFiles(game.files).picked, name: 'the game folder as opened' };
    else openedBase = null;
  });

  // What the Share button shares: the editor's work while it edits or plays it, else the game shown;
  // against the demo when the changes are all a link carries (everyone has the demo), else against
  // the game's own base.
  async function currentSource() {
    if (typeof api.source === 'function') return api.source();
    const m = await codec();
    const demo = demoGame(m);
    const game = window.vornlens.game();
    const editor = window.vornlensEditor;
    let edited = null;
    let room = 0;
    if (editor && (editor.state().editing || (game && game.fromEditor))) {
      const files = editor.files();
      if (files) {
        edited = pickGameFiles(files).picked;
        room = editor.state().room;
      }
    }
    if (!edited && game && game.files) {
      const { picked, missing } = pickGameFiles(game.files);
      if (missing.length) throw new ShareError('the game shown lacks ' + missing.join(', '));
      edited = picked;
    }
    const bases = [{ files: demo, name: 'the demo game' }];
    if (openedBase && openedBase.files.length === GAME_FILES.length) bases.push(openedBase);
    return { edited: edited || demo, bases, room };
  }

  // The link of `source` against the first of its bases that it differs from only in what a link
  // carries; the last base's refusal when none.
  async function makeLinkOnSomeBase(source, room) {
    const bases = source.bases || [{ files: source.base, name: 'its base' }];
    let refusal = null;
    for (const base of bases) {
      try {
        const made = await makeLink(base.files, source.edited, room);
        return { ...made, baseName: base.name };
      } catch (error) {
        if (!(error instanceof ShareError)) throw error;
        refusal = error;
      }
    }
    throw refusal;
  }

  let shown = null;  // the source of the link in the panel, for "this room only"
  let shownRooms = [];  // the rooms its whole link changes

  async function share(source, onlyRoom) {
    shown = source;
    panel().hidden = false;
    const note = $('share-note');
    const output = $('share-link');
    const offer = $('share-room-offer');
    let made;
    try {
      made = await makeLinkOnSomeBase(source, onlyRoom);
    } catch (error) {
      if (!(error instanceof ShareError)) throw error;
      output.value = '';
      offer.hidden = true;
      note.textContent = 'No link can be made: ' + sentence(error) + '.';
      return;
    }
    state.made = made.link;
    output.value = made.link;
    let copied = false;
    try {
      await navigator.clipboard.writeText(made.link);
      copied = true;
    } catch (error) {
      copied = false;  // no permission: the link stays selected for the user to copy
    }
    output.focus();
    output.select();
    const what = made.rooms === 0 && made.records === 0
      ? 'It carries no changes: the game shown is ' + made.baseName + ' as it is.'
      : 'It carries ' + made.rooms + (made.rooms === 1 ? ' room' : ' rooms') +
        (made.records ? ' and ' + made.records + (made.records === 1 ? ' tile record' : ' tile records') : '') +
        ', made on ' + made.baseName + '.';
    let text = 'The link is ' + made.link.length.toLocaleString('en') + ' characters long' +
               (copied ? ' and copied.' : '; select it and copy it.') + ' ' + what +
               ' It is a snapshot: later changes are not in it.';
    if (made.link.length > CHAT_LIMIT && !onlyRoom) {
      text += ' Past ' + CHAT_LIMIT.toLocaleString('en') + ' characters many chat services cut links: ' +
              'share one room only to make it shorter.';
    }
    note.textContent = text;
    if (!onlyRoom) shownRooms = made.changedRooms;
    offerRooms(source, onlyRoom, made.link.length > CHAT_LIMIT);
  }

  // "This room only": the editor's current room, else the rooms the whole link changes.
  function offerRooms(source, onlyRoom, long) {
    const offer = $('share-room-offer');
    const select = $('share-room');
    select.textContent = '';
    const rooms = source.room ? [source.room] : shownRooms;
    for (const room of rooms) {
      const option = document.createElement('option');
      option.value = String(room);
      option.textContent = 'room ' + room;
      select.append(option);
    }
    if (onlyRoom) select.value = String(onlyRoom);
    offer.hidden = !(long || onlyRoom || rooms.length > 1) || rooms.length === 0;
  }

  function wireButtons() {
    $('share').addEventListener('click', (event) => {
      event.currentTarget.blur();
      currentSource().then((source) => share(source, 0))
        .catch((error) => { panel().hidden = false; $('share-note').textContent = 'No link can be made: ' + sentence(error) + '.'; });
    });
    $('share-room-only').addEventListener('click', () => {
      if (shown) share(shown, Number($('share-room').value)).catch(() => {});
    });
    $('share-close').addEventListener('click', () => { panel().hidden = true; });
    // The panel's own keys are not the viewer's.
    panel().addEventListener('keydown', (event) => event.stopPropagation());
    // The demo chosen instead: a link that waited for its base is dropped.
    $('demo').addEventListener('click', () => { waiting = null; state.waitingForBase = false; });
    // Whether there is anything to share changes with the game shown and with the editor's mode,
    // which it marks on the body's classes.
    document.addEventListener('vornlens-game', () => setTimeout(showShareButton));
    new MutationObserver(showShareButton).observe(document.body, { attributes: true, attributeFilter: ['class'] });
    showShareButton();
  }

  // Share is offered where it can carry something: the editor's work, a folder, a link's game. On
  // the demo as it comes there is nothing to share, and the bar keeps its room for the others.
  function showShareButton() {
    const game = window.vornlens && window.vornlens.game();
    const editor = window.vornlensEditor;
    const editing = Boolean(editor && (editor.state().editing || (game && game.fromEditor)));
    $('share').hidden = !(typeof api.source === 'function' || editing || (game && game.files));
    if ($('share').hidden) panel().hidden = true;
  }

  const api = {
    state,
    source: null,
    share: (source) => share(source, 0),
    makeLink,
    openLink,
    startFromAddress,
    takeFolder,
  };
  window.vornlensShare = api;
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', wireButtons);
  else wireButtons();
})();
