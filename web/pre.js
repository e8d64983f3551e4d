// pre.js -- the page's side of the browser build, run before the game
// starts: the save directory in IndexedDB, the simulator's files for the
// browser test, the lines the game prints, and the audio context that
// browsers start only after a click or a key.
var Module = typeof Module !== 'undefined' ? Module : {};
Module.tumbixLines = [];
Module.print = function (text) {
  Module.tumbixLines.push(text);
  console.log(text);
};
Module.printErr = function (text) {
  Module.tumbixLines.push(text);
  console.warn(text);
};

// A crash ends the wait of whoever watches the page (the browser test),
// and the page says what happened.
Module.onAbort = function (what) {
  Module.tumbixAbort = String(what);
  if (Module.tumbixDone === undefined) Module.tumbixDone = 'aborted: ' + what;
  if (Module.tumbixFailed) Module.tumbixFailed('abort', String(what));
};
// The program ended (the game's "QUIT", or a replay's end in the
// simulator, both inside exit()).
Module.onExit = function (status) {
  if (Module.tumbixSimArgs && Module.tumbixDone === undefined) Module.tumbixDone = status;
};

// SDL2 hands its audio context here; it runs once the page had a gesture.
// A context the game closed (it quit) is never asked again: resuming one
// throws. The page's listeners are added once and ask whichever instance
// of the game runs now (the page starts a new one after "QUIT").
Module.tumbixAudioContexts = [];
var autoResumeAudioContext = function (ctx) {
  Module.tumbixAudioContexts.push(ctx);
};
Module.tumbixResumeAudio = function () {
  Module.tumbixAudioContexts = Module.tumbixAudioContexts.filter(function (ctx) {
    return ctx.state !== 'closed';
  });
  Module.tumbixAudioContexts.forEach(function (ctx) {
    if (ctx.state !== 'running') ctx.resume().catch(function () {});
  });
};
if (!window.tumbixAudioListeners) {
  window.tumbixAudioListeners = true;
  ['keydown', 'mousedown', 'touchstart', 'touchend', 'pointerdown'].forEach(function (name) {
    window.addEventListener(name, function () {
      if (window.Module && window.Module.tumbixResumeAudio) window.Module.tumbixResumeAudio();
    }, true);
  });
}

// The save directory: copied from IndexedDB before the game starts; after
// a save, only the files this tab changed go back. Another tab may have
// saved its own files meanwhile, and this tab's copies of those are old:
// copying the whole directory back (what IDBFS does, for a syncfs and for
// every fsync the game's saves make) would put them over the other tab's.
// Without storage the files live in memory only.
Module.tumbixStorage = 'none';
Module.tumbixStored = {};  // path -> the contents last read from or written to IndexedDB
Module.tumbixSyncing = 0;  // writes under way
Module.tumbixSaveFiles = function () {
  var files = {};
  FS.readdir(WEB_SAVE_DIR).forEach(function (name) {
    if (name === '.' || name === '..' || name.indexOf('.tumbix-tmp-') >= 0) return;
    var path = WEB_SAVE_DIR + '/' + name;
    try {
      if (FS.isFile(FS.stat(path).mode)) files[path] = FS.readFile(path);
    } catch (e) { /* gone meanwhile */ }
  });
  return files;
};
var tumbixSameBytes = function (a, b) {
  if (!a || !b || a.length !== b.length) return false;
  for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
};
// Writes the files that differ from what this tab last read or wrote.
var tumbixPush = function (callback) {
  var files = Module.tumbixSaveFiles();
  var changed = Object.keys(files).filter(function (path) {
    return !tumbixSameBytes(files[path], Module.tumbixStored[path]);
  });
  Module.tumbixSyncing++;
  var done = function (err) {
    Module.tumbixSyncing--;
    if (err) console.warn('Tumbix: settings not stored: ' + err);
    else Module.tumbixSyncs = (Module.tumbixSyncs || 0) + 1;
    callback(err);
  };
  if (!changed.length) return Promise.resolve().then(function () { done(null); });
  IDBFS.getDB(WEB_SAVE_DIR, function (err, db) {
    if (err) return done(err);
    try {
      var transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
      transaction.oncomplete = function () {
        changed.forEach(function (path) { Module.tumbixStored[path] = files[path]; });
        done(null);
      };
      transaction.onerror = function (e) {
        e.preventDefault();
        done(transaction.error || 'the write failed');
      };
      changed.forEach(function (path) {
        var stat = FS.stat(path);
        store.put({ timestamp: new Date(), mode: stat.mode, contents: files[path] }, path);
      });
    } catch (e) {
      done(e);
    }
  });
};
Module.tumbixSyncStorage = function () {
  if (Module.tumbixStorage === 'indexeddb') tumbixPush(function () {});
};
var WEB_SAVE_DIR = '/save';

