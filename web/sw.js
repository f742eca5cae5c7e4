// The site's service worker: it keeps every file of the site in a cache
// named after this build, so the page opens and runs with no network, and
// a new build (a new sw.js, whose version differs) takes over at once and
// drops the caches of the builds before it. It also takes a pack shared to
// the installed app (a POST to ./share) and keeps it for the page.
/* eslint-env serviceworker */
'use strict';

const version = /*VERSION*/;
const files = /*FILES*/;

// The caches of this site, whatever else the origin keeps: one per build,
// and one for a shared pack on its way to the page.
const scope = self.registration.scope;
const ours = (name) => name.startsWith('tolvex ') && name.endsWith(` ${scope}`);
const cacheName = `tolvex ${version} ${scope}`;
const shareCache = `tolvex shared ${scope}`;
const sharePath = new URL('share', scope).pathname;

self.addEventListener('install', (e) => {
  e.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    // From the server, not from the browser's HTTP cache.
    await cache.addAll(files.map((f) => new Request(new URL(f, scope), { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (e) => {
  e.waitUntil((async () => {
    for (const name of await caches.keys())
      if (ours(name) && name !== cacheName && name !== shareCache) await caches.delete(name);
    await self.clients.claim();
  })());
});

// The shared file is kept under one name, with its own name in a header,
// and the app is opened on ./?shared, where the page takes it.
async function shared(request) {
  const form = await request.formData();
  const file = form.getAll('pack').find((f) => typeof f !== 'string');
  if (file) {
    const cache = await caches.open(shareCache);
    await cache.put(new URL('shared-pack', scope), new Response(file, {
      headers: { 'Content-Type': 'application/octet-stream', 'X-Pack-Name': encodeURIComponent(file.name) },
    }));
  }
  return Response.redirect(new URL('./?shared', scope).href, 303);
}

// Every page of the site is index.html; the other files are the site's
// own. Anything the cache lacks is asked of the server.
async function answer(request) {
  const cache = await caches.open(cacheName);
  const hit = request.mode === 'navigate'
    ? await cache.match(new URL('index.html', scope))
    : await cache.match(request, { ignoreSearch: true });
  return hit ?? fetch(request);
}

self.addEventListener('fetch', (e) => {
  const url = new URL(e.request.url);
  if (url.origin !== self.location.origin || !url.href.startsWith(scope)) return;
  if (e.request.method === 'POST' && url.pathname === sharePath) e.respondWith(shared(e.request));
  else if (e.request.method === 'GET') e.respondWith(answer(e.request));
});
