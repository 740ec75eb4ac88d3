// The page around the program: the start screen with the media's progress
// and the choice to loop, the program's messages, and what a test reads back
// (the frame log, the fixed-step shots). Query string: ?start=S plays from S
// seconds; ?loop plays again from the start at the end; ?shots=7,12.5[&fps=60]
// renders those instants in fixed steps; ?frame-log collects every pass's
// timing line.
'use strict';

var quillanePage = (function () {
  var query = new URLSearchParams(window.location.search);
  var args = [];
  if (query.has('shots')) args.push('--shots', query.get('shots'));
  if (query.has('fps')) args.push('--fps', query.get('fps'));
  if (query.has('frame-log')) args.push('--frame-log');
  if (query.has('start')) args.push('--start', query.get('start'));
  if (query.has('loop')) args.push('--loop');

  var start = document.getElementById('start');
  var status = document.getElementById('status');
  var progress = document.getElementById('progress');
  var progressDone = document.getElementById('progress-done');
  var play = document.getElementById('play');
  var loop = document.getElementById('loop');
  var messages = document.getElementById('messages');
  loop.checked = query.has('loop');
  // The choice is not a click to play: it stops at its own label.
  loop.parentElement.addEventListener('click', function (event) { event.stopPropagation(); });
  loop.addEventListener('change', function () {
    if (Module['_quillane_set_loop']) Module['_quillane_set_loop'](loop.checked ? 1 : 0);
  });

  // What a test reads: the stage the program is in, its messages, every
  // frame log line (a play begins with its "zero" line) and the shots as PNG
  // data URLs by their file name ("007.000.png").
  window.quillaneStage = 'loading';
  window.quillaneMessages = [];
  window.quillaneFrameLog = [];
  window.quillaneShots = {};

  function say(text) { status.textContent = text; }

  function showProgress(done, total) {
    var share = total > 0 ? Math.min(100, Math.round(100 * done / total)) : 0;
    progressDone.style.width = share + '%';
    progress.setAttribute('aria-valuenow', String(share));
  }

  function shotsToPage() {
    var fs = Module['FS'];
    var names = fs.readdir('/shots').filter(function (n) { return /\.png$/.test(n); }).sort();
    names.forEach(function (name) {
      var bytes = fs.readFile('/shots/' + name);
      var text = '';
      for (var i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      window.quillaneShots[name] = 'data:image/png;base64,' + btoa(text);
    });
  }

  var stages = {
    'preparing': function () { progress.hidden = true; play.hidden = true; say('Preparing…'); start.hidden = false; },
    'ready': function () { play.hidden = false; say('Click or press a key to play'); play.focus(); },
    'playing': function () { start.hidden = true; document.getElementById('canvas').focus(); },
    'ended': function () { start.hidden = false; play.hidden = false; play.textContent = 'Play again';
      say('Click or press a key to play again'); play.focus(); },
    'shots': function () { start.hidden = true; },
    'shots-done': function () { shotsToPage(); start.hidden = false; say('Frame shots written'); },
    'shots-failed': function () { shotsToPage(); start.hidden = false; say('The frame shots were not all written'); },
    'no-data': function () { progress.hidden = true; say(''); },
  };

  var loadTotal = 0;
  window.Module = {
    arguments: args,
    canvas: document.getElementById('canvas'),
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    // The media's download (the file packer's own report) and the program's.
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text);
      if (m) { showProgress(+m[1], +m[2]); say('Loading… ' + Math.round(+m[1] / 1048576) + ' of ' +
        Math.round(+m[2] / 1048576) + ' MB'); }
    },
    monitorRunDependencies: function (left) {
      loadTotal = Math.max(loadTotal, left);
      if (left === 0) showProgress(1, 1);
    },
    quillaneStage: function (stage) {
      window.quillaneStage = stage;
      if (stages[stage]) stages[stage]();
    },
    // The desktop's message boxes, shown here with the same caption and text.
    quillaneMessage: function (caption, text) {
      window.quillaneMessages.push(caption + ': ' + text);
      var item = document.createElement('li');
      item.textContent = caption + ': ' + text;
      messages.appendChild(item);
      messages.hidden = false;
    },
    quillaneFrameLog: function (lines) {
      lines.split('\n').forEach(function (line) { if (line) window.quillaneFrameLog.push(line); });
    },
  };

  // The button is the start screen's own control; a click anywhere or a key
  // does the same through the program.
  play.addEventListener('click', function (event) {
    event.stopPropagation();
    if (Module['_quillane_start']) Module['_quillane_start']();
  });

  window.addEventListener('error', function () { say('The page could not run the presentation'); });
  return { args: args };
})();
