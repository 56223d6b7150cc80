// The page's side of the web edition, run before the program starts: the
// canvas and the cursor over it, the keys' waits, the bell, the keys of the
// screen showing (a line under the picture and keys to tap), the files of
// the program's current directory, which live in the browser's IndexedDB and
// are offered as downloads, and the copy of the page kept for starts without
// the network. web_page.cpp calls the functions of MorvaPage.

var MorvaPage = (function () {
  'use strict';

  // The program's current directory, kept in IndexedDB.
  var FOLDER = '/morva';
  var WIDTH = 640;
  var HEIGHT = 350;
  var CELL_WIDTH = 8;
  var CELL_HEIGHT = 14;
  // A design or settings file is a few hundred bytes; anything much larger
  // dropped on the page is no such file. One drop or choice takes at most
  // so many files and bytes, so that a folder dropped by mistake neither
  // fills the browser's storage nor holds the page up.
  var MOST_DROPPED_BYTES = 65536;
  var MOST_FILES_TAKEN = 200;
  var MOST_BYTES_TAKEN = 16 * 1024 * 1024;
  // The cursor blinks at about 2 Hz for a while after each key, then stays
  // on, so that a page left waiting for a key does nothing at all.
  var BLINK_HALF_PERIOD_MS = 250;
  var BLINKS_AFTER_A_KEY = 20;

  var state = {
    waiting: false,   // the program waits for a key
    keysTaken: 0,
    pictures: 0,      // pictures shown in the canvas
    bells: 0,
    ended: false,
    blinking: false,  // the cursor blinks
    files: [],        // the names in the current directory
    stored: false,    // the directory as it is now is in IndexedDB
    titles: [],       // the page titles the program set, in order
    screen: '',       // what the program says is showing
    keyLine: '',      // the line of keys under the picture
    barKeys: [],      // the keys to tap, as the key tables name them
    tapping: false,   // the keys to tap are shown
    offline: false,   // the page's files are kept for starts without the network
    answered: 0,      // drops and choices answered
    storeTries: 0,    // writes of the files tried before starting again
  };
  var wakeUp = null;
  var audio = null;
  var shownSignature = null;
  var storedSignature = null;
  var storing = false;
  var storeWaiters = [];
  var askedToPersist = false;
  var downloadUrl = null;
  var blinkTimer = null;
  var blinksLeft = 0;

  function element(id) {
    return document.getElementById(id);
  }

  function say(text) {
    element('status').textContent = text;
  }

  function blink() {
    var cursor = element('cursor');
    if (blinksLeft > 0 && !cursor.hidden) {
      blinksLeft--;
      cursor.style.visibility = blinksLeft % 2 ? 'hidden' : 'visible';
      blinkTimer = setTimeout(blink, BLINK_HALF_PERIOD_MS);
      return;
    }
    cursor.style.visibility = 'visible';
    blinkTimer = null;
    state.blinking = false;
  }

  function startBlinking() {
    blinksLeft = BLINKS_AFTER_A_KEY;
    element('cursor').style.visibility = 'visible';
    state.blinking = !element('cursor').hidden;
    if (state.blinking && blinkTimer === null) {
      blinkTimer = setTimeout(blink, BLINK_HALF_PERIOD_MS);
    }
  }

  // The regular files of the directory, by name.
  function listFiles() {
    var files = [];
    FS.readdir(FOLDER).forEach(function (name) {
      if (name === '.' || name === '..') return;
      var stat = FS.stat(FOLDER + '/' + name);
      if (FS.isFile(stat.mode)) {
        files.push({name: name, size: stat.size, time: stat.mtime.getTime()});
      }
    });
    files.sort(function (a, b) {
      return a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
    });
    return files;
  }

  function offeredForDownload(name) {
    return /\.MRV$/i.test(name) || name === 'LPT1.PRN' || name === 'LPT2.PRN';
  }

  // The bytes of a file are read into a download only when its link is
  // clicked, so that a long listing costs no memory.
  function makeDownload(event) {
    var link = event.currentTarget;
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = null;
    try {
      var bytes = FS.readFile(FOLDER + '/' + link.download);
      downloadUrl = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
      link.href = downloadUrl;
    } catch (error) {
      event.preventDefault();
      say(link.download + ' could not be read: ' + error);
    }
  }

  function showDownloads(files) {
    var list = element('downloads');
    list.textContent = '';
    var offered = 0;
    files.forEach(function (file) {
      if (!offeredForDownload(file.name)) return;
      var link = document.createElement('a');
      link.href = '#';
      link.download = file.name;
      link.textContent = file.name;
      link.addEventListener('click', makeDownload);
      list.appendChild(link);
      list.appendChild(document.createTextNode(' '));
      offered++;
    });
    element('downloads-label').hidden = offered === 0;
  }

  // Writes the directory into IndexedDB, once more if it changed meanwhile.
  // `done`, when given, hears how the write ended (the error, or null);
  // without one waiting, a failure is said on the page.
  function store(signature, done) {
    if (done) storeWaiters.push(done);
    if (storing) return;
    storing = true;
    FS.syncfs(false, function (error) {
      storing = false;
      var waiters = storeWaiters;
      storeWaiters = [];
      if (error) {
        if (waiters.length === 0) {
          say('The files could not be kept in the browser\'s storage: ' + error);
        }
        waiters.forEach(function (waiter) {
          waiter(error);
        });
        return;
      }
      storedSignature = signature;
      waiters.forEach(function (waiter) {
        waiter(null);
      });
      // Kept files are the user's work: the browser is asked not to clear
      // them on its own when it runs short of room.
      if (!askedToPersist && signature !== '[]' && navigator.storage &&
          navigator.storage.persist) {
        askedToPersist = true;
        navigator.storage.persist();
      }
      refreshFiles();
    });
  }

  // After the program has saved or printed: new links, and the files kept.
  function refreshFiles() {
    var files = listFiles();
    var signature = JSON.stringify(files);
    state.files = files.map(function (file) {
      return file.name;
    });
    if (signature !== shownSignature) {
      shownSignature = signature;
      showDownloads(files);
    }
    state.stored = signature === storedSignature;
    if (!state.stored) store(signature);
  }

  // The name a dropped or chosen file is kept under, upper-cased as the
  // program names the files it saves, or null when it is no design file
  // (NAME.MRV, NAME of letters, digits, "-" and "_") and neither DISPLAY.CFG
  // nor MORVA.CFG. A file whose name differs only in case is replaced, as
  // the program finds its files without regard to case: PRESENT maps the
  // upper-cased names of the directory to their names.
  function keptName(given, present) {
    var base = given.replace(/^.*[\\/]/, '');
    var design = /^([A-Za-z0-9_-]{1,64})\.mrv$/i.exec(base);
    var wanted = null;
    if (design) {
      wanted = design[1].toUpperCase() + '.MRV';
    } else if (/^(display|morva)\.cfg$/i.test(base)) {
      wanted = base.toUpperCase();
    } else {
      return null;
    }
    return present[wanted] || wanted;
  }

  function some(names) {
    return names.length === 1 ? names[0] + ' was' :
        names[0] + ' and ' + (names.length - 1) + ' more were';
  }

  // Takes the files of one drop or choice: each read, the directory listed
  // and stored once for all of them, one message for the lot.
  function takeFiles(fileList) {
    var present = {};
    listFiles().forEach(function (file) {
      present[file.name.toUpperCase()] = file.name;
    });
    var taken = [];
    var bytes = 0;
    var strange = [];
    var large = [];
    var beyond = 0;
    Array.prototype.forEach.call(fileList, function (file) {
      var name = keptName(file.name, present);
      if (!name) {
        strange.push(file.name);
      } else if (file.size > MOST_DROPPED_BYTES) {
        large.push(file.name);
      } else if (taken.length >= MOST_FILES_TAKEN || bytes + file.size > MOST_BYTES_TAKEN) {
        beyond++;
      } else {
        bytes += file.size;
        present[name.toUpperCase()] = name;
        taken.push({file: file, name: name});
      }
    });
    var notes = [];
    if (strange.length) {
      notes.push(some(strange) + ' not taken: only design files (NAME.MRV, the name of ' +
                 'letters, digits, - and _), DISPLAY.CFG and MORVA.CFG are kept.');
    }
    if (large.length) {
      notes.push(some(large) + ' not taken: too large for a design or settings file.');
    }
    if (beyond) {
      notes.push(beyond + (beyond === 1 ? ' file was' : ' files were') + ' not taken: one drop ' +
                 'takes at most ' + MOST_FILES_TAKEN + ' files and ' +
                 MOST_BYTES_TAKEN / (1024 * 1024) + ' MiB.');
    }
    Promise.all(taken.map(function (one) {
      return one.file.arrayBuffer().then(function (buffer) {
        FS.writeFile(FOLDER + '/' + one.name, new Uint8Array(buffer));
        return one.name;
      }, function (error) {
        notes.push(one.file.name + ' could not be read: ' + error);
        return null;
      });
    })).then(function (names) {
      var kept = names.filter(function (name) {
        return name !== null;
      });
      var designs = kept.filter(function (name) {
        return /\.MRV$/.test(name);
      });
      var settings = kept.filter(function (name) {
        return /\.CFG$/.test(name);
      });
      var said = [];
      if (designs.length === 1) {
        said.push(designs[0] + ' is kept; F2 and S on the title screen load it.');
      } else if (designs.length) {
        said.push(designs.length + ' design files are kept; F2 and S on the title screen ' +
                  'load them.');
      }
      if (settings.length) {
        said.push(settings.join(' and ') + (settings.length === 1 ? ' is' : ' are') +
                  ' kept; the program reads ' + (settings.length === 1 ? 'it' : 'them') +
                  ' when it starts again (reload the page).');
      }
      if (kept.length) refreshFiles();
      if (said.length || notes.length) say(said.concat(notes).join(' '));
      state.answered++;
    });
  }

  // ---- The keys of each screen ---------------------------------------------
  //
  // What the program reads on each screen, pop-up and field it names (see
  // the backend's ScreenShown): for each key its browser key value, what it
  // does there, and whether the screen lists it itself. The line under the
  // picture shows the keys the screen does not list; the keys to tap are all
  // of them. '#number' and '#text' open the device's own keyboard for a
  // number or a name.
  var SHOWN = true;
  var SCREEN_KEYS = {
    Title: [['F1', 'New design', SHOWN], ['F2', 'Old design', SHOWN],
            ['F3', 'Circuit', SHOWN], ['Escape', 'Quit', SHOWN]],
    LoopTypeMenu: [['1', 'Type II active', SHOWN], ['2', 'Type I passive', SHOWN],
                   ['Escape', 'Main menu', SHOWN]],
    SelectionMethodMenu: [['M', 'Manual entry', SHOWN], ['S', 'Saved file', SHOWN],
                          ['Escape', 'Start again', SHOWN]],
    DetectorMenu: [['1', 'Sinewave', SHOWN], ['2', 'Triangular', SHOWN],
                   ['3', 'Sawtooth', SHOWN], ['4', 'EX-OR', SHOWN],
                   ['5', 'JK flip-flop', SHOWN], ['6', 'Tri-state', SHOWN],
                   ['Enter', 'Default', SHOWN]],
    HelpPage: [['Enter', 'Back', SHOWN]],
    DesignWarning: [['Enter', 'Continue', SHOWN], ['F10', 'Adjust the gain', SHOWN]],
    ShowComponents: [['Enter', 'Use calculated', SHOWN], ['R', 'Select R2 again', SHOWN],
                     ['S', 'Standard values', SHOWN], ['H', 'Help', SHOWN]],
    BodePlot: [['Enter', 'Results', SHOWN], ['Tab', 'Step response', SHOWN],
               ['ArrowUp', 'Fewer dB', SHOWN], ['ArrowDown', 'More dB', SHOWN],
               ['PageUp', 'Curves down', SHOWN], ['PageDown', 'Curves up', SHOWN],
               ['ArrowLeft', 'Lower decade', SHOWN], ['ArrowRight', 'Higher decade', SHOWN],
               ['Shift+F1', 'Print', SHOWN]],
    // A, the acquisition screen, is named in the page's title.
    StepResponse: [['Enter', 'Results', SHOWN], ['Tab', 'Bode plot', SHOWN],
                   ['Shift+F1', 'Print', SHOWN], ['A', 'Acquisition', SHOWN]],
    OptionMenu: [['Shift+F1', 'Print report', SHOWN], ['F2', 'Start again', SHOWN],
                 ['F3', 'Change values', SHOWN], ['F4', 'Bode plot', SHOWN],
                 ['F5', 'Save', SHOWN], ['H', 'Formulas', SHOWN], ['Q', 'Quit', SHOWN],
                 ['A', 'Acquisition', SHOWN]],
    Acquisition: [['Enter', 'Results', SHOWN], ['Tab', 'Step response', SHOWN],
                  ['ArrowUp', 'Offset up', SHOWN], ['ArrowDown', 'Offset down', SHOWN],
                  ['PageUp', 'Phase up', SHOWN], ['PageDown', 'Phase down', SHOWN],
                  ['O', 'Type offset', SHOWN], ['L', 'Limits', SHOWN],
                  ['Shift+F1', 'Print', SHOWN]],
    AcquisitionOffset: [['#number', 'Type the offset', SHOWN], ['Enter', 'Accept', SHOWN],
                        ['Backspace', 'Clear', !SHOWN], ['Escape', 'Back', !SHOWN]],
    FormulaSheet: [['Enter', 'Back', SHOWN], ['PageDown', 'Page 2', SHOWN],
                   ['PageUp', 'Page 1', SHOWN]],
    ChangeValues: [['A', 'R1', SHOWN], ['B', 'C1', SHOWN], ['C', 'R2', SHOWN],
                   ['D', 'KA', SHOWN], ['E', 'KV', SHOWN], ['F', 'KD', SHOWN],
                   ['G', 'N', SHOWN], ['H', 'FR', SHOWN], ['I', 'KO', SHOWN],
                   ['J', 'DF', SHOWN], ['K', 'BW', SHOWN], ['P', 'Bode plot', SHOWN],
                   ['Escape', 'Previous', SHOWN]],
    SaveDesignFile: [['#text', 'Type the name', SHOWN], ['Enter', 'Save', SHOWN],
                     ['Backspace', 'Delete', !SHOWN]],
    LoadDesignFile: [['#text', 'Type the name', SHOWN], ['Enter', 'Load', SHOWN],
                     ['Backspace', 'Delete', !SHOWN]],
    CircuitDescription: [['Enter', 'Next page', SHOWN], ['Escape', 'Main menu', !SHOWN]],
    Error: [['Enter', 'Continue', SHOWN]],
  };
  SCREEN_KEYS.Results = SCREEN_KEYS.OptionMenu;

  // A number field: the keys every field reads, and those that its name
  // says it reads besides. What a number is typed with is no key of the
  // line under the picture (TYPED).
  var TYPED = true;
  var FIELD_KEYS = [['#number', 'Type a number', TYPED], ['Enter', 'Accept'],
                    ['Backspace', 'Clear'], ['.', 'Point', TYPED], ['-', 'Minus', TYPED],
                    ['E', 'Exponent', TYPED]];
  var FIELD_EXTRA_KEYS = {
    F1: ['F1', 'Test value'],
    H: ['H', 'Help'],
    R: ['R', 'Start again'],
    'Esc:menu': ['Escape', 'Main menu'],
    'Esc:back': ['Escape', 'Leave'],
  };
  // The keys of its fields that a screen lists itself.
  var FIELD_KEYS_SHOWN = {
    NewDesignEntry: ['R', 'F1', 'H'],
    OldDesignEntry: ['Escape'],
    SelectR2: ['Escape', 'F1', 'H'],
    SelectR2ThenPlot: ['Escape', 'F1', 'H'],
    ShowComponents: ['H'],
  };

  var CAPS = {
    Escape: 'Esc', ArrowUp: '\u2191', ArrowDown: '\u2193', ArrowLeft: '\u2190',
    ArrowRight: '\u2192', PageUp: 'PgUp', PageDown: 'PgDn', Backspace: 'Bksp',
    '#number': '123', '#text': 'abc',
  };

  var screenUnder = '';  // the screen of the dispatcher's table under a pop-up

  function keysOf(name) {
    var words = name.split(' ');
    if (words[0] !== 'NumberField') return SCREEN_KEYS[name] || [];
    var listed = FIELD_KEYS_SHOWN[screenUnder] || [];
    var keys = FIELD_KEYS.concat(words.slice(1).map(function (word) {
      return FIELD_EXTRA_KEYS[word];
    }).filter(Boolean));
    return keys.map(function (entry) {
      return [entry[0], entry[1], !!entry[2] || listed.indexOf(entry[0]) >= 0];
    });
  }

  function capOf(key) {
    return CAPS[key] || key;
  }

  function kbd(text) {
    var cap = document.createElement('kbd');
    cap.textContent = text;
    return cap;
  }

  function showKeyLine(keys) {
    var line = element('keys');
    line.textContent = '';
    var texts = [];
    keys.forEach(function (entry) {
      if (entry[2] || entry[0].charAt(0) === '#') return;
      if (line.childNodes.length) line.appendChild(document.createTextNode('\u00a0 '));
      line.appendChild(kbd(capOf(entry[0])));
      line.appendChild(document.createTextNode(' ' + entry[1]));
      texts.push(capOf(entry[0]) + ' ' + entry[1]);
    });
    state.keyLine = texts.join('  ');
  }

  // Sends a key as the keyboard would: a browser key value, "Shift+" in
  // front for a shifted one.
  function sendKey(name) {
    var shift = /^Shift\+./.test(name);
    if (shift) name = name.slice(6);
    if (state.ended) return;
    ccall('MorvaPageKey', 'number', ['string', 'number'], [name, shift ? 1 : 0]);
  }

  var typingMode = null;  // 'number' or 'text' while the device keyboard is wanted

  function openKeyboard(mode) {
    var typing = element('typing');
    typingMode = mode;
    typing.inputMode = mode === 'number' ? 'decimal' : 'text';
    typing.value = KEPT_IN_FIELD;
    typing.focus({preventScroll: true});
  }

  function closeKeyboard() {
    typingMode = null;
    var typing = element('typing');
    if (document.activeElement === typing) typing.blur();
  }

  function showBar(keys) {
    var bar = element('bar');
    bar.textContent = '';
    state.barKeys = [];
    keys.forEach(function (entry) {
      var button = document.createElement('button');
      button.type = 'button';
      button.dataset.key = entry[0];
      button.appendChild(kbd(capOf(entry[0])));
      button.appendChild(document.createTextNode(entry[1]));
      bar.appendChild(button);
      state.barKeys.push(entry[0]);
    });
  }

  function keyButton(event) {
    var button = event.target.closest && event.target.closest('button');
    return button && (button.dataset.key || button.id === 'again') ? button : null;
  }

  // A key is pressed when the finger (or the mouse button) comes up on the
  // key it went down on. The press takes no focus, so that the device's
  // keyboard stays open in a field; a click without a pointer (from the
  // keyboard, or from assistive software) presses it too.
  var pressedButton = null;

  function pressed(event) {
    pressedButton = keyButton(event);
    if (pressedButton) event.preventDefault();
  }

  function released(event) {
    var button = keyButton(event);
    if (button && button === pressedButton) tapped(button);
    pressedButton = null;
  }

  function clicked(event) {
    var button = keyButton(event);
    if (button && event.detail === 0) tapped(button);
  }

  function tapped(button) {
    if (button.id === 'again') {
      startAgain();
      return;
    }
    var key = button.dataset.key;
    if (key === '#number') {
      openKeyboard('number');
    } else if (key === '#text') {
      openKeyboard('text');
    } else {
      sendKey(key);
    }
  }

  // What the device's keyboard typed into the text field: each character a
  // key, a deletion Backspace, a new line Enter. The field always holds one
  // blank before the caret, so that a keyboard has something to delete even
  // when nothing was typed. Keys a hardware keyboard names reach the program
  // before the field sees them, and the field then sees nothing.
  var KEPT_IN_FIELD = ' ';

  function typed(event) {
    var typing = element('typing');
    var text = typing.value;
    if (event.inputType === 'deleteContentBackward' || text === '') {
      sendKey('Backspace');
    } else if (event.inputType === 'insertLineBreak') {
      sendKey('Enter');
    } else {
      if (text.charAt(0) === KEPT_IN_FIELD) text = text.slice(1);
      Array.from(text).forEach(function (ch) {
        sendKey(ch === '\n' ? 'Enter' : ch);
      });
    }
    typing.value = KEPT_IN_FIELD;
  }

  function setTapping(on) {
    state.tapping = on;
    document.body.classList.toggle('tapping', on);
    element('bar').hidden = !on;
    element('show-bar').textContent = on ? 'Hide the keys to tap' : 'Keys to tap';
  }

  function touchDevice() {
    return (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) ||
        navigator.maxTouchPoints > 0;
  }

  var keysShownOf = null;  // the screen whose keys the page shows

  // The program may name several screens on its way to the next key (a
  // field ends, the screen under it shows again, the next field starts):
  // the page shows the keys of the last one when the program waits, so
  // that the device's keyboard stays open from one field to the next.
  function screenShown(name) {
    if (name.split(' ')[0] !== 'NumberField' && !(name in POP_UPS)) screenUnder = name;
    state.screen = name;
  }

  function showKeysOfScreen() {
    var name = state.screen;
    if (name === keysShownOf) return;
    keysShownOf = name;
    var keys = keysOf(name);
    showKeyLine(keys);
    showBar(keys);
    var wanted = keys.some(function (entry) {
      return entry[0] === '#number';
    }) ? 'number' : keys.some(function (entry) {
      return entry[0] === '#text';
    }) ? 'text' : null;
    if (typingMode && wanted === typingMode) {
      element('typing').inputMode = wanted === 'number' ? 'decimal' : 'text';
    } else if (typingMode) {
      closeKeyboard();
    }
  }

  // The names that stand over a screen rather than for one.
  var POP_UPS = {
    StepResponse: 1, LoopTypeMenu: 1, DetectorMenu: 1, HelpPage: 1, FormulaSheet: 1,
    DesignWarning: 1, SaveDesignFile: 1, AcquisitionOffset: 1,
  };

  // ---- The copy kept for starts without the network -------------------------

  function keepForOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('morva-worker.js').then(function () {
      return navigator.serviceWorker.ready;
    }).then(function () {
      state.offline = true;
    }, function (error) {
      say('The page could not be kept for starts without the network: ' + error);
    });
    // A new build has replaced the kept copy; the page running goes on.
    var controlled = !!navigator.serviceWorker.controller;
    navigator.serviceWorker.addEventListener('controllerchange', function () {
      if (controlled) say('A new version of MORVA is kept; it starts at the next reload.');
      controlled = true;
    });
  }

  function setUpPage() {
    var chooser = element('open');
    chooser.addEventListener('change', function () {
      takeFiles(chooser.files);
      chooser.value = '';
    });
    document.addEventListener('dragover', function (event) {
      event.preventDefault();
    });
    document.addEventListener('drop', function (event) {
      event.preventDefault();
      if (event.dataTransfer) takeFiles(event.dataTransfer.files);
    });
    var bar = element('bar');
    bar.addEventListener('pointerdown', pressed);
    bar.addEventListener('pointerup', released);
    bar.addEventListener('pointercancel', function () {
      pressedButton = null;
    });
    bar.addEventListener('click', clicked);
    element('typing').addEventListener('input', typed);
    element('screen').addEventListener('click', function () {
      if (state.tapping && keysOf(state.screen).some(function (entry) {
        return entry[0] === '#number';
      })) {
        openKeyboard('number');
      }
    });
    element('show-bar').addEventListener('click', function () {
      setTapping(!state.tapping);
      try {
        localStorage.setItem('morva-keys-to-tap', state.tapping ? 'shown' : 'hidden');
      } catch (error) {
        // A browser that keeps nothing shows the keys as the device wants.
      }
    });
    var asked = null;
    try {
      asked = localStorage.getItem('morva-keys-to-tap');
    } catch (error) {
      asked = null;
    }
    setTapping(asked ? asked === 'shown' : touchDevice());
    var again = element('again');
    again.addEventListener('pointerdown', pressed);
    again.addEventListener('pointerup', released);
    again.addEventListener('click', clicked);
    keepForOffline();
  }

  // After the program has ended: the page loaded again once the files are
  // kept, which starts the program afresh with the designs stored. Never
  // before: a reload would lose designs not kept. While the browser's
  // storage keeps refusing them the page says so once and tries again less
  // and less often, at most every STORE_RETRY_MOST_MS.
  var STORE_RETRY_FIRST_MS = 50;
  var STORE_RETRY_MOST_MS = 10000;

  function startAgain() {
    if (element('again').disabled) return;
    element('again').disabled = true;
    var wait = STORE_RETRY_FIRST_MS;
    var told = false;
    (function reloadWhenStored() {
      var files = listFiles();
      var signature = JSON.stringify(files);
      if (signature === storedSignature) {
        location.reload();
        return;
      }
      state.storeTries++;
      store(signature, function (error) {
        if (!error) {
          reloadWhenStored();
          return;
        }
        if (!told) {
          told = true;
          say('The designs could not be kept in the browser\'s storage (' + error +
              '); MORVA starts again once they are. Until then the links below ' +
              'download them.');
        }
        setTimeout(reloadWhenStored, wait);
        wait = Math.min(2 * wait, STORE_RETRY_MOST_MS);
      });
    })();
  }

  // The directory is mounted and read from IndexedDB before the program
  // starts, so that it finds what was saved before the page was reloaded.
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir(FOLDER);
    FS.mount(IDBFS, {}, FOLDER);
    FS.chdir(FOLDER);
    addRunDependency('morva-files');
    FS.syncfs(true, function (error) {
      if (error) say('The files kept in the browser could not be read: ' + error);
      setUpPage();
      refreshFiles();
      removeRunDependency('morva-files');
    });
  });

  return {
    state: state,

    showPicture: function (rgba) {
      var pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, WIDTH * HEIGHT * 4);
      element('screen').getContext('2d').putImageData(new ImageData(pixels, WIDTH, HEIGHT), 0, 0);
      state.pictures++;
    },

    // An underline over the two lowest pixel rows of the cell; row 0 hides it.
    showCursor: function (row, column, rgb) {
      var cursor = element('cursor');
      cursor.hidden = row === 0;
      if (row === 0) return;
      cursor.style.left = ((column - 1) * CELL_WIDTH * 100) / WIDTH + '%';
      cursor.style.top = ((row * CELL_HEIGHT - 2) * 100) / HEIGHT + '%';
      cursor.style.width = (CELL_WIDTH * 100) / WIDTH + '%';
      cursor.style.height = (2 * 100) / HEIGHT + '%';
      cursor.style.background = '#' + (0x1000000 + rgb).toString(16).slice(1);
      startBlinking();
    },

    waitForKey: function () {
      showKeysOfScreen();
      return new Promise(function (resolve) {
        wakeUp = resolve;
        state.waiting = true;
        refreshFiles();
      });
    },

    keyArrived: function () {
      if (!element('cursor').hidden) startBlinking();
      if (!wakeUp) return;
      var resolve = wakeUp;
      wakeUp = null;
      state.waiting = false;
      resolve();
    },

    keyTaken: function () {
      state.keysTaken++;
    },

    toggleFullScreen: function () {
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else {
        element('frame').requestFullscreen();
      }
    },

    // A short tone as the PC speaker gave it.
    bell: function () {
      state.bells++;
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      if (!audio) audio = new Context();
      if (audio.state === 'suspended') audio.resume();
      var start = audio.currentTime;
      var tone = audio.createOscillator();
      var volume = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = 800;
      volume.gain.value = 0.05;
      tone.connect(volume);
      volume.connect(audio.destination);
      // A running audio context renders silence without end: it sleeps
      // again once the tone has sounded.
      tone.onended = function () {
        if (audio.state === 'running') audio.suspend();
      };
      tone.start(start);
      tone.stop(start + 0.2);
    },

    // The status line (where a print went) in the page's title.
    showTitle: function (title) {
      document.title = title;
      state.titles.push(title);
    },

    screenShown: screenShown,

    programEnded: function () {
      state.ended = true;
      state.waiting = false;
      element('cursor').hidden = true;
      closeKeyboard();
      screenShown('');
      showKeysOfScreen();
      refreshFiles();
      element('again').hidden = false;
      say('MORVA has ended; the designs stay kept in this browser.');
    },
  };
})();

// What the page's tests read: the program's state as plain values.
window.morvaState = function () {
  return JSON.parse(JSON.stringify(MorvaPage.state));
};
