// The page as an installed app, in the site folder only (tolvex.html, the
// page opened from the disk, has none of this): the service worker that
// keeps the site for offline use, and the packs the system gives the app:
// opened with it from the desktop (its launch queue) or shared to it on a
// phone (kept by the service worker). Each is shown and run on the
// person's word (tolvexPage.offer).
/* global tolvexPage */
'use strict';

(function () {

  // ---- A new build, once its service worker has taken over: the page
  // that has run nothing yet is reloaded at once; one with a run or its
  // files on show says so and leaves the reload to the person.
  function newBuild() {
    if (document.body.dataset.state === 'idle') {
      location.reload();
      return;
    }
    if (document.getElementById('new-build')) return;
    const p = document.createElement('p');
    p.id = 'new-build';
    p.setAttribute('role', 'status');
    p.textContent = 'A new version of Tolvex is ready; it is used when the page is next opened. ';
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = 'Reload now';
    b.addEventListener('click', () => location.reload());
    p.append(b);
    (document.querySelector('h1') ?? document.body.firstChild).after(p);
  }

  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    const controlled = navigator.serviceWorker.controller !== null;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (controlled) newBuild(); // not the first worker, on the first visit
    });
    navigator.serviceWorker.register('sw.js').then((reg) => {
      // An app's window may stay open for days: look for a new build
      // whenever it is shown again.
      document.addEventListener('visibilitychange', () => {
        if (document.visibilityState === 'visible') reg.update().catch(() => {});
      });
    }, () => {});
  }

  // ---- Opened with Tolvex from the desktop: the first pack given (the
  // page runs one pack at a time). A later launch comes to this window too.
  if ('launchQueue' in window) {
    window.launchQueue.setConsumer(async (params) => {
      const handle = params.files?.[0];
      if (handle && handle.kind === 'file') tolvexPage.offer(await handle.getFile(), 'Opened with Tolvex');
    });
  }

  // ---- Shared to the app: the service worker kept the file and opened
  // ./?shared; the file is taken once.
  async function takeShared() {
    history.replaceState(null, '', location.pathname);
    const cache = await caches.open(`tolvex shared ${new URL('./', location.href).href}`);
    const key = new URL('shared-pack', location.href);
    const kept = await cache.match(key);
    if (!kept) return;
    const name = decodeURIComponent(kept.headers.get('X-Pack-Name') ?? 'shared.mox');
    const file = new File([await kept.blob()], name);
    await cache.delete(key);
    tolvexPage.offer(file, 'Shared with Tolvex');
  }
  if (new URLSearchParams(location.search).has('shared') && 'caches' in window) takeShared();
}());
