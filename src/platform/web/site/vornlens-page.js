// The page around the viewer: one fresh instance of the program per game, the keys it is sent, the
// enlargement of its screen, the folder picker and drop. Nothing leaves the page: the game's files
// are read in the browser and handed to the program's in-memory file system.
'use strict';

(function () {
  // The five data files, filled in by the build from the program's table; a folder's other files
  // are never read. Every file whose name is one of these in any case is handed over, and the
  // program picks among them by the desktop's rule.
  const DATA_FILES = [@VORN_GAME_FILES_JS@];
  // The largest data file the page reads, as the desktop tools bound one: far above any real game
  // file (the largest is 64 KiB), and a bound on what a picked file costs the tab. A larger one is
  // refused, named with its size, before any of it is read.
  const LARGEST_FILE = 16 * 1024 * 1024;
  const GAME_DIR = '/game';
  const DEMO_DIR = '/demo';  // where the program's build embeds the demo game
  // The picture is shown at the 4:3 aspect of the monitors the game was made for.
  const ASPECT_WIDTH = 4;
  const ASPECT_HEIGHT = 3;
  // Keys the page keeps from the browser (no scrolling, no quick find). Tab stays the browser's, to
  // move between the screen and the page's buttons.
  const NAMED_KEYS = new Set(['Escape', 'Enter', 'Backspace', 'ArrowUp', 'ArrowDown', 'ArrowLeft',
                              'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete']);

  const $ = (id) => document.getElementById(id);
  const screen = $('screen');
  const screenContext = screen.getContext('2d');
  const view = $('view');
  const viewContext = view.getContext('2d', { alpha: false });
  const stage = $('stage');
  const statusLine = $('status');
  const restartButton = $('restart');
  const folderInput = $('folder');

  // What tests and the benchmarks read (window.vornlens).
  const probe = {
    firstPictureMs: -1,   // performance.now() at the first picture on the canvas
    keyLatenciesMs: [],   // key event to canvas update, one per key that changed the picture
    pictures: 0,          // pictures put on the canvas
    clockWakes: 0,        // times the program was woken for a clock step, not a key
    ended: null,          // {status, cause} once the current run has ended
    game: '',             // the folder's name; '' for the demo
  };

  let current = null;     // the Run whose program owns the screen
  let currentGame = null;

  function setStatus(text) { statusLine.textContent = text; }
  // The keys go to the screen; every button gives the focus back to it.
  function focusScreen() { stage.focus({ preventScroll: true }); }

  // The part of the stage the picture takes, in device pixels: 4:3, as large as fits, centred.
  function fitPicture(width, height) {
    let w = width;
    let h = Math.floor(width * ASPECT_HEIGHT / ASPECT_WIDTH);
    if (h > height) {
      h = height;
      w = Math.floor(height * ASPECT_WIDTH / ASPECT_HEIGHT);
    }
    return { x: Math.floor((width - w) / 2), y: Math.floor((height - h) / 2), width: Math.max(w, 1), height: Math.max(h, 1) };
  }

  // Sharp enlargement: whole factors with nearest sampling first (every row and column equally
  // thick), then linear filtering to the final size. Only the seams between rows and columns are
  // blended. The CSS size is a whole number of device pixels. Engines that tell the device-pixel
  // size (Chromium, Firefox) show a canvas at its CSS size with linear filtering, which is then the
  // last step, off the page's own work; WebKitGTK shows it with nearest sampling, so where the size
  // is not told the page does the filtering itself, into a canvas of one pixel per device pixel.
  const ENGINE_FILTERS = window.ResizeObserverEntry && 'devicePixelContentBoxSize' in ResizeObserverEntry.prototype;
  // The stage's size in device pixels as the engine lays it out, where it tells it
  // (devicePixelContentBoxSize); elsewhere the CSS size times the ratio, rounded. As the ratio
  // changes, engines may report the size of before for the new ratio: a size more than a pixel from
  // the CSS size times the ratio is not taken.
  let stageDevicePixels = null;
  const whole = document.createElement('canvas');  // the picture enlarged by whole factors
  const wholeContext = whole.getContext('2d', { alpha: false });
  let lastLayout = '';
  function enlarge() {
    const ratio = window.devicePixelRatio || 1;
    const box = stage.getBoundingClientRect();
    const measured = stageDevicePixels && stageDevicePixels.ratio === ratio &&
                     Math.abs(stageDevicePixels.width - box.width * ratio) < 1 &&
                     Math.abs(stageDevicePixels.height - box.height * ratio) < 1 ? stageDevicePixels : null;
    const width = Math.max(1, measured ? measured.width : Math.round(box.width * ratio));
    const height = Math.max(1, measured ? measured.height : Math.round(box.height * ratio));
    const fit = fitPicture(width, height);
    const scaleX = Math.max(1, Math.floor(fit.width / screen.width));
    const scaleY = Math.max(1, Math.floor(fit.height / screen.height));
    const layout = [fit.x, fit.y, fit.width, fit.height, ratio].join(' ');
    if (layout !== lastLayout) {
      lastLayout = layout;
      view.style.left = fit.x / ratio + 'px';
      view.style.top = fit.y / ratio + 'px';
      view.style.width = fit.width / ratio + 'px';
      view.style.height = fit.height / ratio + 'px';
    }
    const exact = fit.width === screen.width * scaleX && fit.height === screen.height * scaleY;
    const [viewWidth, viewHeight] = ENGINE_FILTERS || exact ? [screen.width * scaleX, screen.height * scaleY]
                                                            : [fit.width, fit.height];
    if (view.width !== viewWidth || view.height !== viewHeight) {
      view.width = viewWidth;  // also clears the canvas and resets its context
      view.height = viewHeight;
    }
    if (ENGINE_FILTERS || exact) {
      viewContext.imageSmoothingEnabled = false;
      viewContext.drawImage(screen, 0, 0, viewWidth, viewHeight);
      return;
    }
    if (whole.width !== screen.width * scaleX || whole.height !== screen.height * scaleY) {
      whole.width = screen.width * scaleX;
      whole.height = screen.height * scaleY;
    }
    wholeContext.imageSmoothingEnabled = false;
    wholeContext.drawImage(screen, 0, 0, whole.width, whole.height);
    viewContext.imageSmoothingEnabled = true;
    viewContext.imageSmoothingQuality = 'low';  // bilinear
    viewContext.drawImage(whole, 0, 0, fit.width, fit.height);
  }

  // Puts a picture (RGBA bytes) on the screen canvas and shows it.
  function show(rgba, width, height) {
    if (screen.width !== width || screen.height !== height) {
      screen.width = width;
      screen.height = height;
    }
    screenContext.putImageData(new ImageData(rgba, width, height), 0, 0);
    enlarge();
    probe.pictures++;
    if (probe.firstPictureMs < 0) probe.firstPictureMs = performance.now();
  }

  // One run of the program on one game: the side of the page that the program's instance calls
  // (Module.vornPage). A run that is stopped is never woken again, so its instance just stays
  // asleep until the browser collects it.
  class Run {
    constructor(game) {
      this.game = game;
      this.presses = [];
      this.wake = null;
      this.timer = 0;
      this.stopped = false;
    }

    // The program's calls.
    takePress() { return this.presses.length ? this.presses.shift() : null; }
    dropPresses() { this.presses.length = 0; }
    waitForInput(clockStep, wakeUp) {
      if (this.stopped) return;
      if (this.presses.length) {
        wakeUp();
        return;
      }
      this.wake = wakeUp;
      // The clock counts hundredths of a second: waking sooner would show the screen the same time.
      if (clockStep) {
        this.timer = setTimeout(() => {
          probe.clockWakes++;
          this.resume();
        }, 10 - (Date.now() % 10));
      }
    }
    present(rgba, width, height, keyArrival) {
      if (this.stopped) return;
      show(rgba, width, height);
      if (keyArrival >= 0) probe.keyLatenciesMs.push(performance.now() - keyArrival);
    }
    toggleFullscreen() { toggleFullscreen(); }
    title(text) {
      if (this.stopped) return;
      const shown = text.split(GAME_DIR + '/').join('').split(DEMO_DIR + '/').join('');
      document.title = shown;
      view.setAttribute('aria-label', shown);
    }
    ended(status, cause) {
      if (this.stopped) return;
      this.stopped = true;
      probe.ended = { status, cause };
      // The cause names the file by its place in the program's own file system; the user knows it
      // by its name.
      ended(this, status, cause.split(GAME_DIR + '/').join('').split(DEMO_DIR + '/').join(''));
    }

    // The page's calls.
    press(key, ctrlOrMeta, alt, timeStamp) {
      if (this.stopped) return;
      this.presses.push({ key, ctrlOrMeta, alt, timeStamp });
      if (this.wake) this.resume();  // the program goes on from this very event handler
    }
    resume() {
      clearTimeout(this.timer);
      this.timer = 0;
      const wakeUp = this.wake;
      this.wake = null;
      if (wakeUp && !this.stopped) wakeUp();
    }
    stop() {
      this.stopped = true;
      clearTimeout(this.timer);
      this.wake = null;
      this.presses.length = 0;
    }
  }

  function describe(game) {
    if (game.label) return game.label;
    return game.files ? 'the game folder \u201c' + game.name + '\u201d' : 'the demo game';
  }

  // The data files a folder lacks, by their names in the desktop's spelling.
  function lacking(game) {
    return DATA_FILES.filter((wanted) => !game.files.some((file) => file.name.toUpperCase() === wanted.toUpperCase()));
  }

  function ended(run, status, cause) {
    current = null;
    if (status === 0) {
      setStatus('The viewer has ended on ' + describe(run.game) + '.');
    } else {
      let text = 'Failure ' + status + ' on ' + describe(run.game) + (cause ? ': ' + cause : '') + '.';
      const missing = run.game.files ? lacking(run.game) : [];
      if (missing.length === DATA_FILES.length) {
        text += ' The folder holds none of the game\u2019s five files (' + DATA_FILES.join(', ') +
                '): pick the folder that holds them.';
      } else if (missing.length) {
        text += ' The folder lacks ' + missing.join(', ') + ': pick the folder that holds all five of the game\u2019s files.';
      }
      setStatus(text);
    }
    restartButton.hidden = false;
    restartButton.focus();
  }

  // Starts the program afresh on a game: {name} for the demo, {name, files: [{name, bytes}]} for a
  // folder's data files; `label` names it in the status line, and a game opened from a share link
  // keeps its `base` (vornlens-share.js).
  function start(game) {
    if (current) current.stop();
    restartButton.hidden = true;
    const run = new Run(game);
    current = run;
    currentGame = game;
    probe.ended = null;
    probe.game = game.files ? game.name : '';
    setStatus('Running ' + describe(game) + '.');
    document.title = 'Vornlens';
    const options = {
      vornPage: run,
      arguments: game.files ? [GAME_DIR] : [],
      print: () => {},
      printErr: () => {},
      preRun: [(module) => {
        if (!game.files) return;
        module.FS.mkdir(GAME_DIR);
        for (const file of game.files) module.FS.writeFile(GAME_DIR + '/' + file.name, file.bytes);
      }],
    };
    document.dispatchEvent(new CustomEvent('vornlens-game', { detail: game }));
    createVornlens(options).catch((error) => {
      if (run !== current) return;
      current = null;
      setStatus('The viewer could not start: ' + error);
    });
  }

  // Keys.
  function keepFromBrowser(event) {
    if (event.ctrlKey || event.metaKey) return false;
    return event.key.length === 1 || NAMED_KEYS.has(event.key);
  }
  // Where the keys stay the page's own: its buttons, the folder picker, the help.
  const isControl = (element) => element instanceof Element && element.closest('button, input, label, summary, a, #help');
  document.addEventListener('keydown', (event) => {
    if (!current) return;  // the page's own buttons have the keys then
    if (event.key === 'Tab' || isControl(event.target)) return;
    if (keepFromBrowser(event)) event.preventDefault();
    current.press(event.key, event.ctrlKey || event.metaKey, event.altKey, event.timeStamp);
  });
  for (const button of $('touch').querySelectorAll('button')) {
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();  // keeps the focus, and the keys, where they were
      if (current) current.press(button.dataset.key, false, false, event.timeStamp);
    });
    button.addEventListener('click', (event) => {
      // A click without a pointer press (keyboard activation, assistive tools).
      if (event.detail === 0 && current) current.press(button.dataset.key, false, false, event.timeStamp);
      focusScreen();
    });
  }

  // Full screen: the whole page, the picture as large as the screen allows.
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }
  $('fullscreen').addEventListener('click', () => { toggleFullscreen(); focusScreen(); });
  if (ENGINE_FILTERS) {
    new ResizeObserver((entries) => {
      const size = entries[entries.length - 1].devicePixelContentBoxSize[0];
      stageDevicePixels = { width: size.inlineSize, height: size.blockSize, ratio: window.devicePixelRatio || 1 };
      enlarge();
    }).observe(stage, { box: 'device-pixel-content-box' });
  } else {
    new ResizeObserver(() => enlarge()).observe(stage);
  }
  window.addEventListener('resize', enlarge);
  // A new pixel ratio (the window moved to another screen, a zoom) need not resize anything.
  (function watchRatio() {
    matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)')
      .addEventListener('change', () => { enlarge(); watchRatio(); }, { once: true });
  })();

  // Games.
  restartButton.addEventListener('click', () => {
    choose();
    start(currentGame);
    focusScreen();
  });
  $('demo').addEventListener('click', () => {
    choose();
    start({ name: 'demo' });
    focusScreen();
  });

  function isDataFile(name) {
    const upper = name.toUpperCase();
    return DATA_FILES.some((wanted) => wanted.toUpperCase() === upper);
  }
  // Each pick or drop, and each start of the demo, takes the next number; a folder whose reading
  // ends after a later choice was made is dropped, so that the choice made last wins.
  let choices = 0;
  const choose = () => ++choices;
  const bytesText = (size) => size.toLocaleString('en-US') + ' bytes';

  // Reads the data files among a folder's top-level files (each {name, file}), nothing else; false
  // when a later choice came first. A file past LARGEST_FILE, or one that cannot be read, fails
  // with its name (and size).
  async function startFolder(folderName, entries, choice) {
    const data = entries.filter((entry) => isDataFile(entry.name));
    for (const entry of data) {
      if (entry.file.size > LARGEST_FILE) {
        throw new Error(entry.name + ' is ' + bytesText(entry.file.size) + '; the page reads game files of at most ' +
                        bytesText(LARGEST_FILE));
      }
    }
    const files = [];
    for (const entry of data) {
      let bytes;
      try {
        bytes = new Uint8Array(await entry.file.arrayBuffer());
      } catch (error) {
        throw new Error(entry.name + ' (' + bytesText(entry.file.size) + ') cannot be read: ' +
                        (error && error.message ? error.message : error));
      }
      if (choice !== choices) return false;
      files.push({ name: entry.name, bytes });
    }
    if (choice !== choices) return false;
    // A share link waiting for the game it was made on takes the folder as that game.
    if (window.vornlensShare && window.vornlensShare.takeFolder({ name: folderName, files })) return true;
    start({ name: folderName, files });
    return true;
  }
  // A failure to read is shown only while its pick is still the last one.
  const refuse = (choice, what) => (error) => {
    if (choice === choices) setStatus(what + ' could not be read: ' + (error && error.message ? error.message : error));
  };

  folderInput.addEventListener('change', () => {
    const picked = Array.from(folderInput.files);
    folderInput.value = '';
    focusScreen();
    if (!picked.length) return;
    const top = picked[0].webkitRelativePath.split('/')[0] || 'picked files';
    // Only the folder's own files: "Folder/NAME", not "Folder/sub/NAME". Where the browser picks
    // files, not folders (no webkitdirectory), the files have no path and are taken as they are.
    const entries = picked.filter((file) => file.webkitRelativePath.split('/').length <= 2)
                          .map((file) => ({ name: file.name, file }));
    const choice = choose();
    startFolder(top, entries, choice).catch(refuse(choice, 'The folder \u201c' + top + '\u201d'));
  });

  folderInput.addEventListener('cancel', focusScreen);

  function readDirectory(directory) {
    return new Promise((resolve, reject) => {
      const reader = directory.createReader();
      const all = [];
      const more = () => reader.readEntries((batch) => {
        if (!batch.length) { resolve(all); return; }
        all.push(...batch);
        more();
      }, reject);
      more();
    });
  }
  const fileOf = (entry) => new Promise((resolve, reject) => entry.file(resolve, reject));

  // A dropped folder, or the files of one dropped straight.
  async function startDropped(items, droppedFiles, choice) {
    const dropped = Array.from(items || []).map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry())
                                          .filter(Boolean);
    const folder = dropped.find((entry) => entry.isDirectory);
    if (folder) {
      const children = (await readDirectory(folder)).filter((entry) => entry.isFile);
      const entries = [];
      for (const child of children) {
        if (isDataFile(child.name)) entries.push({ name: child.name, file: await fileOf(child) });
        if (choice !== choices) return;
      }
      await startFolder(folder.name, entries, choice);
      return;
    }
    const files = Array.from(droppedFiles || []);
    if (files.length) await startFolder('dropped files', files.map((file) => ({ name: file.name, file })), choice);
  }
  const dropHint = $('drop-hint');
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    stage.classList.add('dropping');
    dropHint.hidden = false;
  });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget) return;
    stage.classList.remove('dropping');
    dropHint.hidden = true;
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    stage.classList.remove('dropping');
    dropHint.hidden = true;
    const items = event.dataTransfer && event.dataTransfer.items;
    const files = event.dataTransfer && event.dataTransfer.files;
    const choice = choose();
    startDropped(items, files, choice).catch(refuse(choice, 'The dropped folder'));
  });

  // Ends the current run and leaves the keys to the page (the editor has them then).
  function stop() {
    if (current) current.stop();
    current = null;
    restartButton.hidden = true;
  }

  window.vornlens = { probe, show, start, stop, game: () => currentGame };
  // An address with a share link opens the link instead (vornlens-share.js).
  if (!(window.vornlensShare && window.vornlensShare.startFromAddress())) start({ name: 'demo' });
  focusScreen();
})();
