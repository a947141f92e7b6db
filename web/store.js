// The saved game in the browser. The game's data folder (/data: the SQLite store, the logs)
// lives in memory; this keeps a copy of it in IndexedDB, one entry per file or folder, in the
// layout emscripten's IDBFS uses, so games saved by earlier builds load as they are.
//
// Each copy is numbered (the entry "zestlow:generation"). A copy is written only over the one
// the page started from or wrote last: a copy that comes late (from a page the browser froze
// in its back-forward cache and woke again) never overwrites a newer game.
//
// When the page is hidden or left, the store's files also go to localStorage at once (the
// leave note): WebKit drops an IndexedDB write begun as its page is frozen, while a
// localStorage write is kept. The next start takes the note when it continues the copy in
// IndexedDB. On leaving, only the note is written and the connection is closed, so that a
// frozen page holds nothing that would stall the next page's read.
//   zlStore.restore(limitMs, done)  at start: fills /data; done(error) once, with an error
//                                   when there is no answer within limitMs
//   zlStore.save()                  copies what changed to IndexedDB
//   zlStore.hidden()                the page is hidden: the note, a copy, and the database let go
//   zlStore.left()                  the page is left: the note, and the database let go
//   zlStore.back(reload)            the page is shown again from the back-forward cache:
//                                   calls reload() when another page saved since this one did
//   zlStore.onConflict              called when a copy finds another page's newer game
var zlStore = (function () {
  var dbName = '/data', objects = 'FILE_DATA', version = 21;
  var generationKey = 'zestlow:generation', noteKey = 'zestlow:leave-note';
  var pageId = Math.random().toString(36).slice(2);
  var db = null;        // the open connection, or null
  var opening = [];     // callbacks waiting for the connection
  var saved = {};       // path -> what IndexedDB holds of it: {dir} or {bytes}
  var generation = 0;   // the copy this page's game continues
  var failedOnce = false;
  var saving = false, saveAgain = null;  // one copy at a time; a copy asked for meanwhile follows
  var gone = false;  // the page was left: no copy until it is shown again
  var api = { onConflict: function () {} };

  // Per-run files of SQLite and the program, never copied.
  function kept(path) { return !/(-shm|-journal|\/zestlow\.lock)$/.test(path); }
  // The files the leave note carries: the store, not the logs.
  function noted(path) { return /\/store\.db(-wal)?$/.test(path); }

  function withDb(callback) {
    if (db) return callback(null, db);
    opening.push(callback);
    if (opening.length > 1) return;
    var finish = function (err, value) {
      var waiting = opening;
      opening = [];
      waiting.forEach(function (c) { c(err, value); });
    };
    var req;
    try {
      if (typeof indexedDB === 'undefined') throw new Error('this browser has no IndexedDB');
      req = indexedDB.open(dbName, version);
    } catch (e) {
      return finish(e);
    }
    req.onupgradeneeded = function () {
      var up = req.result;
      var store = up.objectStoreNames.contains(objects) ? req.transaction.objectStore(objects) : up.createObjectStore(objects);
      if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
    };
    req.onsuccess = function () {
      db = req.result;
      db.onversionchange = closeDb;  // another page asks for a newer layout: step aside
      finish(null, db);
    };
    req.onerror = function (e) {
      e.preventDefault();
      finish(req.error || new Error('IndexedDB did not open'));
    };
  }

  function closeDb() {
    if (db) db.close();
    db = null;
  }

  // Every folder and file under /data that is kept: path -> {dir, mode, bytes}.
  function localFiles() {
    var out = {};
    var todo = ['/data'];
    while (todo.length) {
      var dir = todo.pop();
      FS.readdir(dir).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var path = dir + '/' + name;
        var stat = FS.stat(path);
        if (FS.isDir(stat.mode)) {
          out[path] = { dir: true, mode: stat.mode };
          todo.push(path);
        } else if (FS.isFile(stat.mode) && kept(path)) {
          out[path] = { dir: false, mode: stat.mode, bytes: MEMFS.getFileDataAsTypedArray(FS.lookupPath(path).node) };
        }
      });
    }
    return out;
  }

  function sameBytes(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  function writeFile(path, mode, bytes) {
    FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
    FS.writeFile(path, bytes);
    if (mode) FS.chmod(path, mode);
  }

  function restore(limitMs, done) {
    var over = false;
    var timer = setTimeout(function () {
      over = true;
      done(new Error('the browser\u2019s storage did not answer within ' + Math.round(limitMs / 1000) + ' seconds'));
    }, limitMs);
    var end = function (err) {
      if (over) return;
      over = true;
      clearTimeout(timer);
      done(err);
    };
    withDb(function (err, conn) {
      if (err) return end(err);
      try {
        var tx = conn.transaction([objects], 'readonly');
        var store = tx.objectStore(objects);
        var keys = store.getAllKeys(), values = store.getAll();
        tx.oncomplete = function () {
          if (over) return;
          try {
            var entries = keys.result.map(function (k, i) { return [String(k), values.result[i]]; });
            entries.sort(function (a, b) { return a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0; });  // folders first
            entries.forEach(function (e) { restoreEntry(e[0], e[1]); });
            if (takeNote()) setTimeout(save, 0);  // the note's game into IndexedDB
          } catch (e2) {
            return end(e2);
          }
          end(null);
        };
        tx.onerror = function (e) {
          e.preventDefault();
          end(tx.error || new Error('the saved game could not be read'));
        };
      } catch (e) {
        end(e);
      }
    });
  }

  function restoreEntry(path, entry) {
    if (path === generationKey) {
      generation = Number(entry) || 0;
      return;
    }
    if (!entry || path.indexOf('/data/') !== 0 || !kept(path)) return;
    if (FS.isDir(entry.mode)) {
      FS.mkdirTree(path, entry.mode);
      saved[path] = { dir: true };
    } else if (FS.isFile(entry.mode)) {
      var bytes = entry.contents instanceof Uint8Array ? entry.contents : new Uint8Array(entry.contents || []);
      writeFile(path, entry.mode, bytes);
      saved[path] = { dir: false, bytes: bytes.slice() };
    }
  }

  function readNote() {
    try {
      return JSON.parse(localStorage.getItem(noteKey) || 'null');
    } catch (e) {
      return null;
    }
  }

  function dropNote() {
    try {
      localStorage.removeItem(noteKey);
    } catch (e) { /* no localStorage: nothing to drop */ }
  }

  // A note written over the copy in IndexedDB continues it: its files replace the copy's.
  // Any other note is older than the copy, and goes.
  function takeNote() {
    var n = readNote();
    if (!n || n.base !== generation || !n.files) {
      if (n) dropNote();
      return false;
    }
    // The store's files are the note's, all of them: one the note lacks was gone when it was written.
    Object.keys(saved).forEach(function (path) { if (noted(path) && !(path in n.files)) FS.unlink(path); });
    Object.keys(n.files).forEach(function (path) {
      if (!noted(path)) return;
      var text = atob(n.files[path]);
      var bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
      writeFile(path, null, bytes);
    });
    return true;
  }

  function note() {
    var files = {}, local = localFiles();
    Object.keys(local).forEach(function (path) {
      if (!noted(path)) return;
      var bytes = local[path].bytes, text = '';
      for (var i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      files[path] = btoa(text);
    });
    try {
      localStorage.setItem(noteKey, JSON.stringify({ base: generation, page: pageId, at: Date.now(), files: files }));
    } catch (e) {
      reportFailure(e);
    }
  }

  // What changed since the last copy: the entries to put and the paths to delete.
  function changes() {
    var local = localFiles();
    var put = [], gone = [];
    Object.keys(local).forEach(function (path) {
      var f = local[path], s = saved[path];
      if (s && s.dir === f.dir && (f.dir || sameBytes(s.bytes, f.bytes))) return;
      put.push([path, f.dir ? { mode: f.mode } : { mode: f.mode, contents: f.bytes.slice() }]);
    });
    Object.keys(saved).forEach(function (path) { if (!local[path]) gone.push(path); });
    return { put: put, gone: gone };
  }

  function save(options) {
    var close = options && options.close;
    if (gone) return;
    if (saving) {
      saveAgain = { close: close || (saveAgain && saveAgain.close) };
      return;
    }
    var c = changes();
    if (!c.put.length && !c.gone.length) {
      if (close) closeDb();
      return;
    }
    var base = generation;
    saving = true;
    var finished = function () {
      saving = false;
      var next = saveAgain;
      saveAgain = null;
      if (next) save(next);
    };
    withDb(function (err, conn) {
      if (err) {
        finished();
        return reportFailure(err);
      }
      try {
        var tx = conn.transaction([objects], 'readwrite');
        var store = tx.objectStore(objects);
        var check = store.get(generationKey);
        check.onsuccess = function () {
          if ((Number(check.result) || 0) !== base) {
            tx.abort();
            saveAgain = null;
            return api.onConflict();
          }
          var now = new Date();
          c.put.forEach(function (p) {
            p[1].timestamp = now;
            store.put(p[1], p[0]);
          });
          c.gone.forEach(function (path) { store.delete(path); });
          store.put(base + 1, generationKey);
        };
        tx.oncomplete = function () {
          generation = base + 1;
          c.put.forEach(function (p) { saved[p[0]] = p[1].contents ? { dir: false, bytes: p[1].contents } : { dir: true }; });
          c.gone.forEach(function (path) { delete saved[path]; });
          var n = readNote();
          if (n && n.base < generation) dropNote();
          Module.zlSaves = (Module.zlSaves || 0) + 1;
          failedOnce = false;
          finished();
        };
        tx.onabort = function () {
          if (tx.error) reportFailure(tx.error);
          finished();
        };
      } catch (e) {
        reportFailure(e);
        finished();
      }
      if (close) closeDb();  // once the transaction is done
    });
  }

  function reportFailure(err) {
    if (failedOnce) return;  // once until a copy succeeds again
    failedOnce = true;
    console.error('zestlow: the game could not be saved in the browser\u2019s storage: ' + err);
  }

  function changedElsewhere(done) {
    var n = readNote();
    if (n && n.page !== pageId && n.base >= generation) return done(true);
    withDb(function (err, conn) {
      if (err) return done(false);
      try {
        var q = conn.transaction([objects], 'readonly').objectStore(objects).get(generationKey);
        q.onsuccess = function () { done((Number(q.result) || 0) !== generation); };
        q.onerror = function (e) { e.preventDefault(); done(false); };
      } catch (e) {
        done(false);
      }
    });
  }

  api.restore = restore;
  api.save = function () { save(); };
  api.hidden = function () {
    if (gone) return;  // hidden as it is left
    note();
    save({ close: true });
  };
  api.left = function () {
    note();
    gone = true;
    closeDb();
  };
  api.back = function (reload) {
    gone = false;
    changedElsewhere(function (changed) { if (changed) reload(); });
  };
  return api;
})();
