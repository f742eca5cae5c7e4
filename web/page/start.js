// ---- The ways a pack comes to the page, the question's keys, and the
// page's start.

$('choose').addEventListener('click', () => $('pack').click());
$('pack').addEventListener('change', () => {
  const f = $('pack').files[0];
  if (f) run(f);
  $('pack').value = '';
});

document.addEventListener('dragover', (e) => {
  e.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', (e) => {
  e.preventDefault();
  document.body.classList.remove('dragging');
  const f = e.dataTransfer.files[0];
  if (f) run(f);
});

// The question's keys, wherever the focus is: a character alone, without
// Ctrl, Alt or Meta; no function or cursor key, nothing echoed. The space
// bar still presses the button or link that has the focus.
window.addEventListener('keydown', (e) => {
  if (!asking || e.ctrlKey || e.altKey || e.metaKey || [...e.key].length !== 1) return;
  if (e.key === ' ' && document.activeElement?.matches('button, a')) return;
  e.preventDefault();
  answer(e.key.codePointAt(0));
}, true);
$('answer-s').addEventListener('click', () => answer(0x73));
$('answer-n').addEventListener('click', () => answer(0x6e));

// ---- A pack the system gives the app (web/app.js): shared to it, or
// opened with it. Any site can post a pack to the share address, and a
// launch does not say who asked for it, so the pack is shown, its name and
// size, and is run only when the person says so.
let offered = null; // a pack the system gave, not run yet

function offer(pack, how) {
  offered = pack;
  $('offer-text').textContent = `${how}: ${pack.name} (${sizeText(pack.size)}). ` +
    'Extract it only if you gave it yourself.';
  $('offer').hidden = false;
  $('offer-run').focus();
}

$('offer-run').addEventListener('click', () => {
  if (offered !== null) run(offered);
});
$('offer-drop').addEventListener('click', () => {
  offered = null;
  $('offer').hidden = true;
});

// For the tests and the benchmark, which stand the origin-private file
// system in for a picked folder; run: a pack given as a dropped one is;
// offer: a pack the system gave, run on the person's word.
window.tolvexPage = { useFolder, run, offer };

describeWhere();
spare = startWorker();
stageSetup();
screenWhenIdle();
