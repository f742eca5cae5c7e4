// ---- Where the files go: a zip, or the folder the person picked, where
// the browser lets a page pick one.

// In zip mode without the page's own file system every file is held in
// memory until the zip is made; above this the page advises the folder.
const zipAdvisedUpTo = 500 * 1000 * 1000;

let folder = null; // the picked folder, or null for a zip

const canPickFolders = typeof window.showDirectoryPicker === 'function';

function bigPackNote() {
  return canPickFolders
    ? 'This pack is large: its files are held in memory until the zip is made. ' +
        'Folder… writes them straight into a folder.'
    : 'This pack is large: its files are held in memory until the zip is made.';
}

// Where the files go, and for large packs what is advised, beside the
// choice itself, before any run.
function describeWhere() {
  let text;
  if (folder !== null) text = `The files go straight into the folder ${folder.name}.`;
  else if (staging !== null) text = 'The files go into a zip, built on this device\'s disk as they come (a small one in memory), for a pack of any size.';
  else if (canPickFolders) text = `The files go into a zip, held in memory until it is made: for a pack over ${zipAdvisedUpTo / 1e6} MB, choose Folder… first.`;
  else text = `The files go into a zip, held in memory until it is made (advised up to ${zipAdvisedUpTo / 1e6} MB).`;
  $('where').textContent = text;
  $('to-zip').hidden = folder === null;
}

// Straight into this folder from now on; null: into a zip again.
function useFolder(handle) {
  folder = handle;
  describeWhere();
}

if (canPickFolders) {
  $('folder').hidden = false;
  $('folder').addEventListener('click', async () => {
    try {
      useFolder(await window.showDirectoryPicker({ mode: 'readwrite', id: 'tolvex' }));
    } catch (e) {
      // no folder picked
    }
  });
  $('to-zip').addEventListener('click', () => useFolder(null));
}
