// The page's side of the game: command-line options from the address, the settings folder on
// the browser's persistent store, and (report=1) the run's output sent back to the serving host.
(function () {
  var params = new URLSearchParams(location.search);
  var args = [];
  ['scene', 'seed', 'seconds', 'ads'].forEach(function (name) {
    var v = params.get(name);
    if (v !== null && v !== '') args.push('--' + name, v);
  });
  if (params.get('shots')) args.push('--screenshot-at', params.get('shots'), '/shots');
  [['trace', 'trace'], ['debug', 'debug'], ['frametimes', 'frame-times']].forEach(function (p) {
    if (params.get(p[0]) === '1') args.push('--' + p[1]);
  });
  Module['arguments'] = args;

  var report = params.get('report') === '1';
  var pending = [];
  function post(path, body, type) {
    return fetch(path, {method: 'POST', body: body, headers: {'Content-Type': type || 'text/plain'}})
      .catch(function () {});
  }
  function flush() {
    if (!pending.length) return Promise.resolve();
    var lines = pending.splice(0);
    return post('/report/log', JSON.stringify(lines), 'application/json');
  }
  function out(stream, text) {
    (stream === 'out' ? console.log : console.error)(text);
    if (report) pending.push([stream, text]);
  }
  Module['print'] = function (text) { out('out', text); };
  Module['printErr'] = function (text) { out('err', text); };
  if (report) setInterval(flush, 500);

  // Saves are written in memory, then copied to the browser's store; one copy at a time, and
  // a save during a copy gets another after it.
  var syncing = false, again = false, whenStored = [];
  Module['ssPersist'] = function () {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      if (err) out('err', 'settings: the browser store cannot be written (' + err + ')');
      syncing = false;
      if (again) { again = false; Module['ssPersist'](); return; }
      whenStored.splice(0).forEach(function (f) { f(); });
    });
  };
  function afterStored(f) { if (syncing) whenStored.push(f); else f(); }

  Module['gameEnded'] = function (code) {
    afterStored(function () {
      if (!report) return;
      var sends = [];
      try {
        FS.readdir('/shots').forEach(function (name) {
          if (/\.png$/.test(name))
            sends.push(post('/report/shot/' + encodeURIComponent(name), FS.readFile('/shots/' + name),
                            'image/png'));
        });
      } catch (e) { /* no pictures asked for */ }
      // The test host may answer with the next address to load, as a reload would.
      Promise.all(sends).then(flush).then(function () { return post('/report/end', String(code)); })
        .then(function (r) { return r ? r.text() : ''; })
        .then(function (next) { if (next && next.charAt(0) === '?') location.search = next; });
    });
  };
  Module['onAbort'] = function (what) {
    out('err', 'aborted: ' + what);
    if (report) flush().then(function () { post('/report/end', 'abort'); });
  };

  Module['preRun'] = (Module['preRun'] || []).concat([function () {
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    addRunDependency('ss-store');
    FS.syncfs(true, function (err) {
      if (err) out('err', 'settings: the browser store cannot be read (' + err + '); starting fresh');
      removeRunDependency('ss-store');
    });
    // A script from this page's own site only: the address must not steer the page elsewhere.
    var script = params.get('script');
    if (!script) return;
    var url = new URL(script, location.href);
    if (url.origin !== location.origin) {
      out('err', 'script ' + script + ' refused: not from this page\'s site');
      return;
    }
    addRunDependency('ss-script');
    fetch(url).then(function (r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.text();
    }).then(function (text) {
      FS.writeFile('/tmp/run.script', text);
      args.push('--script', '/tmp/run.script');
    }).catch(function (e) {
      out('err', 'script ' + script + ' cannot be read: ' + e.message);
    }).finally(function () { removeRunDependency('ss-script'); });
  }]);
})();
