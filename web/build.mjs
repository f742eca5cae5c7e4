// Makes the one self-contained page: the styles, xterm.js (deflated, as
// base64 text the page loads apart), the worker's script (a text too) (the program with the folder's and
// the zip's writers and its platform's side before it, cmake/web.cmake),
// the program's module (its .wasm beside WORKER_JS), the sample pack (the
// page's first, unseen run) and the page's script, all inlined.
//   node web/build.mjs WORKER_JS NODE_MODULES OUT_HTML
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const [workerJs, modules, out] = process.argv.slice(2);
if (!out) {
  console.error('usage: node web/build.mjs WORKER_JS NODE_MODULES OUT_HTML');
  process.exit(2);
}
const here = path.dirname(fileURLToPath(import.meta.url));
const read = (p) => fs.readFileSync(p, 'utf8');

// The page's script, in this order: the parts share their top-level names,
// and the last one starts the page; early.js, run from the page's head,
// before them.
const pageParts = ['screen.js', 'transcript.js', 'workers.js', 'where.js', 'run.js', 'start.js'];

// Inside a script element nothing may close it. The worker's script, kept
// as text, can't be escaped without changing it, so it must hold neither
// that nor the start of a comment, which changes how the rest of the
// element is read.
const inScript = (js) => js.replace(/<\/(script)/gi, '<\\/$1');
const asText = (name, js) => {
  if (/<\/script|<!--/i.test(js)) {
    console.error(`build.mjs: ${name} holds "</script" or "<!--", which would end or change its element`);
    process.exit(1);
  }
  return js;
};
// The page is all ASCII: Chromium decodes and parses such a page in units
// of one byte, at a third of the time it takes for a page with a single
// character beyond (2 ms of its start for this one, against 6). A
// character beyond is written as an escape of the language it stands in.
const hex = (c) => c.codePointAt(0).toString(16);
const inHtml = (html) => html.replace(/[^\x00-\x7f]/gu, (c) => `&#x${hex(c)};`);
const inCss = (css) => css.replace(/[^\x00-\x7f]/gu, (c) => `\\${hex(c)} `);
// Unit by unit: a character past U+FFFF is two, and two \u escapes give it
// back, in a string, a template, a regular expression or a comment alike.
const inJs = (name, js) => {
  if (/\\[^\x00-\x7f]/.test(js)) {
    console.error(`build.mjs: ${name} has a backslash before a character beyond ASCII, which its escape would change`);
    process.exit(1);
  }
  return js.replace(/[^\x00-\x7f]/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);
};
// Chromium compiles a function the first time it is called unless its
// script asks for all of them at once: a run's worker, made ahead of its
// pack, and the page's script compile while nobody waits, not during the
// run (4 ms of the sample's 10 in Chromium). Other browsers ignore it.
const eagerly = '//# allFunctionsCalledOnLoad\n';
const xterm = path.join(modules, '@xterm', 'xterm');
const parts = {
  '/*XTERM_CSS*/': inCss(read(path.join(xterm, 'css', 'xterm.css'))),
  '/*PAGE_CSS*/': inCss(read(path.join(here, 'style.css'))),
  // The browser's parser reads half a megabyte of script text before the
  // page can start its worker (30 ms in Firefox), and base64 a quarter of
  // the bytes at a fraction of the cost.
  '/*XTERM_JS_DEFLATED*/': zlib.deflateSync(read(path.join(xterm, 'lib', 'xterm.js')).replace(/\n\/\/# sourceMappingURL=.*$/, ''),
    { level: 9 }).toString('base64'),
  '/*WORKER_SOURCE*/': asText(workerJs, eagerly + inJs(workerJs, read(workerJs))),
  '/*WASM_BASE64*/': fs.readFileSync(workerJs.replace(/\.js$/, '.wasm')).toString('base64'),
  '/*WARM_PACK_BASE64*/': fs.readFileSync(path.join(here, '..', 'sample', 'sample.mox')).toString('base64'),
  '/*EARLY_JS*/': inScript(inJs('early.js', read(path.join(here, 'page', 'early.js')))),
  '/*PAGE_JS*/': eagerly + inScript(inJs('the page\'s script', ["'use strict';", ...pageParts.map((f) => read(path.join(here, 'page', f)))].join('\n'))),
};
let html = inHtml(read(path.join(here, 'page.html')));
for (const [mark, text] of Object.entries(parts)) {
  if (!html.includes(mark)) {
    console.error(`build.mjs: page.html has no ${mark}`);
    process.exit(1);
  }
  html = html.replace(mark, () => text);
}
if (/[^\x00-\x7f]/.test(html)) {
  console.error('build.mjs: the page holds a character beyond ASCII');
  process.exit(1);
}
fs.writeFileSync(out, html);
