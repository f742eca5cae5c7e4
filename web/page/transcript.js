// ---- The transcript, what a screen reader reads: each line as it stands
// once written (a progress line as the result written over it), and the
// question as soon as it is drawn, in the log region, which says each line
// as it comes and keeps every one of a run to be read again. Lines are put
// there a few times a second, a batch in full; thousands at once in pieces,
// each laid out in a frame of its own.
const heard = { partial: '', queue: [], timer: null, asked: false, question: null, done: [] };
const linesAtOnce = 400;

function lineAsShown(piece) {
  const t = piece.replace(/\r+$/, '');
  return t.slice(t.lastIndexOf('\r') + 1).replace(/[\x07\x08]/g, '').trim();
}

function hearText(text) {
  const pieces = (heard.partial + text).split('\n');
  // Of the line still open only its last stretch after a carriage return
  // can be heard: the progress lines of a long entry, ended by carriage
  // returns alone, would grow it without end.
  const open = pieces.pop();
  heard.partial = open.slice(open.replace(/\r+$/, '').lastIndexOf('\r') + 1);
  for (const p of pieces) {
    const line = lineAsShown(p);
    // The question, put there as soon as it was drawn, is not put again.
    if (line === heard.question) heard.question = null;
    else if (line !== '') heard.queue.push([line, null]);
  }
  if (heard.queue.length > 0 && heard.timer === null) heard.timer = setTimeout(sayHeard, 400);
}

// The question is the program's own, in Spanish, and is read as Spanish.
function hearQuestion(line) {
  heard.queue.push([line, 'es']);
  sayHeard();
}

function sayHeard() {
  clearTimeout(heard.timer);
  heard.timer = null;
  const lines = document.createDocumentFragment();
  for (const [text, lang] of heard.queue.splice(0, linesAtOnce)) {
    const p = document.createElement('p');
    p.textContent = text;
    if (lang !== null) p.lang = lang;
    lines.append(p);
  }
  $('transcript').append(lines);
  if (heard.queue.length > 0) {
    // The next piece after the browser has drawn a frame.
    heard.timer = setTimeout(sayHeard, 20);
    return;
  }
  const done = heard.done;
  heard.done = [];
  for (const f of done) f();
}

// Once every line given is in the transcript.
function afterHeard(f) {
  if (heard.queue.length === 0) f();
  else heard.done.push(f);
}

function hearingAnew() {
  clearTimeout(heard.timer);
  heard.timer = null;
  heard.partial = '';
  heard.queue = [];
  heard.asked = false;
  heard.question = null;
  heard.done = [];
  $('transcript').textContent = '';
}
