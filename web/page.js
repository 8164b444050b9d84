// The page's side of the show, inside the program's module (so it can reach
// the sound's AudioContext): the start on a click or key, the one status
// line, the end, and what the page's tests read. index.html sets up
// Module.canvas and Module.status before this runs.
(function () {
  var params = new URLSearchParams(location.search);
  Module['thisProgram'] = 'kvodemo';
  Module['print'] = function (text) { console.log(text); };
  // The program's messages are one line each, on its standard error: most
  // say what it does (the sound it found, a key's action) and are logged as
  // information; the last one before it stops says why, and is the page's
  // status line and an error.
  var lastMessage = '';
  Module['printErr'] = function (text) { lastMessage = text; console.info(text); };
  Module['onAbort'] = function (what) {
    Module['status']('The show stopped: ' + (lastMessage || what));
  };
  // A program that exits with a failure (a bad setting in the address, say)
  // stops the show where it is: no more frames, no sound, no start.
  var stopped = false;
  Module['quit'] = function (status, toThrow) {
    if (status !== 0 && !stopped) {
      stopped = true;
      var line = lastMessage || 'the show stopped with status ' + status;
      console.error('The show stopped with status ' + status + ': ' + line);
      if (Module['pauseMainLoop']) Module['pauseMainLoop']();
      var ac = audioContext();
      if (ac) ac.suspend();
      Module['status'](line);
    }
    throw toThrow;
  };
  // KVO_* settings from the address, as the environment: ?KVO_WINDOWSIZE=1280x720
  Module['preRun'] = (Module['preRun'] || []).concat(function () {
    params.forEach(function (value, name) {
      if (/^KVO_[A-Z]+$/.test(name)) ENV[name] = value;
    });
  });

  function audioContext() {
    if (typeof AL === 'undefined') return null;
    for (var id in AL.contexts) return AL.contexts[id].audioCtx;
    return null;
  }

  var started = false;
  function start() {
    if (started || stopped) return;
    started = true;
    Module['status'](Module['noSound'] ? Module['noSound'] : '');
    Module['_kvo_web_start']();
  }

  Module['postRun'] = (Module['postRun'] || []).concat(function () {
    if (stopped) return;
    Module['status']('Click or press a key to start the show' +
                     (Module['noSound'] ? '' : ' (with sound)') + '. Escape ends it.');
    addEventListener('pointerdown', start);
    addEventListener('keydown', function (e) { if (e.key !== 'Escape') start(); });
  });

  Module['onShowEnded'] = function () {
    var ac = audioContext();
    if (ac) ac.suspend();
    Module['status']('The show has ended. Reload the page to watch it again.');
  };

  // For the page's tests: the sound's state and the song position the
  // picture follows.
  window['kvoShow'] = {
    started: function () { return started; },
    stopped: function () { return stopped; },
    audio: function () {
      var ac = audioContext();
      return ac ? { state: ac.state, sampleRate: ac.sampleRate, time: ac.currentTime } : null;
    },
    heardSeconds: function () { return Module['_music_web_seconds_heard'](); },
    position: function () { return [Module['_music_web_track'](), Module['_music_web_row']()]; }
  };
})();
