// The page's side of the show, inside the program's module (so it can reach
// the sound's AudioContext): the start on a click or key, the one status
// line, the end, and what the page's tests read. index.html sets up
// Module.canvas and Module.status before this runs.
(function () {
  var params = new URLSearchParams(location.search);
  Module['thisProgram'] = 'kvodemo';
  Module['print'] = function (text) { console.log(text); };
  // The program's messages are one line each; the last one says why it stopped.
  var lastMessage = '';
  Module['printErr'] = function (text) { lastMessage = text; console.error(text); };
  Module['onAbort'] = function (what) {
    Module['status']('The show stopped: ' + (lastMessage || what));
  };
  // KVO_* settings from the address, as the environment: ?KVO_WINDOWSIZE=1280x720
  Module['preRun'] = (Module['preRun'] || []).concat(function () {
    params.forEach(function (value, name) {
      if (/^KVO_[A-Z]+$/.test(name)) ENV[name] = value;
    });
  });

  function audioContext() {
    for (var id in AL.contexts) return AL.contexts[id].audioCtx;
    return null;
  }

  var started = false;
  function start() {
    if (started) return;
    started = true;
    Module['status'](Module['noSound'] ? Module['noSound'] : '');
    Module['_kvo_web_start']();
  }

  Module['postRun'] = (Module['postRun'] || []).concat(function () {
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
    audio: function () {
      var ac = audioContext();
      return ac ? { state: ac.state, sampleRate: ac.sampleRate, time: ac.currentTime } : null;
    },
    heardSeconds: function () { return Module['_music_web_seconds_heard'](); },
    position: function () { return [Module['_music_web_track'](), Module['_music_web_row']()]; }
  };
})();
