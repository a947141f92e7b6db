// The saved game in the browser. The game's data folder (/data: the SQLite store and its WAL,
// the logs) lives in memory; this keeps a copy of it in IndexedDB, one entry per file or
// folder, in the layout emscripten's IDBFS uses, so games saved by earlier builds load as
// they are.
//
// A copy is written in one transaction that is committed at once, from the caller's own turn:
// when the page is left, the copy is on its way before the browser freezes the page. The
// connection is closed whenever the page is hidden or left, so that a page kept in the
// back-forward cache holds no transaction that would stall the next page's read.
//   zlStore.restore(limitMs, done)   at start: fills /data from IndexedDB; done(error) once,
//                                    with an error after limitMs without an answer
//   zlStore.save({close})            copies the files that changed (close: and lets go of the database)
//   zlStore.changedElsewhere(done)   done(true) when another page saved since this one did
var zlStore = (function () {
  var dbName = '/data', objects = 'FILE_DATA', version = 21;
  var db = null;          // the open connection, or null
  var opening = [];       // callbacks waiting for the connection
  var saved = {};         // path -> what IndexedDB holds of it: {dir} or {bytes}
  var savedMark = null;   // the timestamp of the newest entry this page wrote or read
  var failedOnce = false;

  function idb() { return typeof indexedDB !== 'undefined' ? indexedDB : null; }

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
      if (!idb()) throw new Error('this browser has no IndexedDB');
      req = idb().open(dbName, version);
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
      // Another page asks for a newer layout: step aside.
      db.onversionchange = function () { closeDb(); };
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

  // Every folder and file under /data: path -> {dir, mode, timestamp, bytes}.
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
          out[path] = { dir: true, mode: stat.mode, timestamp: stat.mtime };
          todo.push(path);
        } else if (FS.isFile(stat.mode)) {
          var node = FS.lookupPath(path).node;
          out[path] = { dir: false, mode: stat.mode, timestamp: stat.mtime, bytes: MEMFS.getFileDataAsTypedArray(node) };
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
            // Folders before the files in them.
            var entries = keys.result.map(function (k, i) { return [String(k), values.result[i]]; });
            entries.sort(function (a, b) { return a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0; });
            entries.forEach(function (e) { restoreEntry(e[0], e[1]); });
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
    if (!entry || path.indexOf('/data/') !== 0) return;
    if (FS.isDir(entry.mode)) {
      FS.mkdirTree(path, entry.mode);
      saved[path] = { dir: true };
    } else if (FS.isFile(entry.mode)) {
      var bytes = entry.contents instanceof Uint8Array ? entry.contents : new Uint8Array(entry.contents || []);
      FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
      FS.writeFile(path, bytes);
      saved[path] = { dir: false, bytes: bytes.slice() };
    } else {
      return;
    }
    if (!savedMark || entry.timestamp > savedMark) savedMark = entry.timestamp;
  }

  // What changed since the last copy: the entries to put and the paths to delete.
  function changes() {
    var local = localFiles();
    var put = [], gone = [];
    Object.keys(local).forEach(function (path) {
      var f = local[path], s = saved[path];
      if (s && s.dir === f.dir && (f.dir || sameBytes(s.bytes, f.bytes))) return;
      put.push([path, f]);
    });
    Object.keys(saved).forEach(function (path) { if (!local[path]) gone.push(path); });
    return { put: put, gone: gone };
  }

  function save(options) {
    var close = options && options.close;
    var c = changes();
    if (!c.put.length && !c.gone.length) {
      if (close) closeDb();
      return;
    }
    var write = function (err, conn) {
      if (err) return reportFailure(err);
      var tx;
      try {
        tx = conn.transaction([objects], 'readwrite');
        var store = tx.objectStore(objects);
        var now = new Date();
        c.put.forEach(function (p) {
          var f = p[1];
          // Stamped with the time of the copy, so that another page can tell a newer one.
          var entry = { timestamp: now, mode: f.mode };
          if (!f.dir) entry.contents = f.bytes.slice();
          store.put(entry, p[0]);
          saved[p[0]] = f.dir ? { dir: true } : { dir: false, bytes: entry.contents };
        });
        c.gone.forEach(function (path) {
          store.delete(path);
          delete saved[path];
        });
        savedMark = now;
        tx.oncomplete = function () {
          Module.zlSaves = (Module.zlSaves || 0) + 1;
          failedOnce = false;
        };
        tx.onerror = function (e) {
          e.preventDefault();
          saved = {};  // the next copy writes everything again
          reportFailure(tx.error);
        };
        if (tx.commit) tx.commit();
      } catch (e) {
        saved = {};
        reportFailure(e);
      }
      if (close) closeDb();
    };
    // The connection is usually open; after a hide it opens again first.
    withDb(write);
  }

  function reportFailure(err) {
    if (failedOnce) return;  // once until a copy succeeds again
    failedOnce = true;
    console.error('zestlow: the game could not be saved in the browser\u2019s storage: ' + err);
  }

  function changedElsewhere(done) {
    withDb(function (err, conn) {
      if (err) return done(false);
      try {
        var tx = conn.transaction([objects], 'readonly');
        var cursor = tx.objectStore(objects).index('timestamp').openCursor(null, 'prev');
        cursor.onsuccess = function () {
          var newest = cursor.result ? cursor.result.key : null;
          done(!!newest && (!savedMark || newest.getTime() > savedMark.getTime()));
        };
        cursor.onerror = function (e) { e.preventDefault(); done(false); };
      } catch (e) {
        done(false);
      }
    });
  }

  return { restore: restore, save: save, changedElsewhere: changedElsewhere, close: closeDb };
})();