function tumbixParams() {
  try { return new URLSearchParams(window.location.search); }
  catch (e) { return new URLSearchParams(''); }
}

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/save');
  // Files the page hands the game (a demo to replay), by path.
  FS.mkdir('/demo');
  var given = Module.tumbixFiles || {};
  Object.keys(given).forEach(function (path) { FS.writeFile(path, given[path]); });
  var params = tumbixParams();
  var wantStorage = !params.has('sim') && !params.has('nostorage');
  if (wantStorage) {
    try {
      if (!window.indexedDB) throw new Error('no IndexedDB');
      var idbfsSyncfs = IDBFS.syncfs;
      IDBFS.syncfs = function (mount, populate, callback) {
        if (populate || mount.mountpoint !== WEB_SAVE_DIR) return idbfsSyncfs(mount, populate, callback);
        if (Module.tumbixStorage !== 'indexeddb') return Promise.resolve().then(function () { callback(null); });
        tumbixPush(callback);
      };
      FS.mount(IDBFS, {}, '/save');
      addRunDependency('tumbix-save');
      FS.syncfs(true, function (err) {
        if (err) {
          console.warn('Tumbix: stored settings unavailable, playing without: ' + err);
        } else {
          Module.tumbixStorage = 'indexeddb';
          Module.tumbixStored = Module.tumbixSaveFiles();
        }
        removeRunDependency('tumbix-save');
      });
    } catch (e) {
      console.warn('Tumbix: stored settings unavailable, playing without: ' + e);
    }
  }

  // ?sim=NAME runs the golden run NAME (golden/NAME.args and the files it
  // names, fetched from the server) through the simulator.
  var sim = params.get('sim');
  if (!sim || !/^[A-Za-z0-9_]+$/.test(sim)) return;
  addRunDependency('tumbix-sim');
  FS.mkdir('/golden');
  var fetchFile = function (name) {
    return fetch('golden/' + name).then(function (r) {
      if (!r.ok) throw new Error('golden/' + name + ': ' + r.status);
      return r.arrayBuffer();
    });
  };
  fetchFile(sim + '.args').then(function (buffer) {
    var args = new TextDecoder().decode(buffer).trim().split(/\s+/);
    var files = [];
    for (var i = 0; i + 1 < args.length; i++)
      if (args[i] === '--script' || args[i] === '--keys' || args[i] === '--demo') {
        files.push(args[i + 1]);
        args[i + 1] = '/golden/' + args[i + 1];
      }
    var extra = params.get('args');
    if (extra) args = args.concat(extra.trim().split(/\s+/));
    return Promise.all(files.map(function (f) {
      return fetchFile(f).then(function (b) { FS.writeFile('/golden/' + f, new Uint8Array(b)); });
    })).then(function () {
      Module.tumbixSimArgs = args;
      removeRunDependency('tumbix-sim');
    });
  }).catch(function (e) {
    Module.tumbixLines.push('tumbix-sim: ' + e);
    Module.tumbixDone = 1;
  });
});
