// The site folder (build-web/site) as a static host serves it: the web app
// manifest as Chromium reads it, the service worker that keeps the page
// for offline use and gives way to a new build, a pack given by the
// system's launch queue and one shared to the app, and no request that
// leaves the loopback address.
//
// From the environment (.ci/web-tests sets them): TOLVEX_SITE the built
// site folder, TOLVEX_PAGE the page it was made from, TOLVEX_FIXTURES.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import * as t from './browser.mjs';
import { sampleRows } from './cases.mjs';

const site = process.env.TOLVEX_SITE;
const siteMaker = new URL('../site.mjs', import.meta.url).pathname;
const samplePack = path.join(t.sample, 'sample.mox');
const sampleEnd = '■ Tolvex: 3 file(s) processed.';
const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.webmanifest': 'application/manifest+json',
  '.png': 'image/png', '.svg': 'image/svg+xml', '.ico': 'image/x-icon',
};

// A plain static host with the site folder under /apps/tolvex/: a file's
// type from its extension, index.html for the folder, nothing else. It
// keeps every request; root may be changed to serve another build, and
// down cuts every connection, as a network that is gone does.
async function host(root) {
  const h = { root, down: false, requests: [] };
  h.server = http.createServer((req, res) => {
    h.requests.push(`${req.method} ${req.url}`);
    if (h.down) {
      req.socket.destroy();
      return;
    }
    const m = req.url.match(/^\/apps\/tolvex\/([^?]*)/);
    const file = m && path.join(h.root, m[1] === '' ? 'index.html' : m[1]);
    if (req.method !== 'GET' || !file || m[1].includes('/') || !fs.existsSync(file)) {
      res.writeHead(req.method === 'GET' ? 404 : 405).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' });
    res.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => h.server.listen(0, '127.0.0.1', resolve));
  h.origin = `http://127.0.0.1:${h.server.address().port}`;
  h.url = `${h.origin}/apps/tolvex/`;
  return h;
}

// The browser's proxy for every address but the loopback ones, which no
// browser sends through a proxy: whatever reaches it would have left the
// machine. It answers nothing.
async function proxy() {
  const p = { asked: [] };
  p.server = http.createServer((req, res) => {
    p.asked.push(new URL(req.url).host);
    res.writeHead(502).end();
  });
  p.server.on('connect', (req, socket) => {
    p.asked.push(req.url.replace(/:443$/, ''));
    socket.destroy();
  });
  await new Promise((resolve) => p.server.listen(0, '127.0.0.1', resolve));
  p.port = p.server.address().port;
  return p;
}

// What the browsers ask of their makers' services by themselves, page or
// no page, whatever their switches say (Chromium's sign-in, component
// updates, network time and form hints; Firefox's remote settings): the
// proxy keeps it in, and it is told apart from the page's by its host.
const browsersOwn = new Set([
  'accounts.google.com', 'update.googleapis.com', 'clients2.google.com', 'content-autofill.googleapis.com',
  'firefox.settings.services.mozilla.com',
]);

const proxied = (kind, port) => (kind === 'chromium'
  ? { args: [`--proxy-server=http://127.0.0.1:${port}`] }
  : {
      prefs: {
        'network.proxy.type': 1,
        'network.proxy.http': '127.0.0.1',
        'network.proxy.http_port': port,
        'network.proxy.ssl': '127.0.0.1',
        'network.proxy.ssl_port': port,
        'network.proxy.no_proxies_on': '',
        'network.proxy.allow_hijacking_localhost': false,
      },
    });

// The width and height a PNG's header gives.
function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString(), 'PNG');
  return `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
}

const buildOf = (dir) => fs.readFileSync(path.join(dir, 'sw.js'), 'utf8').match(/^const version = "([0-9a-f]+)";$/m)[1];

// The names of the caches the page's origin holds, and the files of each.
async function cached(page) {
  return page.evaluate(async () => {
    const all = {};
    for (const name of await caches.keys())
      all[name] = (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname.replace(/^.*\//, '')).sort();
    return all;
  });
}

async function controller(page) {
  return page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    // A worker that has just taken the page over may still be activating.
    const settled = () => navigator.serviceWorker.controller?.state === 'activated';
    for (let i = 0; i < 100 && !settled(); i++) await new Promise((r) => setTimeout(r, 50));
    const c = navigator.serviceWorker.controller;
    return c && { script: c.scriptURL, state: c.state };
  });
}

// The sample's run into DEST, ended: its status and whether the screen
// shows it through to its totals line.
async function sampleRan(page, dest = 'sample') {
  await t.waitState(page, 'ended');
  const shown = await t.rows(page, (r) => r.includes(sampleEnd));
  assert.deepEqual(shown.slice(0, 7), sampleRows(dest));
  assert.ok(shown.includes(sampleEnd), shown.join('\n'));
  assert.equal(await page.evaluate(() => document.body.dataset.status), '0');
}

// A pack the system gave the page, shown with its name and size, and not
// run until the person says so; then run.
async function offeredThenRun(page, how, name, bytes) {
  await page.waitForFunction(() => !document.getElementById('offer').hidden, { timeout: 30000, polling: 50 });
  const was = await page.evaluate(() => document.body.dataset.state);
  await t.sleep(500);
  assert.deepEqual(await page.evaluate(() => [document.body.dataset.state, document.getElementById('offer-text').textContent,
    document.activeElement.id]),
  [was, `${how}: ${name} (${bytes.toLocaleString('en')} bytes). Extract it only if you gave it yourself.`, 'offer-run']);
  assert.notEqual(was, 'running');
  await page.click('#offer-run');
  assert.equal(await page.evaluate(() => document.getElementById('offer').hidden), true);
}

// Until the page shows what holds; through reloads.
async function until(page, fn, what, arg) {
  for (let i = 0; i < 200; i++) {
    if (await page.evaluate(fn, arg).catch(() => false)) return;
    await t.sleep(100);
  }
  throw new Error(`never: ${what}`);
}

function appCases(kind) {
  describe(`${kind}: the site folder from a static host, as an installed app`, () => {
    let b;
    let h;
    let p;
    let page;
    const asked = [];
    const errors = [];
    before(async () => {
      h = await host(site);
      p = await proxy();
      b = await t.launch(kind, proxied(kind, p.port));
      page = await b.browser.newPage();
      page.on('request', (r) => asked.push(r.url()));
      page.on('pageerror', (e) => errors.push(e.message));
      await page.goto(h.url);
    });
    after(async () => {
      await t.close(b);
      h.server.close();
      p.server.close();
    });

    it('is read by the browser as an installable app: its manifest, with no errors, the icons at their sizes, the file handler',
      { skip: kind !== 'chromium' && 'only Chromium reads web app manifests (Firefox installs no web apps)' }, async () => {
        const cdp = await page.createCDPSession();
        const got = await cdp.send('Page.getAppManifest');
        assert.equal(got.url, `${h.url}manifest.webmanifest`);
        assert.deepEqual(got.errors, []);
        // What Chromium asks of an app before it offers to install it.
        assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
        const m = got.manifest;
        assert.equal(m.name, 'Tolvex');
        assert.equal(m.startUrl, h.url);
        assert.equal(m.scope, h.url);
        assert.equal(m.display, 'kStandalone');
        assert.equal(m.themeColor, 'rgba(27,42,58,1)');
        assert.equal(m.launchHandler.clientMode, 'kFocusExisting');
        assert.equal(m.shareTarget.action, `${h.url}share`);
        assert.equal(m.shareTarget.method, 'kPost');
        // Each icon as the host serves it, of the size it is given for.
        const pngs = m.icons.filter((i) => i.type === 'image/png');
        assert.deepEqual(pngs.map((i) => i.sizes).sort(), ['192x192', '192x192', '512x512', '512x512']);
        for (const i of pngs) {
          assert.ok(i.url.startsWith(h.url), i.url);
          const r = await fetch(i.url);
          assert.equal(r.headers.get('content-type'), 'image/png');
          assert.equal(pngSize(Buffer.from(await r.arrayBuffer())), i.sizes, i.url);
        }
        const raw = JSON.parse(got.data);
        assert.deepEqual(raw.icons.filter((i) => i.purpose === 'maskable').map((i) => i.sizes), ['192x192', '512x512']);
        // This Chromium's DevTools leave the file handlers out of the
        // manifest they give back (its page has a launch queue all the
        // same): where they are given they are checked as parsed, else as
        // the manifest the browser read says them.
        const handlers = m.fileHandlers
          ? m.fileHandlers.map((f) => ({ action: f.action, accept: Object.fromEntries(f.accepts.map((a) => [a.name, a.accepts])) }))
          : raw.file_handlers.map((f) => ({ action: new URL(f.action, got.url).href, accept: f.accept }));
        assert.deepEqual(handlers, [{ action: h.url, accept: { 'application/x-tolvex-pack': ['.mox'] } }]);
        assert.equal(await page.evaluate(() => typeof window.launchQueue?.setConsumer), 'function');
        assert.deepEqual(raw.share_target.params.files.map((f) => f.name), ['pack']);
        // The favicon: an icon directory of three PNG images.
        const ico = Buffer.from(await (await fetch(`${h.url}favicon.ico`)).arrayBuffer());
        assert.deepEqual([ico.readUInt16LE(0), ico.readUInt16LE(2), ico.readUInt16LE(4)], [0, 1, 3]);
        for (let i = 0; i < 3; i++) {
          const at = ico.readUInt32LE(6 + 16 * i + 12);
          assert.equal(pngSize(ico.subarray(at)), `${ico[6 + 16 * i]}x${ico[6 + 16 * i]}`);
        }
      });

    it('is kept by its service worker: active, controlling the page, every file of the site in the build\'s cache', async () => {
      const c = await controller(page);
      assert.deepEqual(c, { script: `${h.url}sw.js`, state: 'activated' });
      const files = fs.readdirSync(site).filter((f) => f !== 'sw.js').sort();
      assert.deepEqual(await cached(page), { [`tolvex ${buildOf(site)} ${h.url}`]: files });
    });

    it('keeps the policy of tolvex.html, with only its service worker, manifest and icons let in', async () => {
      const policy = (html) => Object.fromEntries(html.match(/http-equiv="Content-Security-Policy" content="([^"]*)"/)[1]
        .split(';').map((d) => d.trim().split(/\s+/)).map(([k, ...v]) => [k, v.sort()]));
      const own = policy(fs.readFileSync(t.pagePath, 'utf8'));
      const added = { 'worker-src': ["'self'"], 'manifest-src': ["'self'"], 'img-src': ["'self'"] };
      for (const [k, v] of Object.entries(added)) own[k] = [...(own[k] ?? []).filter((x) => x !== "'none'"), ...v].sort();
      assert.deepEqual(policy(await page.content()), own);
      const blocked = await page.evaluate(() => new Promise((resolve) => {
        document.addEventListener('securitypolicyviolation', (e) => resolve(e.effectiveDirective), { once: true });
        fetch(`${location.origin}/elsewhere`).catch(() => {});
      }));
      assert.equal(blocked, 'connect-src');
    });

    it('opens and runs the sample pack with the network gone', async () => {
      h.down = true;
      if (kind === 'chromium') await page.setOfflineMode(true);
      const before = h.requests.length;
      await page.reload();
      assert.equal(await t.state(page), 'idle');
      await t.drop(page, samplePack);
      await sampleRan(page);
      if (kind === 'chromium') {
        await page.setOfflineMode(false);
        // Chromium's offline mode stops the page's requests before they
        // reach the host; Firefox's at most asks for sw.js.
        assert.deepEqual(h.requests.slice(before), []);
      }
      assert.ok(h.requests.slice(before).every((r) => r === 'GET /apps/tolvex/sw.js'), h.requests.slice(before).join('\n'));
      h.down = false;
    });

    it('gives way to a new build: a page in use is told, an idle one is reloaded; the old cache goes', async () => {
      // The same page with one mark more, through the site's own build.
      const work = t.scratch();
      const page2 = path.join(work, 'tolvex.html');
      fs.writeFileSync(page2, fs.readFileSync(t.pagePath, 'utf8').replace('<body', '<body data-build="second"'));
      const made = spawnSync(process.execPath, [siteMaker, page2, path.join(work, 'site')], { encoding: 'utf8' });
      assert.equal(made.status, 0, made.stderr);
      const second = path.join(work, 'site');
      assert.notEqual(buildOf(second), buildOf(site));
      h.root = second;

      // The page of the last test shows a run's end: it stays as it is.
      await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
      await page.waitForSelector('#new-build', { timeout: 15000 });
      assert.equal(await page.evaluate(() => document.body.dataset.status), '0');
      assert.equal(await page.evaluate(() => document.body.dataset.build), undefined);
      await until(page, async (want) => JSON.stringify(await caches.keys()) === want, 'the first build\'s cache gone',
        JSON.stringify([`tolvex ${buildOf(second)} ${h.url}`]));
      await page.click('#new-build button');
      await until(page, () => document.body.dataset.build === 'second' && document.body.dataset.state === 'idle', 'the second build shown');

      // An idle page of the second build, when a third comes: reloaded by
      // itself.
      const page3 = path.join(work, 'third.html');
      fs.writeFileSync(page3, fs.readFileSync(t.pagePath, 'utf8').replace('<body', '<body data-build="third"'));
      const third = path.join(work, 'third');
      assert.equal(spawnSync(process.execPath, [siteMaker, page3, third]).status, 0);
      h.root = third;
      await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
      await until(page, () => document.body.dataset.build === 'third' && document.body.dataset.state === 'idle', 'the third build shown');
      assert.equal(await page.$('#new-build'), null);
      await until(page, async (want) => JSON.stringify(await caches.keys()) === want, 'the second build\'s cache gone',
        JSON.stringify([`tolvex ${buildOf(third)} ${h.url}`]));
      fs.rmSync(work, { recursive: true, force: true });
    });

    it('shows a pack the system gives it through its launch queue and runs it when asked, a second one in the same window',
      { skip: kind !== 'chromium' && 'Firefox has no launch queue: it opens no file with a web app' }, async () => {
        const app = await b.browser.newPage();
        app.on('pageerror', (e) => errors.push(e.message));
        // A launch queue of our own in place of the browser's, before the
        // page's scripts, with the handles a launch gives: from the
        // origin-private file system.
        await app.evaluateOnNewDocument(() => {
          Object.defineProperty(window, 'launchQueue', {
            configurable: true,
            value: { setConsumer: (consumer) => { window.tolvexLaunch = consumer; } },
          });
        });
        await app.goto(h.url);
        const launch = (file, name) => app.evaluate(async (b64, name) => {
          const root = await navigator.storage.getDirectory();
          const w = await (await root.getFileHandle(name, { create: true })).createWritable();
          await w.write(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)));
          await w.close();
          await window.tolvexLaunch({ targetURL: location.href, files: [await root.getFileHandle(name)] });
        }, fs.readFileSync(file).toString('base64'), name);
        assert.equal(await app.evaluate(() => typeof window.tolvexLaunch), 'function');
        await launch(samplePack, 'sample.mox');
        await offeredThenRun(app, 'Opened with Tolvex', 'sample.mox', fs.statSync(samplePack).size);
        await sampleRan(app);
        await launch(t.fixture('twice.mox'), 'twice.mox');
        await offeredThenRun(app, 'Opened with Tolvex', 'twice.mox', fs.statSync(t.fixture('twice.mox')).size);
        await t.waitAsked(app, 1);
        await t.press(app, 'n');
        await t.waitState(app, 'ended');
        const shown = await t.rows(app, (r) => r.includes('■ Tolvex: 2 file(s) processed.'));
        assert.ok(shown.includes('■ Extracting to twice/'), shown.join('\n'));
        await app.close();
      });

    // Any site can post to the share address: a share is shown, and run
    // only on the person's click.
    it('shows a pack shared to it and runs it when asked: the service worker takes the POST, the page the file', async () => {
      const before = h.requests.length;
      const b64 = fs.readFileSync(samplePack).toString('base64');
      // As a phone's share sheet does: a multipart POST to the share
      // target's address, the file in the field "pack".
      await Promise.all([
        page.waitForNavigation(),
        page.evaluate((b64) => {
          const form = document.createElement('form');
          form.method = 'post';
          form.enctype = 'multipart/form-data';
          form.action = 'share';
          const input = document.createElement('input');
          input.type = 'file';
          input.name = 'pack';
          const dt = new DataTransfer();
          dt.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], 'Año 1.mox'));
          input.files = dt.files;
          form.append(input);
          document.body.append(form);
          form.submit();
        }, b64),
      ]);
      // Under its own name, which went through a header.
      await offeredThenRun(page, 'Shared with Tolvex', 'Año 1.mox', fs.statSync(samplePack).size);
      await sampleRan(page, 'Año 1');
      assert.ok((await t.linkNames(page)).includes('Año 1.log'));
      assert.equal(page.url(), h.url);
      assert.deepEqual(h.requests.slice(before).filter((r) => !r.endsWith('/sw.js')), []);
      const shared = Object.entries(await cached(page)).filter(([name]) => name.startsWith('tolvex shared'));
      assert.deepEqual(shared.map(([, files]) => files), [[]]);
    });

    it('asks nothing of any address but the host on 127.0.0.1', () => {
      assert.deepEqual(p.asked.filter((a) => !browsersOwn.has(a)), []);
      console.log(`# ${kind} itself asked the proxy for ${[...new Set(p.asked)].join(', ') || 'nothing'}`);
      const own = (u) => u.startsWith(`${h.origin}/`) || u.startsWith('blob:') || u.startsWith('data:');
      assert.deepEqual(asked.filter((u) => !own(u)), []);
      assert.ok(h.requests.length > 0);
      // Firefox reports the policy's refusal of the test's own request too.
      assert.deepEqual(errors.filter((e) => !e.includes(`${h.origin}/elsewhere`)), []);
    });
  });
}

appCases('chromium');
appCases('firefox');
