// The page's side of the web edition, run before the program starts: the
// canvas and the cursor over it, the keys' waits, the bell, and the files of
// the program's current directory, which live in the browser's IndexedDB and
// are offered as downloads. web_page.cpp calls the functions of MorvaPage.

var MorvaPage = (function () {
  'use strict';

  // The program's current directory, kept in IndexedDB.
  var FOLDER = '/morva';
  var WIDTH = 640;
  var HEIGHT = 350;
  var CELL_WIDTH = 8;
  var CELL_HEIGHT = 14;
  // A design or settings file is a few hundred bytes; anything much larger
  // dropped on the page is no such file.
  var MOST_DROPPED_BYTES = 65536;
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
  };
  var wakeUp = null;
  var audio = null;
  var shownSignature = null;
  var storedSignature = null;
  var storing = false;
  var askedToPersist = false;
  var downloadUrls = [];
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

  function showDownloads(files) {
    downloadUrls.forEach(function (url) {
      URL.revokeObjectURL(url);
    });
    downloadUrls = [];
    var list = element('downloads');
    list.textContent = '';
    files.forEach(function (file) {
      if (!offeredForDownload(file.name)) return;
      var bytes = FS.readFile(FOLDER + '/' + file.name);
      var url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
      downloadUrls.push(url);
      var link = document.createElement('a');
      link.href = url;
      link.download = file.name;
      link.textContent = file.name;
      list.appendChild(link);
      list.appendChild(document.createTextNode(' '));
    });
    element('downloads-label').hidden = downloadUrls.length === 0;
  }

  // Writes the directory into IndexedDB, once more if it changed meanwhile.
  function store(signature) {
    if (storing) return;
    storing = true;
    FS.syncfs(false, function (error) {
      storing = false;
      if (error) {
        say('The files could not be kept in the browser\'s storage: ' + error);
        return;
      }
      storedSignature = signature;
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
  // the program finds its files without regard to case.
  function keptName(given) {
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
    var same = listFiles().filter(function (file) {
      return file.name.toUpperCase() === wanted.toUpperCase();
    });
    return same.length ? same[0].name : wanted;
  }

  function takeFiles(fileList) {
    Array.prototype.forEach.call(fileList, function (file) {
      var name = keptName(file.name);
      if (!name) {
        say(file.name + ' was not taken: only design files (NAME.MRV, the name of letters, ' +
            'digits, - and _), DISPLAY.CFG and MORVA.CFG are kept.');
        return;
      }
      if (file.size > MOST_DROPPED_BYTES) {
        say(file.name + ' was not taken: it is too large for a design or settings file.');
        return;
      }
      file.arrayBuffer().then(function (buffer) {
        FS.writeFile(FOLDER + '/' + name, new Uint8Array(buffer));
        if (/\.CFG$/.test(name)) {
          say(name + ' is kept; the program reads it when it starts again (reload the page).');
        } else {
          say(name + ' is kept; F2 and S on the title screen load it.');
        }
        refreshFiles();
      }, function (error) {
        say(file.name + ' could not be read: ' + error);
      });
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

    programEnded: function () {
      state.ended = true;
      state.waiting = false;
      element('cursor').hidden = true;
      refreshFiles();
      say('MORVA has ended. Reload the page to start it again.');
    },
  };
})();

// What the page's tests read: the program's state as plain values.
window.morvaState = function () {
  return JSON.parse(JSON.stringify(MorvaPage.state));
};
