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

// A crash ends the wait of whoever watches the page (the browser test).
Module.onAbort = function (what) {
  Module.tumbixAbort = String(what);
  if (Module.tumbixDone === undefined) Module.tumbixDone = 'aborted: ' + what;
};

// SDL2 hands its audio context here; it runs once the page had a gesture.
Module.tumbixAudioContexts = [];
var autoResumeAudioContext = function (ctx) {
  Module.tumbixAudioContexts.push(ctx);
};
Module.tumbixResumeAudio = function () {
  Module.tumbixAudioContexts.forEach(function (ctx) {
    if (ctx.state !== 'running') ctx.resume();
  });
};
['keydown', 'mousedown', 'touchstart', 'pointerdown'].forEach(function (name) {
  window.addEventListener(name, Module.tumbixResumeAudio, true);
});

// The save directory: copied from IndexedDB before the game starts and
// back after every save. Without storage the files live in memory only.
Module.tumbixStorage = 'none';
Module.tumbixSyncStorage = function () {
  if (Module.tumbixStorage !== 'indexeddb') return;
  if (Module.tumbixSyncing) {
    Module.tumbixSyncAgain = true;
    return;
  }
  Module.tumbixSyncing = true;
  FS.syncfs(false, function (err) {
    Module.tumbixSyncing = false;
    if (err) console.warn('Tumbix: settings not stored: ' + err);
    else Module.tumbixSyncs = (Module.tumbixSyncs || 0) + 1;
    if (Module.tumbixSyncAgain) {
      Module.tumbixSyncAgain = false;
      Module.tumbixSyncStorage();
    }
  });
};

function tumbixParams() {
  try { return new URLSearchParams(window.location.search); }
  catch (e) { return new URLSearchParams(''); }
}

// The network game the page joins: ?join=HOST:PORT names one; a page a
// desktop host served (its socket's path answers "tumbix host") joins that
// host. Such a page goes into the lobby without waiting for a click: the
// overlay goes at once, and sound starts at the first gesture as ever.
function tumbixJoin(address) {
  Module.tumbixJoin = address;
  var start = document.getElementById('start');
  if (start) start.style.display = 'none';
}
function tumbixFindHost(params) {
  var join = params.get('join');
  if (join !== null) {
    if (/^[A-Za-z0-9.\-\[\]:]{1,300}$/.test(join)) tumbixJoin(join);
    else console.warn('Tumbix: ?join= wants HOST:PORT, not ' + join);
    return;
  }
  if (location.protocol !== 'http:') return;
  addRunDependency('tumbix-host');
  fetch('tumbix', { cache: 'no-store' }).then(function (r) {
    return r.ok ? r.text() : '';
  }).catch(function () { return ''; }).then(function (text) {
    if (text.indexOf('tumbix host') === 0) tumbixJoin(location.hostname + ':' + (location.port || '80'));
    removeRunDependency('tumbix-host');
  });
}

// A hidden tab runs its timers about once a second, which would hold
// every machine of a network game back to that pace. While this tab is in
// one (Module.tumbixNetOpen, set by the WebSocket transport) and hidden,
// the game's sleeps wake from a worker's timer, which browsers leave at
// full rate; a local game sleeps on as before, throttled.
var tumbixWorker = null, tumbixWaiting = {}, tumbixNextWait = 0;
function tumbixWorkerTimer(func, ms) {
  if (!tumbixWorker) {
    var src = 'onmessage = function (e) { setTimeout(function () { postMessage(e.data[0]); }, e.data[1]); };';
    tumbixWorker = new Worker(URL.createObjectURL(new Blob([src], { type: 'text/javascript' })));
    tumbixWorker.onmessage = function (e) {
      var f = tumbixWaiting[e.data];
      delete tumbixWaiting[e.data];
      if (f) f();
    };
  }
  var id = ++tumbixNextWait;
  tumbixWaiting[id] = func;
  tumbixWorker.postMessage([id, ms]);
  return id;
}
function tumbixWakeAtFullRate() {
  return Module.tumbixNetOpen && typeof document === 'object' && document.hidden && typeof Worker === 'function';
}

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  // emscripten_sleep waits through safeSetTimeout.
  var plain = safeSetTimeout;
  safeSetTimeout = function (func, ms) {
    if (!tumbixWakeAtFullRate()) return plain(func, ms);
    return tumbixWorkerTimer(function () { callUserCallback(func); }, ms);
  };
});
Module.preRun.push(function () {
  FS.mkdir('/save');
  var params = tumbixParams();
  var wantStorage = !params.has('sim') && !params.has('nostorage');
  if (wantStorage) {
    try {
      if (!window.indexedDB) throw new Error('no IndexedDB');
      FS.mount(IDBFS, {}, '/save');
      addRunDependency('tumbix-save');
      FS.syncfs(true, function (err) {
        if (err) console.warn('Tumbix: stored settings unavailable, playing without: ' + err);
        else Module.tumbixStorage = 'indexeddb';
        removeRunDependency('tumbix-save');
      });
    } catch (e) {
      console.warn('Tumbix: stored settings unavailable, playing without: ' + e);
    }
  }

  // ?sim=NAME runs the golden run NAME (golden/NAME.args and the files it
  // names, fetched from the server) through the simulator.
  var sim = params.get('sim');
  if (!sim) tumbixFindHost(params);
  if (!sim || !/^[A-Za-z0-9_]+$/.test(sim)) return;
  addRunDependency('tumbix-sim');
  FS.mkdir('/golden');
  var fetchText = function (name) {
    return fetch('golden/' + name).then(function (r) {
      if (!r.ok) throw new Error('golden/' + name + ': ' + r.status);
      return r.text();
    });
  };
  fetchText(sim + '.args').then(function (text) {
    var args = text.trim().split(/\s+/);
    var files = [];
    for (var i = 0; i + 1 < args.length; i++)
      if (args[i] === '--script' || args[i] === '--keys') {
        files.push(args[i + 1]);
        args[i + 1] = '/golden/' + args[i + 1];
      }
    var extra = params.get('args');
    if (extra) args = args.concat(extra.trim().split(/\s+/));
    return Promise.all(files.map(function (f) {
      return fetchText(f).then(function (t) { FS.writeFile('/golden/' + f, t); });
    })).then(function () {
      Module.tumbixSimArgs = args;
      removeRunDependency('tumbix-sim');
    });
  }).catch(function (e) {
    Module.tumbixLines.push('tumbix-sim: ' + e);
    Module.tumbixDone = 1;
  });
});
