// The room editor of the page: Edit beside Play, on the demo game or a picked folder. The game's
// files are held and edited by the program's own code (an instance of vornlens.js that never runs
// the viewer), cell words and tile pixels changed in place, so that what is saved is the files'
// bytes with exactly the edited words and bits changed. The pictures are the viewer's own drawing.
// Every action is undoable and kept in IndexedDB at once; a reload offers to go on or discard.
//
// Entry points for other scripts (window.vornlensEditor):
//   files()             the five files as they stand: [{name, bytes}] (copies)
//   loadGame(game)      opens a game in the editor: {name, files: [{name, bytes}]} or {name: 'demo'}
//   openDirectory(dir)  opens a FileSystemDirectoryHandle's game for editing and saving back into it
//   applyEdits(changes) one undoable action of changes [{t:'c', room, cell, to}, {t:'p', mode, record, x, y, to}]
//   edits()             every change since the files were opened, oldest first, in the same form
import { Zip, ZipPassThrough } from 'fflate';

(function () {
  const page = window.vornlens;
  // The names of the program's game file table, in its order (filled in by the build).
  const FILES = VORN_GAME_FILES;
  const ROO = 0;
  const ROOMS = 25;
  const COLUMNS = 16;
  const ROWS = 12;
  const CELL = 16;
  const NO_CELL = -32769;  // the program's answer for a cell its file does not hold
  const MODES = ['16 colours', '4 colours'];
  const MODE_COLOURS = [16, 4];
  const LONG_PRESS_MS = 500;
  const TOOLS = [
    { id: 'pencil', key: 'b', label: 'Pencil', hint: 'click or drag paints (B)' },
    { id: 'fill', key: 'f', label: 'Fill', hint: 'fills the touching cells of one code (F)' },
    { id: 'replace', key: 'a', label: 'Replace all', hint: 'every cell of the code in this room (A)' },
    { id: 'rect', key: 'p', label: 'Rectangle', hint: 'drag a filled rectangle (P)' },
    { id: 'select', key: 'r', label: 'Select', hint: 'drag a rectangle; Ctrl+C, Ctrl+X, Ctrl+V (R)' },
    { id: 'pick', key: 'i', label: 'Pick', hint: 'takes a cell\u2019s code (I, right button or Alt+click)' },
  ];
  const DB_NAME = 'vornlens-editor';
  const DB_STORE = 'session';
  const DB_KEY = 'current';

  const $ = (id) => document.getElementById(id);
  const statusLine = $('status');
  const probe = { paintLatenciesMs: [], saveMs: [], persisted: 0, written: [] };

  let core = null;           // the program's instance that holds the files
  let coreReady = null;      // its promise
  let loadCount = 0;
  let game = null;           // {name, handle?, source}: what the editor holds
  let editing = false;
  let mode = 0;
  let room = 1;
  let showHidden = 0;
  let hideWalk = 0;
  let code = 1;
  let tool = 'pencil';
  let record = 13;
  const colours = [15, 3];
  let undoStack = [];
  let redoStack = [];
  let savedAt = 0;           // undoStack.length when the files were last saved (or opened)
  let savedTop = null;       // the action on top of the stack then
  let cursor = { c: 0, r: 0 };
  let tileCursor = { x: 0, y: 0 };
  let selection = null;      // {c0, r0, c1, r1} inclusive
  let clipboard = null;      // {w, h, codes}
  let gesture = null;        // the pointer gesture under way
  let extraCodes = [];       // codes the rooms hold besides 0 ... 12

  function setStatus(text) { statusLine.textContent = text; }
  function failed(error) { setStatus('The editor failed: ' + (error && error.message ? error.message : error)); }

  // ---- The page's parts ----------------------------------------------------------------------

  function element(tag, attributes = {}, children = []) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes)) {
      if (key === 'text') node.textContent = value;
      else if (key.startsWith('on')) node.addEventListener(key.slice(2), value);
      else node.setAttribute(key, value);
    }
    for (const child of children) node.append(child);
    return node;
  }
  const button = (id, label, title, onclick) => element('button', { type: 'button', id, title, text: label, onclick });

  const editButton = button('edit', 'Edit', 'Edit the rooms and tiles of this game', () => enterEdit().catch(failed));
  const playButton = button('play', 'Play', 'Run the viewer on the work as it stands', () => play());
  // Edit sits with the viewer's keys, Play in the editor's toolbar: the bar's line of controls is
  // full, and a wrapped bar would move the picture whenever the status line changes.
  editButton.classList.add('edit-entry');
  $('touch').append(editButton);

  const roomCanvas = element('canvas', { id: 'edit-room', width: 256, height: 192, tabindex: '0',
                                         'aria-label': 'Room grid: the arrows step the rooms, Shift+arrows move the cell cursor, Space paints' });
  const otherCanvas = element('canvas', { id: 'edit-room-other', width: 256, height: 192, 'aria-hidden': 'true' });
  const hover = element('div', { class: 'edit-mark edit-hover', hidden: '' });
  const cursorMark = element('div', { class: 'edit-mark edit-cursor' });
  const selectionMark = element('div', { class: 'edit-mark edit-selection', hidden: '' });
  const otherHover = element('div', { class: 'edit-mark edit-hover', hidden: '' });
  const modeCaption = element('figcaption');
  const otherCaption = element('figcaption');
  const roomNumber = element('output', { id: 'edit-room-number', 'aria-live': 'off' });
  const revertButton = button('revert-room', 'Put room back', 'Give this room the codes of the file as opened', () => revertRoom());
  const modeSelect = element('select', { id: 'edit-mode', 'aria-label': 'Colours',
                                         onchange: () => { mode = Number(modeSelect.value); repaintAll(); } },
                             MODES.map((name, i) => element('option', { value: String(i), text: name })));
  const hiddenSwitch = element('input', { type: 'checkbox', id: 'edit-switch-1', onchange: () => flipSwitch(1, hiddenSwitch.checked) });
  const walkSwitch = element('input', { type: 'checkbox', id: 'edit-switch-2', onchange: () => flipSwitch(2, walkSwitch.checked) });
  const toolButtons = TOOLS.map((t) => element('button', { type: 'button', 'data-tool': t.id, title: t.label + ': ' + t.hint,
                                                           'aria-pressed': 'false', text: t.label, onclick: () => chooseTool(t.id) }));
  const undoButton = button('undo', 'Undo', 'Undo (Ctrl+Z)', () => undo());
  const redoButton = button('redo', 'Redo', 'Redo (Ctrl+Shift+Z, Ctrl+Y)', () => redo());
  const copyButton = button('copy', 'Copy', 'Copy the selection (Ctrl+C)', () => copySelection(false));
  const cutButton = button('cut', 'Cut', 'Cut the selection to floor (Ctrl+X)', () => copySelection(true));
  const pasteButton = button('paste', 'Paste', 'Paste at the cell cursor (Ctrl+V)', () => paste());
  const downloadButton = button('download', 'Download zip', 'The five files in a zip', () => download());
  const saveButton = button('save-folder', 'Save to folder\u2026', 'Write the changed files into a folder you pick', () => saveToFolder());
  const openButton = button('open-folder', 'Edit a folder\u2026', 'Pick a game folder to edit and save back into', () => pickFolder());
  if (!window.showDirectoryPicker) { saveButton.hidden = true; openButton.hidden = true; }
  const palette = element('div', { id: 'edit-palette', role: 'group', 'aria-label': 'Tile codes' });
  const otherCode = element('input', { type: 'number', id: 'edit-code', min: '-32768', max: '32767', step: '1',
                                       'aria-label': 'Any code', title: 'Any code: cells may hold codes the viewer draws nothing for',
                                       onchange: () => { const n = Math.trunc(Number(otherCode.value)); if (n >= -32768 && n <= 32767) chooseCode(n); } });
  const overview = element('div', { id: 'edit-overview', role: 'group', 'aria-label': 'The 25 rooms' });
  const overviewCanvases = [];
  for (let n = 1; n <= ROOMS; n++) {
    const canvas = element('canvas', { width: 256, height: 192 });
    const entry = element('button', { type: 'button', 'data-room': String(n), title: 'Room ' + n, onclick: () => goToRoom(n) },
                          [canvas, element('span', { text: String(n) })]);
    overviewCanvases.push({ entry, canvas });
    overview.append(entry);
  }
  const recordSelect = element('select', { id: 'edit-record', 'aria-label': 'Tile record',
                                           onchange: () => { record = Number(recordSelect.value); repaintTile(); } });
  const tileCanvas = element('canvas', { id: 'edit-tile-pixels', width: 16, height: 16, tabindex: '0',
                                         'aria-label': 'Tile pixels: arrows move, Space paints, right button picks' });
  const tileCursorMark = element('div', { class: 'edit-mark edit-cursor edit-tile-cursor' });
  const tileOther = element('canvas', { id: 'edit-tile-other', width: 16, height: 16 });
  const tileColours = element('div', { id: 'edit-colours', role: 'group', 'aria-label': 'Colours' });
  const tileCaption = element('span', { class: 'edit-note' });
  const tileOtherCaption = element('span', { class: 'edit-note' });

  const editor = element('section', { id: 'editor', 'aria-label': 'Room editor', hidden: '' }, [
    element('div', { id: 'edit-toolbar', role: 'toolbar', 'aria-label': 'Editor' }, [
      element('span', { class: 'edit-group' }, [playButton]),
      element('span', { class: 'edit-group' }, toolButtons),
      element('span', { class: 'edit-group' }, [undoButton, redoButton, copyButton, cutButton, pasteButton]),
      element('span', { class: 'edit-group' }, [
        button('room-previous', '\u2190', 'Previous room (Left or Up)', () => goToRoom(room > 1 ? room - 1 : ROOMS)),
        element('span', { text: 'Room ' }), roomNumber,
        button('room-next', '\u2192', 'Next room (Right or Down)', () => goToRoom(room < ROOMS ? room + 1 : 1)),
        revertButton]),
      element('span', { class: 'edit-group' }, [
        modeSelect,
        element('label', { title: 'Switch 1 (key 1)' }, [hiddenSwitch, ' hidden walls']),
        element('label', { title: 'Switch 2 (key 2)' }, [walkSwitch, ' walk-through as frames'])]),
      element('span', { class: 'edit-group', id: 'edit-files' }, [downloadButton, saveButton, openButton]),
    ]),
    element('div', { id: 'edit-body' }, [
      element('div', { id: 'edit-rooms' }, [
        element('figure', {}, [element('div', { class: 'edit-grid' }, [roomCanvas, selectionMark, hover, cursorMark]), modeCaption]),
        element('figure', {}, [element('div', { class: 'edit-grid' }, [otherCanvas, otherHover]), otherCaption]),
      ]),
      element('div', { id: 'edit-side' }, [
        element('h2', { text: 'Codes' }), palette, element('label', { class: 'edit-note' }, ['Any code ', otherCode]),
        element('h2', { text: 'Tile' }),
        element('div', { id: 'edit-tile' }, [
          element('label', {}, ['Record ', recordSelect]),
          element('div', { class: 'edit-tile-pair' }, [
            element('figure', {}, [element('div', { class: 'edit-grid edit-tile-grid' }, [tileCanvas, tileCursorMark]), tileCaption]),
            element('figure', {}, [tileOther, tileOtherCaption])]),
          tileColours]),
      ]),
    ]),
    element('h2', { text: 'Rooms' }), overview,
  ]);
  const resumeBar = element('div', { id: 'edit-resume', role: 'alert', hidden: '' });
  document.body.insertBefore(editor, $('bar'));
  document.body.insertBefore(resumeBar, $('bar'));

  // ---- The program's instance -----------------------------------------------------------------

  function startCore() {
    if (!coreReady) {
      coreReady = createVornlens({ noInitialRun: true, print: () => {}, printErr: () => {}, vornPage: {} })
        .then((instance) => { core = instance; return instance; });
    }
    return coreReady;
  }
  const heap = () => core.HEAPU8;
  // The program's RGBA buffer as an ImageData, without a copy: put at once, before the next call.
  function rgbaOf(pointer, width, height) {
    return new ImageData(new Uint8ClampedArray(heap().buffer, pointer, width * height * 4), width, height);
  }
  function fileBytes(kind) {
    const pointer = core._vorn_edit_file_bytes(kind);
    return heap().slice(pointer, pointer + core._vorn_edit_file_size(kind));
  }
  // The five files as the program's codec builds them from the edits.
  function files() {
    const status = core._vorn_edit_build();
    if (status !== 0) throw new Error(core.UTF8ToString(core._vorn_edit_failure_text()) + ' (failure ' + status + ')');
    return FILES.map((_, kind) => ({ name: core.UTF8ToString(core._vorn_edit_file_name(kind)), bytes: fileBytes(kind) }));
  }

  // Loads a game's files into the instance: {files: [{name, bytes}]}, or the demo the build embeds.
  // Returns null, or {code, text} of the failure.
  async function loadIntoCore(source) {
    await startCore();
    let directory = '/demo';
    if (source.files) {
      directory = '/edit-' + (++loadCount);
      core.FS.mkdir(directory);
      for (const file of source.files) core.FS.writeFile(directory + '/' + file.name, file.bytes);
    }
    const status = core.ccall('vorn_edit_load', 'number', ['string'], [directory]);
    if (status === 0) return null;
    const text = core.UTF8ToString(core._vorn_edit_failure_text()).split(directory + '/').join('');
    return { code: status, text };
  }

  // ---- Drawing ------------------------------------------------------------------------------

  function drawRoom(canvas, drawMode, n) {
    const pointer = core._vorn_edit_draw_room(drawMode, n, showHidden, hideWalk);
    if (pointer) canvas.getContext('2d').putImageData(rgbaOf(pointer, 256, 192), 0, 0);
  }
  function placeMark(mark, c0, r0, c1, r1) {
    mark.style.left = (100 * c0 / COLUMNS) + '%';
    mark.style.top = (100 * r0 / ROWS) + '%';
    mark.style.width = (100 * (c1 - c0 + 1) / COLUMNS) + '%';
    mark.style.height = (100 * (r1 - r0 + 1) / ROWS) + '%';
  }
  // The edited grid at once; the other mode's and the overview's in the next frame, once for all the
  // edits of that frame.
  let laterFrame = 0;
  function repaintRoom() {
    drawRoom(roomCanvas, mode, room);
    if (!laterFrame) {
      laterFrame = requestAnimationFrame(() => {
        laterFrame = 0;
        drawRoom(otherCanvas, 1 - mode, room);
        drawRoom(overviewCanvases[room - 1].canvas, mode, room);
        markChanged(room);
      });
    }
  }
  function markChanged(n) {
    const changed = core._vorn_edit_room_changed(n) === 1;
    overviewCanvases[n - 1].entry.classList.toggle('changed', changed);
    overviewCanvases[n - 1].entry.title = 'Room ' + n + (changed ? ' (changed)' : '');
    if (n === room) revertButton.disabled = !changed;
  }
  function repaintOverview() {
    for (let n = 1; n <= ROOMS; n++) {
      drawRoom(overviewCanvases[n - 1].canvas, mode, n);
      markChanged(n);
      overviewCanvases[n - 1].entry.setAttribute('aria-current', n === room ? 'true' : 'false');
    }
  }
  function collectCodes() {
    const seen = new Set();
    for (let n = 1; n <= ROOMS; n++) {
      for (let cell = 0; cell < COLUMNS * ROWS; cell++) {
        const value = core._vorn_edit_cell(n, cell, 0);
        if (value !== NO_CELL && (value < 0 || value > 12)) seen.add(value);
      }
    }
    if (code < 0 || code > 12) seen.add(code);
    return [...seen].sort((a, b) => a - b);
  }
  function codeName(value) { return core.UTF8ToString(core._vorn_edit_code_name(value)) || 'drawn as nothing'; }
  // Every code with its picture as the room view draws it in this room: 8 and 9 as their overlays;
  // a code drawn as nothing shows its number.
  function repaintPalette() {
    extraCodes = collectCodes();
    const codes = [...Array(13).keys(), ...extraCodes];
    palette.textContent = '';
    for (const value of codes) {
      const canvas = element('canvas', { width: 16, height: 16 });
      const pointer = core._vorn_edit_draw_cell(mode, room, value, value === 8 ? 1 : showHidden, value === 9 ? 1 : hideWalk);
      if (pointer) canvas.getContext('2d').putImageData(rgbaOf(pointer, 16, 16), 0, 0);
      const drawn = value >= 1 && value <= 12;
      const entry = element('button', { type: 'button', 'data-code': String(value), title: value + ': ' + codeName(value),
                                        'aria-pressed': value === code ? 'true' : 'false',
                                        'aria-label': 'code ' + value + ', ' + codeName(value) },
                            drawn ? [canvas] : [canvas, element('span', { class: 'edit-number', text: String(value) })]);
      entry.addEventListener('click', () => chooseCode(value));
      palette.append(entry);
    }
  }
  function paletteColour(drawMode, index) {
    const pointer = core._vorn_edit_palette(drawMode);
    const b = heap().subarray(pointer + 4 * index, pointer + 4 * index + 3);
    return 'rgb(' + b[0] + ',' + b[1] + ',' + b[2] + ')';
  }
  function drawRecord(canvas, drawMode) {
    const pointer = core._vorn_edit_record_pixels(drawMode, record, 0);
    const context = canvas.getContext('2d');
    if (!pointer) {
      context.fillStyle = '#000';
      context.fillRect(0, 0, 16, 16);
      return false;
    }
    const pixels = heap().slice(pointer, pointer + 256);
    const palettePointer = core._vorn_edit_palette(drawMode);
    const rgb = heap().slice(palettePointer, palettePointer + 64);
    const image = new ImageData(16, 16);
    for (let i = 0; i < 256; i++) image.data.set(rgb.subarray(4 * pixels[i], 4 * pixels[i] + 4), 4 * i);
    context.putImageData(image, 0, 0);
    return true;
  }
  function repaintTile() {
    const editable = drawRecord(tileCanvas, mode);
    const otherEditable = drawRecord(tileOther, 1 - mode);
    tileCaption.textContent = MODES[mode] + (editable ? '' : ': not a 16 \u00d7 16 tile, not editable');
    tileOtherCaption.textContent = MODES[1 - mode] + (otherEditable ? '' : ': not a 16 \u00d7 16 tile');
    tileCanvas.classList.toggle('locked', !editable);
    tileCursorMark.style.left = (100 * tileCursor.x / 16) + '%';
    tileCursorMark.style.top = (100 * tileCursor.y / 16) + '%';
    tileCursorMark.style.width = tileCursorMark.style.height = (100 / 16) + '%';
    tileColours.textContent = '';
    for (let k = 0; k < MODE_COLOURS[mode]; k++) {
      const swatch = element('button', { type: 'button', 'data-colour': String(k), title: 'Colour ' + k,
                                         'aria-pressed': k === colours[mode] ? 'true' : 'false',
                                         'aria-label': 'colour ' + k, onclick: () => { colours[mode] = k; repaintTile(); } });
      swatch.style.background = paletteColour(mode, k);
      tileColours.append(swatch);
    }
  }
  function fillRecordList() {
    recordSelect.textContent = '';
    for (let m = 0; m < 68; m++) {
      if (core._vorn_edit_record_pixels(0, m, 0) || core._vorn_edit_record_pixels(1, m, 0)) {
        const uses = core._vorn_edit_record_uses(m);
        const names = [];
        for (let k = 1; k <= 12; k++) if (uses & (1 << k)) names.push(codeName(k));
        if (uses & (1 << 13)) names.push(m === 10 ? 'way in' : m === 7 ? 'way on' : 'marker');
        recordSelect.append(element('option', { value: String(m), text: m + (names.length ? ': ' + names.join(', ') : '') }));
      }
    }
    recordSelect.value = String(record);
    if (recordSelect.value !== String(record) && recordSelect.options.length) {
      record = Number(recordSelect.options[0].value);
      recordSelect.value = String(record);
    }
  }
  function repaintAll() {
    modeSelect.value = String(mode);
    modeCaption.textContent = MODES[mode];
    otherCaption.textContent = MODES[1 - mode];
    roomNumber.textContent = String(room);
    hiddenSwitch.checked = showHidden === 1;
    walkSwitch.checked = hideWalk === 1;
    drawRoom(roomCanvas, mode, room);
    drawRoom(otherCanvas, 1 - mode, room);
    repaintOverview();
    repaintPalette();
    repaintTile();
    placeMark(cursorMark, cursor.c, cursor.r, cursor.c, cursor.r);
    showSelection();
    updateButtons();
  }
  function updateButtons() {
    undoButton.disabled = !undoStack.length;
    redoButton.disabled = !redoStack.length;
    copyButton.disabled = cutButton.disabled = !selection;
    pasteButton.disabled = !clipboard;
    for (const b of toolButtons) b.setAttribute('aria-pressed', b.dataset.tool === tool ? 'true' : 'false');
  }
  function showSelection(rect = selection) {
    selectionMark.hidden = !rect;
    if (rect) placeMark(selectionMark, rect.c0, rect.r0, rect.c1, rect.r1);
  }

  // ---- Edits --------------------------------------------------------------------------------

  // A change: {t: 'c', room, cell, from, to} or {t: 'p', mode, record, x, y, from, to}.
  function setChange(change, value) {
    if (change.t === 'c') return core._vorn_edit_set_cell(change.room, change.cell, value) === 1;
    return core._vorn_edit_set_pixel(change.mode, change.record, change.x, change.y, value) === 1;
  }
  // Sets one cell, noting the change in `changes`; false for a cell the file does not hold.
  function paintCell(changes, n, cell, value) {
    const from = core._vorn_edit_cell(n, cell, 0);
    if (from === NO_CELL) return false;
    if (from === value) return true;
    const change = { t: 'c', room: n, cell, from, to: value };
    setChange(change, value);
    changes.push(change);
    return true;
  }
  function isDirty() { return undoStack.length !== savedAt || (savedAt > 0 && undoStack[savedAt - 1] !== savedTop); }

  // Ends an action whose changes are made: onto the undo stack, kept, shown.
  function commit(what, changes) {
    if (!changes.length) return;
    undoStack.push({ what, room, changes });
    redoStack = [];
    afterChange(changes);
  }
  function afterChange(changes) {
    const tiles = changes.some((c) => c.t === 'p');
    const rooms = new Set(changes.filter((c) => c.t === 'c').map((c) => c.room));
    if (tiles) {
      repaintAll();
    } else {
      for (const n of rooms) {
        if (n === room) repaintRoom();
        else drawRoom(overviewCanvases[n - 1].canvas, mode, n);
        markChanged(n);
      }
      const before = extraCodes.join(' ');
      if (collectCodes().join(' ') !== before) repaintPalette();
      updateButtons();
    }
    persist();
  }
  function undo() {
    const action = undoStack.pop();
    if (!action) return;
    for (let i = action.changes.length - 1; i >= 0; i--) setChange(action.changes[i], action.changes[i].from);
    redoStack.push(action);
    showActionRoom(action);
    afterChange(action.changes);
    setStatus('Undone: ' + action.what + '.');
  }
  function redo() {
    const action = redoStack.pop();
    if (!action) return;
    for (const change of action.changes) setChange(change, change.to);
    undoStack.push(action);
    showActionRoom(action);
    afterChange(action.changes);
    setStatus('Redone: ' + action.what + '.');
  }
  // An undone paste into another room is seen where it happens.
  function showActionRoom(action) {
    const cellRooms = action.changes.filter((c) => c.t === 'c').map((c) => c.room);
    if (cellRooms.length && !cellRooms.includes(room)) goToRoom(cellRooms[0]);
  }

  const cellOf = (c, r) => r * COLUMNS + c;
  function codeAt(c, r) { return core._vorn_edit_cell(room, cellOf(c, r), 0); }

  function floodFill(c, r, value) {
    const target = codeAt(c, r);
    const changes = [];
    if (target === NO_CELL || target === value) return changes;
    const seen = new Set([cellOf(c, r)]);
    const work = [[c, r]];
    while (work.length) {
      const [x, y] = work.pop();
      paintCell(changes, room, cellOf(x, y), value);
      for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
        const nx = x + dx;
        const ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= COLUMNS || ny >= ROWS || seen.has(cellOf(nx, ny))) continue;
        seen.add(cellOf(nx, ny));
        if (codeAt(nx, ny) === target) work.push([nx, ny]);
      }
    }
    return changes;
  }
  function replaceAll(c, r, value) {
    const target = codeAt(c, r);
    const changes = [];
    if (target === NO_CELL) return changes;
    for (let cell = 0; cell < COLUMNS * ROWS; cell++) {
      if (core._vorn_edit_cell(room, cell, 0) === target) paintCell(changes, room, cell, value);
    }
    return changes;
  }
  const rectOf = (a, b) => ({ c0: Math.min(a.c, b.c), r0: Math.min(a.r, b.r), c1: Math.max(a.c, b.c), r1: Math.max(a.r, b.r) });
  function fillRect(rect, value) {
    const changes = [];
    for (let r = rect.r0; r <= rect.r1; r++) for (let c = rect.c0; c <= rect.c1; c++) paintCell(changes, room, cellOf(c, r), value);
    return changes;
  }
  function copySelection(cut) {
    if (!selection) return;
    const w = selection.c1 - selection.c0 + 1;
    const h = selection.r1 - selection.r0 + 1;
    const codes = [];
    for (let r = selection.r0; r <= selection.r1; r++) for (let c = selection.c0; c <= selection.c1; c++) codes.push(codeAt(c, r));
    if (codes.includes(NO_CELL)) { setStatus('The selection reaches past the end of the room file: nothing copied.'); return; }
    clipboard = { w, h, codes };
    if (cut) commit('cut ' + w + ' \u00d7 ' + h + ' cells in room ' + room, fillRect(selection, 0));
    setStatus((cut ? 'Cut ' : 'Copied ') + w + ' \u00d7 ' + h + ' cells of room ' + room + '.');
    updateButtons();
  }
  function paste() {
    if (!clipboard) return;
    const changes = [];
    for (let r = 0; r < clipboard.h; r++) {
      for (let c = 0; c < clipboard.w; c++) {
        const x = cursor.c + c;
        const y = cursor.r + r;
        if (x < COLUMNS && y < ROWS) paintCell(changes, room, cellOf(x, y), clipboard.codes[r * clipboard.w + c]);
      }
    }
    selection = rectOf(cursor, { c: Math.min(COLUMNS - 1, cursor.c + clipboard.w - 1), r: Math.min(ROWS - 1, cursor.r + clipboard.h - 1) });
    showSelection();
    commit('paste into room ' + room + ' at ' + cursor.c + ',' + cursor.r, changes);
    setStatus('Pasted ' + clipboard.w + ' \u00d7 ' + clipboard.h + ' cells into room ' + room + ' at ' + cursor.c + ',' + cursor.r + '.');
  }
  function revertRoom() {
    const changes = [];
    for (let cell = 0; cell < COLUMNS * ROWS; cell++) {
      const original = core._vorn_edit_cell(room, cell, 1);
      if (original !== NO_CELL) paintCell(changes, room, cell, original);
    }
    commit('room ' + room + ' put back', changes);
    setStatus('Room ' + room + ' has the codes of the file as opened again.');
  }
  // Edits from elsewhere (share links): one undoable action.
  function applyEdits(list, what = 'edits loaded') {
    const changes = [];
    for (const e of list) {
      if (e.t === 'c') {
        paintCell(changes, e.room, e.cell, e.to);
      } else if (e.t === 'p') {
        const from = core._vorn_edit_pixel(e.mode, e.record, e.x, e.y);
        const change = { t: 'p', mode: e.mode, record: e.record, x: e.x, y: e.y, from, to: e.to };
        if (from >= 0 && from !== e.to && setChange(change, e.to)) changes.push(change);
      }
    }
    commit(what, changes);
    return changes.length;
  }

  function chooseTool(id) {
    tool = id;
    if (id !== 'select') { selection = null; showSelection(); }
    updateButtons();
    const t = TOOLS.find((x) => x.id === id);
    setStatus(t.label + ': ' + t.hint + '.');
  }
  function chooseCode(value) {
    code = value;
    if (value < 0 || value > 12) {
      if (!extraCodes.includes(value)) repaintPalette();
    }
    for (const b of palette.querySelectorAll('button')) b.setAttribute('aria-pressed', Number(b.dataset.code) === value ? 'true' : 'false');
    setStatus('Painting with code ' + value + ', ' + codeName(value) + '.');
  }
  function flipSwitch(which, on) {
    if (which === 1) showHidden = on ? 1 : 0;
    else hideWalk = on ? 1 : 0;
    repaintAll();
  }
  function goToRoom(n) {
    room = n;
    selection = tool === 'select' ? selection : null;
    roomNumber.textContent = String(room);
    drawRoom(roomCanvas, mode, room);
    drawRoom(otherCanvas, 1 - mode, room);
    for (let k = 1; k <= ROOMS; k++) overviewCanvases[k - 1].entry.setAttribute('aria-current', k === room ? 'true' : 'false');
    markChanged(room);
    repaintPalette();  // code 1 follows the room's wall style
    describeCell(cursor.c, cursor.r);
  }
  function describeCell(c, r) {
    const value = codeAt(c, r);
    setStatus('room ' + room + ', cell ' + c + ',' + r + ': ' + (value === NO_CELL ? 'past the end of the room file'
      : 'code ' + value + ', ' + codeName(value)));
  }

  // What a tool does at a cell; the pencil's stroke and the rectangles go on over pointer moves.
  function startTool(c, r, pickOnly) {
    cursor = { c, r };
    placeMark(cursorMark, c, r, c, r);
    if (pickOnly || tool === 'pick') {
      const value = codeAt(c, r);
      if (value !== NO_CELL) chooseCode(value);
      return null;
    }
    if (tool === 'pencil') {
      const changes = [];
      if (!paintCell(changes, room, cellOf(c, r), code)) setStatus('Room ' + room + ' lies past the end of the room file: it cannot be edited.');
      repaintRoom();
      return { kind: 'stroke', changes };
    }
    if (tool === 'fill') { commit('fill in room ' + room, floodFill(c, r, code)); return null; }
    if (tool === 'replace') {
      const target = codeAt(c, r);
      commit('code ' + target + ' replaced by ' + code + ' in room ' + room, replaceAll(c, r, code));
      return null;
    }
    return { kind: tool, from: { c, r }, to: { c, r } };
  }
  function moveTool(state, c, r) {
    if (!state) return;
    if (state.kind === 'stroke') {
      if (paintCell(state.changes, room, cellOf(c, r), code)) repaintRoom();
      return;
    }
    state.to = { c, r };
    showSelection(rectOf(state.from, state.to));
  }
  function endTool(state) {
    if (!state) return;
    if (state.kind === 'stroke') { commit('paint in room ' + room, state.changes); return; }
    const rect = rectOf(state.from, state.to);
    if (state.kind === 'rect') {
      showSelection(null);
      commit('rectangle in room ' + room, fillRect(rect, code));
    } else {
      selection = rect;
      showSelection();
      updateButtons();
      setStatus('Selected ' + (rect.c1 - rect.c0 + 1) + ' \u00d7 ' + (rect.r1 - rect.r0 + 1) + ' cells: Ctrl+C copies, Ctrl+X cuts, Ctrl+V pastes at the cell cursor.');
    }
  }

  // ---- Pointer, touch and keys on the grid ------------------------------------------------------

  function cellAt(canvas, event) {
    const box = canvas.getBoundingClientRect();
    const c = Math.floor((event.clientX - box.left) / box.width * COLUMNS);
    const r = Math.floor((event.clientY - box.top) / box.height * ROWS);
    return c >= 0 && r >= 0 && c < COLUMNS && r < ROWS ? { c, r } : null;
  }
  function showHover(at) {
    for (const mark of [hover, otherHover]) {
      mark.hidden = !at;
      if (at) placeMark(mark, at.c, at.r, at.c, at.r);
    }
    if (at) describeCell(at.c, at.r);
  }
  function notePaint(event) {
    const start = event.timeStamp;
    probe.paintLatenciesMs.push(performance.now() - start);
  }
  for (const canvas of [roomCanvas, otherCanvas]) {
    canvas.addEventListener('contextmenu', (event) => event.preventDefault());
    canvas.addEventListener('pointerdown', (event) => {
      const at = cellAt(canvas, event);
      if (!at) return;
      event.preventDefault();
      if (document.activeElement !== roomCanvas) roomCanvas.focus({ preventScroll: true });
      canvas.setPointerCapture(event.pointerId);
      if (event.pointerType === 'touch') {
        // A tap paints; a long press picks. Nothing happens until the finger shows which.
        gesture = { touch: true, at, timer: setTimeout(() => { gesture.picked = true; startTool(at.c, at.r, true); }, LONG_PRESS_MS) };
        return;
      }
      gesture = { state: startTool(at.c, at.r, event.button === 2 || event.altKey) };
      notePaint(event);
    });
    canvas.addEventListener('pointermove', (event) => {
      const at = cellAt(canvas, event);
      showHover(at);
      if (!gesture || !at) return;
      if (gesture.touch) {
        if (gesture.picked) return;
        if (at.c === gesture.at.c && at.r === gesture.at.r) return;
        clearTimeout(gesture.timer);
        gesture = { state: startTool(gesture.at.c, gesture.at.r, false) };
      }
      moveTool(gesture.state, at.c, at.r);
    });
    canvas.addEventListener('pointerleave', () => showHover(null));
    const finish = (event) => {
      if (!gesture) return;
      const ended = gesture;
      gesture = null;
      if (ended.touch) {
        clearTimeout(ended.timer);
        if (!ended.picked && event.type === 'pointerup') endTool(startTool(ended.at.c, ended.at.r, false));
        return;
      }
      endTool(ended.state);
    };
    canvas.addEventListener('pointerup', finish);
    canvas.addEventListener('pointercancel', finish);
  }

  // Space with the rectangle tools marks the first corner, then the second.
  let keyCorner = null;
  function spaceAtCursor() {
    const { c, r } = cursor;
    if (tool === 'rect' || tool === 'select') {
      if (!keyCorner) {
        keyCorner = { kind: tool, from: { c, r }, to: { c, r } };
        showSelection(rectOf(keyCorner.from, keyCorner.to));
        setStatus('First corner at ' + c + ',' + r + ': move the cursor and press Space again.');
      } else {
        keyCorner.to = { c, r };
        const state = keyCorner;
        keyCorner = null;
        endTool(state);
      }
      return;
    }
    endTool(startTool(c, r, false));
  }
  roomCanvas.addEventListener('keydown', (event) => {
    const key = event.key;
    const steps = { ArrowRight: [1, 0], ArrowLeft: [-1, 0], ArrowDown: [0, 1], ArrowUp: [0, -1] };
    if (steps[key] && !event.ctrlKey && !event.metaKey && !event.altKey) {
      event.preventDefault();
      event.stopPropagation();
      if (event.shiftKey) {
        const [dx, dy] = steps[key];
        cursor = { c: Math.min(COLUMNS - 1, Math.max(0, cursor.c + dx)), r: Math.min(ROWS - 1, Math.max(0, cursor.r + dy)) };
        placeMark(cursorMark, cursor.c, cursor.r, cursor.c, cursor.r);
        if (keyCorner) showSelection(rectOf(keyCorner.from, cursor));
        describeCell(cursor.c, cursor.r);
      } else {
        // The viewer's keys: right and down go on, left and up go back, with wrap-around.
        goToRoom(key === 'ArrowRight' || key === 'ArrowDown' ? (room < ROOMS ? room + 1 : 1) : (room > 1 ? room - 1 : ROOMS));
      }
      return;
    }
    if (key === ' ' || key === 'Enter') {
      event.preventDefault();
      event.stopPropagation();
      if (event.altKey) startTool(cursor.c, cursor.r, true);
      else spaceAtCursor();
    }
  });
  tileCanvas.addEventListener('keydown', (event) => {
    const steps = { ArrowRight: [1, 0], ArrowLeft: [-1, 0], ArrowDown: [0, 1], ArrowUp: [0, -1] };
    if (steps[event.key]) {
      event.preventDefault();
      event.stopPropagation();
      const [dx, dy] = steps[event.key];
      tileCursor = { x: Math.min(15, Math.max(0, tileCursor.x + dx)), y: Math.min(15, Math.max(0, tileCursor.y + dy)) };
      repaintTile();
      describePixel(tileCursor.x, tileCursor.y);
    } else if (event.key === ' ' || event.key === 'Enter') {
      event.preventDefault();
      event.stopPropagation();
      setPixel(tileCursor.x, tileCursor.y, event.altKey);
    }
  });

  function describePixel(x, y) {
    const value = core._vorn_edit_pixel(mode, record, x, y);
    setStatus('record ' + record + ' (' + MODES[mode] + '), pixel ' + x + ',' + y + (value < 0 ? ': not editable' : ': colour ' + value));
  }
  let tileStroke = null;
  function setPixel(x, y, pick, stroke = null) {
    const from = core._vorn_edit_pixel(mode, record, x, y);
    if (from < 0) { setStatus('Record ' + record + ' is not a 16 \u00d7 16 tile of the ' + MODES[mode] + ' file: it cannot be edited.'); return; }
    if (pick) { colours[mode] = from; repaintTile(); describePixel(x, y); return; }
    const changes = stroke || [];
    const change = { t: 'p', mode, record, x, y, from, to: colours[mode] };
    if (from !== change.to && setChange(change, change.to)) changes.push(change);
    if (!stroke) commit('pixel ' + x + ',' + y + ' of record ' + record + ' (' + MODES[mode] + ')', changes);
    else { repaintTile(); drawRoom(roomCanvas, mode, room); drawRoom(otherCanvas, 1 - mode, room); }
  }
  function pixelAt(event) {
    const box = tileCanvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) / box.width * 16);
    const y = Math.floor((event.clientY - box.top) / box.height * 16);
    return x >= 0 && y >= 0 && x < 16 && y < 16 ? { x, y } : null;
  }
  tileCanvas.addEventListener('contextmenu', (event) => event.preventDefault());
  tileCanvas.addEventListener('pointerdown', (event) => {
    const at = pixelAt(event);
    if (!at) return;
    event.preventDefault();
    tileCanvas.focus({ preventScroll: true });
    tileCursor = at;
    if (event.button === 2 || event.altKey) { setPixel(at.x, at.y, true); return; }
    tileCanvas.setPointerCapture(event.pointerId);
    tileStroke = [];
    setPixel(at.x, at.y, false, tileStroke);
  });
  tileCanvas.addEventListener('pointermove', (event) => {
    const at = pixelAt(event);
    if (at && tileStroke) setPixel(at.x, at.y, false, tileStroke);
  });
  const endTileStroke = () => {
    if (!tileStroke) return;
    const changes = tileStroke;
    tileStroke = null;
    commit('pixels of record ' + record + ' (' + MODES[mode] + ')', changes);
  };
  tileCanvas.addEventListener('pointerup', endTileStroke);
  tileCanvas.addEventListener('pointercancel', endTileStroke);

  // The editor's keys, wherever the focus is inside it (not in a text field).
  document.addEventListener('keydown', (event) => {
    if (!editing) return;
    const target = event.target;
    if (target && (target.tagName === 'INPUT' && target.type !== 'checkbox') || (target && target.tagName === 'SELECT')) return;
    const key = event.key.toLowerCase();
    const ctrl = event.ctrlKey || event.metaKey;
    if (ctrl && key === 'z') { event.preventDefault(); if (event.shiftKey) redo(); else undo(); return; }
    if (ctrl && key === 'y') { event.preventDefault(); redo(); return; }
    if (ctrl && key === 'c') { event.preventDefault(); copySelection(false); return; }
    if (ctrl && key === 'x') { event.preventDefault(); copySelection(true); return; }
    if (ctrl && key === 'v') { event.preventDefault(); paste(); return; }
    if (ctrl && key === 's') { event.preventDefault(); if (game && game.handle) saveToFolder(); else download(); return; }
    if (ctrl || event.altKey) return;
    const t = TOOLS.find((x) => x.key === key);
    if (t) { event.preventDefault(); chooseTool(t.id); return; }
    if (key === '1' || key === '2') { event.preventDefault(); flipSwitch(Number(key), key === '1' ? !showHidden : !hideWalk); return; }
    if (key === '[' || key === ']') {
      event.preventDefault();
      const codes = [...Array(13).keys(), ...extraCodes];
      const at = Math.max(0, codes.indexOf(code));
      chooseCode(codes[(at + (key === ']' ? 1 : codes.length - 1)) % codes.length]);
      return;
    }
    if (key === 'escape') { selection = null; keyCorner = null; showSelection(); updateButtons(); }
  });

  // ---- Keeping the work -------------------------------------------------------------------

  function openDatabase() {
    return new Promise((resolve, reject) => {
      if (!window.indexedDB) { reject(new Error('no IndexedDB')); return; }
      const request = indexedDB.open(DB_NAME, 1);
      request.onupgradeneeded = () => request.result.createObjectStore(DB_STORE);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }
  async function databaseCall(kind, value) {
    const db = await openDatabase();
    try {
      return await new Promise((resolve, reject) => {
        const transaction = db.transaction(DB_STORE, kind === 'get' ? 'readonly' : 'readwrite');
        const store = transaction.objectStore(DB_STORE);
        const request = kind === 'get' ? store.get(DB_KEY) : kind === 'put' ? store.put(value, DB_KEY) : store.delete(DB_KEY);
        transaction.oncomplete = () => resolve(request.result);
        transaction.onerror = () => reject(transaction.error);
        transaction.onabort = () => reject(transaction.error);
      });
    } finally {
      db.close();
    }
  }
  // After every action: the files as opened and the actions, from which the work is made again.
  let persisting = Promise.resolve();
  function persist() {
    if (!game) return persisting;
    const record = { name: game.name, originals: game.originals, undo: undoStack, redo: redoStack,
                     savedAt, handle: game.handle || null, time: Date.now() };
    persisting = persisting.then(() => databaseCall('put', record))
      .then(() => { probe.persisted++; })
      .catch((error) => {
        // A handle that cannot be kept (some browsers) is dropped rather than the work.
        if (record.handle) { record.handle = null; return databaseCall('put', record).then(() => { probe.persisted++; }); }
        setStatus('The work could not be kept in the browser: ' + error);
        return undefined;
      })
      .catch((error) => setStatus('The work could not be kept in the browser: ' + error));
    return persisting;
  }
  function forget() {
    persisting = persisting.then(() => databaseCall('delete')).catch(() => {});
    return persisting;
  }
  window.addEventListener('beforeunload', (event) => {
    if (game && isDirty()) {
      event.preventDefault();
      event.returnValue = '';
    }
  });

  // ---- Opening a game -----------------------------------------------------------------------

  function describeGame(g) { return g.name === 'demo' && !g.handle ? 'the demo game' : 'the game folder \u201c' + g.name + '\u201d'; }

  // Opens `source` ({name, files?, handle?}) in the editor; the failure screen when it cannot be read.
  async function openInEditor(source, actions = null) {
    const failure = await loadIntoCore(source);
    if (failure) {
      game = null;
      leaveEditor();
      page.stop();
      page.show(rgbaOf(core._vorn_edit_failure_screen(failure.code), 640, 400).data, 640, 400);
      editButton.disabled = true;
      editButton.title = 'This folder cannot be edited';
      setStatus('Failure ' + failure.code + ': the editor cannot read ' + describeGame(source) + ': ' + failure.text +
                '. Nothing can be edited.');
      return false;
    }
    const opened = files();
    game = { name: source.name, handle: source.handle || null, originals: opened, source: page.game() };
    undoStack = [];
    redoStack = [];
    savedAt = 0;
    savedTop = null;
    selection = null;
    clipboard = clipboard || null;
    room = 1;
    cursor = { c: 0, r: 0 };
    if (actions) {
      for (const action of actions.undo) for (const change of action.changes) setChange(change, change.to);
      undoStack = actions.undo;
      redoStack = actions.redo;
      savedAt = Math.min(actions.savedAt || 0, undoStack.length);
      savedTop = savedAt > 0 ? undoStack[savedAt - 1] : null;
      const last = undoStack[undoStack.length - 1];
      if (last) room = last.room;
    }
    fillRecordList();
    showEditor();
    return true;
  }
  function showEditor() {
    editing = true;
    page.stop();
    editor.hidden = false;
    $('stage').hidden = true;
    $('touch').hidden = true;
    document.body.classList.add('editing');
    repaintAll();
    roomCanvas.focus({ preventScroll: true });
    setStatus('Editing ' + describeGame(game) + '. ' + TOOLS.find((t) => t.id === tool).label + ': ' +
              TOOLS.find((t) => t.id === tool).hint + '.');
  }
  function leaveEditor() {
    editing = false;
    editor.hidden = true;
    $('stage').hidden = false;
    $('touch').hidden = false;
    document.body.classList.remove('editing');
  }

  // Edit: the game the page runs, or the work already under way on it.
  async function enterEdit() {
    const running = page.game();
    if (game && (running === game.source || (running && running.fromEditor))) { showEditor(); return; }
    if (game && isDirty() && !window.confirm('Leave the unsaved edits of ' + describeGame(game) + '?')) { showEditor(); return; }
    await openInEditor(running && running.files ? { name: running.name, files: running.files } : { name: 'demo' });
  }
  // Play: the viewer on the files as they stand.
  function play() {
    if (!game) return;
    let current;
    try { current = files(); } catch (error) { failed(error); return; }
    leaveEditor();
    page.start({ name: game.name + ', as edited', files: current, fromEditor: true });
  }
  document.addEventListener('vornlens-game', (event) => {
    const started = event.detail;
    if (started.fromEditor) return;
    // Another game picked while editing: the viewer shows it; the work waits in the editor.
    if (editing) leaveEditor();
    editButton.disabled = false;
    editButton.title = 'Edit the rooms and tiles of this game';
  });

  // ---- Saving -------------------------------------------------------------------------------

  // The five files stored in a zip: they are small, and stored entries keep the bundle free of a
  // compressor.
  function zipBytes() {
    const chunks = [];
    let failure = null;
    const zip = new Zip((error, chunk) => {
      if (error) failure = error;
      else chunks.push(chunk);
    });
    const now = new Date();
    for (const file of files()) {
      const entry = new ZipPassThrough(file.name);
      entry.mtime = now;
      zip.add(entry);
      entry.push(file.bytes, true);
    }
    zip.end();
    if (failure) throw failure;
    const out = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
    let at = 0;
    for (const chunk of chunks) { out.set(chunk, at); at += chunk.length; }
    return out;
  }
  function download() {
    if (!game) return;
    const start = performance.now();
    let zip;
    try { zip = zipBytes(); } catch (error) { setStatus('Nothing downloaded: ' + error.message + '.'); return; }
    probe.saveMs.push(performance.now() - start);
    const link = element('a', { href: URL.createObjectURL(new Blob([zip], { type: 'application/zip' })),
                                download: (game.name === 'demo' ? 'vornlens-demo' : game.name) + '.zip' });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    markSaved();
    setStatus('Downloaded ' + link.download + ': ' + FILES.length + ' files, ' + zip.length + ' bytes.');
  }
  function markSaved() {
    savedAt = undoStack.length;
    savedTop = undoStack[savedAt - 1] || null;
    persist();
  }
  // Writes every changed file whole through the writable stream, which replaces the file only when
  // it closes: a failed write leaves the file as it was.
  async function writeInto(directory, all) {
    const written = [];
    const list = files();
    for (let kind = 0; kind < list.length; kind++) {
      const file = list[kind];
      const changed = !sameBytes(file.bytes, (game.written || game.originals)[kind].bytes);
      if (!all && !changed) continue;
      const handle = await directory.getFileHandle(file.name, { create: true });
      const stream = await handle.createWritable();
      try {
        await stream.write(file.bytes);
        await stream.close();
      } catch (error) {
        await stream.abort().catch(() => {});
        throw new Error(file.name + ': ' + error.message);
      }
      written.push(file.name);
    }
    return written;
  }
  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }
  async function saveToFolder(directory = null) {
    if (!game) return null;
    let target = directory || game.handle;
    try {
      if (!target) target = await window.showDirectoryPicker({ mode: 'readwrite' });
      if (target.requestPermission && (await target.requestPermission({ mode: 'readwrite' })) !== 'granted') {
        setStatus('The folder may not be written: nothing saved.');
        return null;
      }
      // A folder other than the one opened gets all five files; the one opened only the changed ones.
      const same = game.handle && target.isSameEntry ? await game.handle.isSameEntry(target) : false;
      const written = await writeInto(target, !same);
      if (same) game.written = files();
      markSaved();
      probe.written = written;
      setStatus(written.length ? 'Saved into the folder \u201c' + target.name + '\u201d: ' + written.join(', ') + '.'
                               : 'Nothing has changed: nothing written into \u201c' + target.name + '\u201d.');
      return written;
    } catch (error) {
      if (error && error.name === 'AbortError') return null;
      setStatus('Saving into the folder failed: ' + (error && error.message ? error.message : error) + '. The files there are as they were.');
      return null;
    }
  }
  // A folder picked through the File System Access API: read its five files, edit, save back.
  async function openDirectory(directory) {
    const found = [];
    for await (const [name, entry] of directory.entries()) {
      if (entry.kind === 'file' && FILES.some((wanted) => wanted.toUpperCase() === name.toUpperCase())) {
        found.push({ name, bytes: new Uint8Array(await (await entry.getFile()).arrayBuffer()) });
      }
    }
    if (game && isDirty() && !window.confirm('Leave the unsaved edits of ' + describeGame(game) + '?')) return false;
    return openInEditor({ name: directory.name, files: found, handle: directory });
  }
  async function pickFolder() {
    try {
      await openDirectory(await window.showDirectoryPicker({ mode: 'readwrite' }));
    } catch (error) {
      if (!error || error.name !== 'AbortError') setStatus('The folder could not be read: ' + error);
    }
  }

  // ---- On return: go on or discard ------------------------------------------------------------

  async function offerResume() {
    let kept = null;
    try { kept = await databaseCall('get'); } catch { return; }
    if (!kept || !kept.undo || !kept.undo.length) return;
    const count = kept.undo.length;
    resumeBar.textContent = '';
    resumeBar.append(
      element('span', { text: 'Edits of ' + describeGame(kept) + ' (' + count + (count === 1 ? ' action' : ' actions') +
                              ') were kept in this browser. ' }),
      button('resume', 'Go on editing', 'Open the kept work', async () => {
        resumeBar.hidden = true;
        await openInEditor({ name: kept.name, files: kept.originals, handle: kept.handle || null }, kept);
        setStatus('The kept edits of ' + describeGame(kept) + ' are back: ' + count + ' actions.');
      }),
      button('discard', 'Discard', 'Throw the kept work away', async () => {
        resumeBar.hidden = true;
        await forget();
        setStatus('The kept edits were discarded.');
      }));
    resumeBar.hidden = false;
  }
  offerResume();

  window.vornlensEditor = {
    probe,
    files: () => (game ? files() : null),
    loadGame: (source) => openInEditor(source),
    openDirectory,
    saveToFolder,
    applyEdits,
    edits: () => undoStack.flatMap((action) => action.changes.map((c) => ({ ...c }))),
    zipBytes,
    settled: () => persisting,
    state: () => ({ editing, room, mode, code, tool, showHidden, hideWalk, record, dirty: game ? isDirty() : false,
                    undo: undoStack.length, redo: redoStack.length, cursor: { ...cursor } }),
  };
})();
