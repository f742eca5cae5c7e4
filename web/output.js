// What the folder and the zip a run writes into share, in the run's worker
// (web/folder.js, web/zip.js): the values of the program's PlatCreate, and
// names folded for case.

const outputCreate = { created: 0, notCreated: 1, isThePack: 2, inTheWay: 3 };

// Names that differ only in case are one name, as on the systems whose file
// systems ignore case: each character folded on its own. ASCII names, the
// most, at once: each ASCII letter's capital is one character.
const outputAsciiOnly = /^[\x00-\x7f]*$/;

function outputFolded(name) {
  if (outputAsciiOnly.test(name)) return name.toUpperCase();
  let out = '';
  for (const c of name) {
    const u = c.toUpperCase();
    out += [...u].length === 1 ? u : c;
  }
  return out;
}
