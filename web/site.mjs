// Makes the site folder from the built page: the page as index.html, with
// its manifest, icons and the hooks of an installed app (app.js), the
// icons rasterised from icon.svg by rsvg-convert, the web app manifest, and
// the service worker, whose cache is named from a hash of everything else.
// Every path is relative, so the folder works under any address.
//   node web/site.mjs PAGE_HTML SITE_DIR
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const [pageHtml, site] = process.argv.slice(2);
if (!site) {
  console.error('usage: node web/site.mjs PAGE_HTML SITE_DIR');
  process.exit(2);
}
const here = path.dirname(fileURLToPath(import.meta.url));
const read = (p) => fs.readFileSync(path.join(here, p), 'utf8');
const fail = (what) => {
  console.error(`site.mjs: ${what}`);
  process.exit(1);
};

const theme = '#1b2a3a';
const background = '#f4f4f0';
// The type the desktop's file types give a pack, and its extension.
const packType = 'application/x-tolvex-pack';
const packExtension = '.mox';

fs.rmSync(site, { recursive: true, force: true });
fs.mkdirSync(site, { recursive: true });

// ---- The icons. The maskable one is the drawing shrunk into the circle a
// system may cut out of it, on a background of the drawing's colour that
// fills the square.
const drawing = read('icon.svg');
const inner = drawing.replace(/<!--[\s\S]*?-->/g, '').replace(/^<svg[^>]*>|<\/svg>\s*$/g, '');
const maskable = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512" width="512" height="512">
<rect width="512" height="512" fill="${theme}"/>
<svg x="51.2" y="51.2" width="409.6" height="409.6" viewBox="0 0 512 512">${inner}</svg>
</svg>`;
const maskableSvg = path.join(site, 'maskable.svg');
fs.writeFileSync(maskableSvg, maskable);

function raster(svg, size, name) {
  const out = path.join(site, name);
  const r = spawnSync('rsvg-convert', ['-w', String(size), '-h', String(size), '-o', out, svg], { encoding: 'utf8' });
  if (r.error) fail(`rsvg-convert: ${r.error.message} (tools/install-deps test installs librsvg2-bin)`);
  if (r.status !== 0) fail(`rsvg-convert: ${r.stderr}`);
  return fs.readFileSync(out);
}
const iconSvg = path.join(here, 'icon.svg');
raster(iconSvg, 192, 'icon-192.png');
raster(iconSvg, 512, 'icon-512.png');
raster(maskableSvg, 192, 'maskable-192.png');
raster(maskableSvg, 512, 'maskable-512.png');
raster(maskableSvg, 180, 'apple-touch-icon.png');
fs.rmSync(maskableSvg);
fs.copyFileSync(iconSvg, path.join(site, 'icon.svg'));

// favicon.ico: an icon directory of PNG images (16, 32 and 48 pixels), as
// every browser reads it.
const small = [16, 32, 48].map((n) => {
  const png = raster(iconSvg, n, `favicon-${n}.png`);
  fs.rmSync(path.join(site, `favicon-${n}.png`));
  return [n, png];
});
const head = Buffer.alloc(6 + 16 * small.length);
head.writeUInt16LE(0, 0);
head.writeUInt16LE(1, 2); // an icon
head.writeUInt16LE(small.length, 4);
let at = head.length;
small.forEach(([n, png], i) => {
  const e = 6 + 16 * i;
  head.writeUInt8(n, e);
  head.writeUInt8(n, e + 1);
  head.writeUInt16LE(1, e + 4); // colour planes
  head.writeUInt16LE(32, e + 6); // bits per pixel
  head.writeUInt32LE(png.length, e + 8);
  head.writeUInt32LE(at, e + 12);
  at += png.length;
});
fs.writeFileSync(path.join(site, 'favicon.ico'), Buffer.concat([head, ...small.map(([, png]) => png)]));

// ---- The manifest.
const icons = [
  { src: 'icon-192.png', sizes: '192x192', type: 'image/png', purpose: 'any' },
  { src: 'icon-512.png', sizes: '512x512', type: 'image/png', purpose: 'any' },
  { src: 'maskable-192.png', sizes: '192x192', type: 'image/png', purpose: 'maskable' },
  { src: 'maskable-512.png', sizes: '512x512', type: 'image/png', purpose: 'maskable' },
  { src: 'icon.svg', sizes: 'any', type: 'image/svg+xml', purpose: 'any' },
];
const manifest = {
  name: 'Tolvex',
  short_name: 'Tolvex',
  description: 'Extracts packs right in the browser, offline; nothing is uploaded.',
  lang: 'en',
  start_url: './',
  scope: './',
  display: 'standalone',
  theme_color: theme,
  background_color: background,
  icons,
  // Packs opened from the desktop come to the window already open, through
  // its launch queue.
  file_handlers: [{
    action: './',
    accept: { [packType]: [packExtension] },
    icons: icons.slice(0, 2),
    launch_type: 'single-client',
  }],
  launch_handler: { client_mode: ['focus-existing', 'auto'] },
  // A phone's share sheet: the service worker takes the posted file and
  // the page shows it, to run on the person's word. A pack's extension is
  // seldom known to a phone, which calls it application/octet-stream.
  share_target: {
    action: './share',
    method: 'POST',
    enctype: 'multipart/form-data',
    params: { files: [{ name: 'pack', accept: [packType, 'application/octet-stream', packExtension] }] },
  },
  categories: ['utilities'],
};
fs.writeFileSync(path.join(site, 'manifest.webmanifest'), `${JSON.stringify(manifest, null, 2)}\n`);

// ---- index.html: the page with its manifest, icons, theme and app.js; its
// policy lets it register its service worker (a file of the site), read its
// manifest and show its icons, and nothing more.
let html = fs.readFileSync(pageHtml, 'utf8');
const policyTag = /<meta http-equiv="Content-Security-Policy" content="([^"]*)"\s*\/?>/;
const policy = html.match(policyTag);
if (!policy) fail(`${pageHtml} has no Content-Security-Policy`);
const directives = new Map(policy[1].split(';').map((d) => d.trim()).filter(Boolean)
  .map((d) => { const [k, ...v] = d.split(/\s+/); return [k, v]; }));
const allow = (name, source) => {
  const v = directives.get(name) ?? [];
  directives.set(name, [...v.filter((s) => s !== "'none'"), source]);
};
allow('worker-src', "'self'");
allow('manifest-src', "'self'");
allow('img-src', "'self'");
const sitePolicy = [...directives].map(([k, v]) => [k, ...v].join(' ')).join('; ');
const heads = `<meta http-equiv="Content-Security-Policy" content="${sitePolicy}">
<link rel="manifest" href="manifest.webmanifest">
<meta name="theme-color" content="${theme}">
<link rel="icon" href="favicon.ico" sizes="16x16 32x32 48x48">
<link rel="icon" href="icon.svg" type="image/svg+xml">
<link rel="apple-touch-icon" href="apple-touch-icon.png">`;
html = html.replace(policyTag, () => heads);
if (!html.includes('</body>')) fail(`${pageHtml} has no </body>`);
const app = read('app.js').replace(/<\/(script)/gi, '<\\/$1');
html = html.replace('</body>', () => `<script>${app}</script>\n</body>`);
fs.writeFileSync(path.join(site, 'index.html'), html);

// ---- The service worker: its files, and the cache's name from the hash of
// their bytes and of the worker's own code.
const worker = read('sw.js');
const files = fs.readdirSync(site).sort();
const hash = crypto.createHash('sha256');
for (const f of files) hash.update(`${f}\0`).update(fs.readFileSync(path.join(site, f)));
hash.update(worker);
const version = hash.digest('hex').slice(0, 16);
for (const mark of ['/*VERSION*/', '/*FILES*/']) if (!worker.includes(mark)) fail(`sw.js has no ${mark}`);
fs.writeFileSync(path.join(site, 'sw.js'), worker
  .replace('/*VERSION*/', () => JSON.stringify(version))
  .replace('/*FILES*/', () => JSON.stringify(files)));
console.log(`site.mjs: ${site}, build ${version}`);
