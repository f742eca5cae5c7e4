// Driving the page in a real browser, and what the tests compare it with:
// the Linux program's redirected standard output for the same PACK and
// DEST, and the zip read back byte by byte.
//
// From the environment (.ci/web-tests sets them): TOLVEX_PAGE the built
// tolvex.html, TOLVEX_BIN the Linux program, TOLVEX_FIXTURES the folder
// the fixtures program filled.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

export const pagePath = process.env.TOLVEX_PAGE;
export const linuxBin = process.env.TOLVEX_BIN;
export const fixtures = process.env.TOLVEX_FIXTURES;
export const sample = new URL('../../sample/', import.meta.url).pathname;

export function fixture(name) {
  return path.join(fixtures, name);
}

export function scratch() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'tolvex-web-'));
}

const chromiumArgs = [
  '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

// A browser with a new empty profile; what the page saves lands in
// downloads. extra: more command-line arguments (Chromium) or preferences
// (Firefox).
export async function launch(kind, extra = {}) {
  const profile = scratch();
  const downloads = scratch();
  const opts = kind === 'chromium'
    ? {
        executablePath: '/usr/bin/chromium',
        headless: true,
        args: [...chromiumArgs, `--user-data-dir=${profile}`,
               ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), ...(extra.args ?? [])],
        downloadBehavior: { policy: 'allow', downloadPath: downloads },
      }
    : {
        browser: 'firefox',
        executablePath: '/usr/lib/firefox-esr/firefox-esr',
        headless: true,
        protocol: 'webDriverBiDi',
        userDataDir: profile,
        extraPrefsFirefox: {
          'browser.download.dir': downloads,
          'browser.download.folderList': 2,
          'browser.download.useDownloadDir': true,
          'browser.download.always_ask_before_handling_new_types': false,
          'browser.download.start_downloads_in_tmp_dir': false,
          ...extra.prefs,
        },
      };
  const browser = await puppeteer.launch(opts);
  return { kind, browser, downloads, profile };
}

export async function close(b) {
  await b.browser.close();
  fs.rmSync(b.profile, { recursive: true, force: true });
  fs.rmSync(b.downloads, { recursive: true, force: true });
}

// The page served by a static server of our own on the loopback address,
// with no header beyond the type: the origin-private file system needs an
// origin, which a page opened from file:// lacks.
export async function serve(file = pagePath) {
  const server = http.createServer((req, res) => {
    if (req.url !== '/tolvex.html') {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/tolvex.html`, server };
}

export const fileUrl = () => pathToFileURL(pagePath).href;

// Until the page says it is ready for a pack.
export async function ready(page) {
  await page.waitForFunction(() => document.body.dataset.ready !== undefined, { polling: 20, timeout: 30000 });
}

// The page, ready, with every address it asks for kept in requests.
// beforeLoad: run in the page before any of its own scripts.
export async function open(b, url = fileUrl(), { beforeLoad = null } = {}) {
  const page = await b.browser.newPage();
  if (beforeLoad !== null) await page.evaluateOnNewDocument(beforeLoad);
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  await ready(page);
  return { page, requests, errors };
}

export async function state(page) {
  return page.evaluate(() => document.body.dataset.state);
}

export async function waitState(page, s, timeout = 30000) {
  await page.waitForFunction((want) => document.body.dataset.state === want, { timeout, polling: 50 }, s);
}

// Until the run has asked its nth question.
export async function waitAsked(page, n, timeout = 30000) {
  await page.waitForFunction((n) => document.body.dataset.asked === String(n) && document.body.dataset.state === 'question',
    { timeout, polling: 50 }, n);
}

// Chosen with the file input, as every browser has it.
export async function choose(page, packPath) {
  const input = await page.$('#pack');
  await input.uploadFile(packPath);
}

// Dropped onto the page, as from a file manager.
export async function drop(page, packPath, name = path.basename(packPath)) {
  const b64 = fs.readFileSync(packPath).toString('base64');
  await page.evaluate((b64, name) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const dt = new DataTransfer();
    dt.items.add(new File([bytes], name));
    document.body.dispatchEvent(new DragEvent('dragover', { dataTransfer: dt, bubbles: true, cancelable: true }));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, b64, name);
}

// The screen's rows as its terminal has them, without the blanks that end
// them, once they satisfy the test (the terminal takes what it is given
// within moments).
export async function rows(page, until = (r) => r.some((x) => x !== '')) {
  let got = [];
  for (let i = 0; i < 60; i++) {
    got = await page.evaluate(() => {
      if (typeof term === 'undefined' || term === null) return [];
      const buffer = term.buffer.active;
      const shown = [];
      for (let r = 0; r < term.rows; r++) shown.push((buffer.getLine(buffer.viewportY + r)?.translateToString(true) ?? '').trimEnd());
      return shown;
    });
    if (until(got)) return got;
    await new Promise((r) => setTimeout(r, 100));
  }
  return got;
}

// The transcript a screen reader reads, line by line, each with its
// language where it has one of its own.
export async function transcript(page) {
  return page.$$eval('#transcript > *', (ps) => ps.map((p) => (p.lang ? `[${p.lang}] ${p.textContent}` : p.textContent)));
}

// The end in words, and the status number in brackets.
export async function statusText(page) {
  return page.evaluate(() => `${document.getElementById('status').textContent} (${document.body.dataset.status})`);
}

export async function linkNames(page) {
  return page.$$eval('#links a', (as) => as.map((a) => a.download));
}

// Saves what a link of the page holds, as a person clicking it would, and
// returns the bytes.
export async function save(b, page, name, timeout = 10000) {
  const where = path.join(b.downloads, name);
  fs.rmSync(where, { force: true });
  await page.evaluate((n) => [...document.querySelectorAll('#links a')].find((a) => a.download === n).click(), name);
  for (let i = 0; i < timeout / 50; i++) {
    const busy = fs.readdirSync(b.downloads).some((f) => f.endsWith('.crdownload') || f.endsWith('.part'));
    if (fs.existsSync(where) && !busy) return fs.readFileSync(where);
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`${name} was not saved`);
}

// What the Linux program writes to a redirected standard output for the
// pack under its own name and DEST, in a folder of its own; existing: files
// put into DEST first; answers: its standard input.
export function linuxLog(packPath, dest, { existing = {}, answers = '', name = path.basename(packPath) } = {}) {
  const dir = scratch();
  fs.copyFileSync(packPath, path.join(dir, name));
  if (dest !== '') fs.mkdirSync(path.join(dir, dest));
  for (const [f, bytes] of Object.entries(existing)) fs.writeFileSync(path.join(dir, dest, f), bytes);
  const out = fs.openSync(path.join(dir, 'stdout'), 'w');
  const r = spawnSync(linuxBin, [name, dest], { cwd: dir, input: answers, stdio: ['pipe', out, 'ignore'] });
  fs.closeSync(out);
  const log = fs.readFileSync(path.join(dir, 'stdout'));
  fs.rmSync(dir, { recursive: true, force: true });
  return { log, status: r.status };
}

// The entries of a zip, read from its central directory, each with its
// flags and its data (stored) checked against its CRC-32.
export function readZip(buf) {
  const end = buf.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  if (end < 0) throw new Error('no end of central directory');
  const count = buf.readUInt16LE(end + 10);
  let at = buf.readUInt32LE(end + 16);
  const entries = [];
  for (let i = 0; i < count; i++) {
    if (buf.readUInt32LE(at) !== 0x02014b50) throw new Error('bad central header');
    const flags = buf.readUInt16LE(at + 8);
    const method = buf.readUInt16LE(at + 10);
    const crc = buf.readUInt32LE(at + 16);
    const size = buf.readUInt32LE(at + 24);
    const nameLen = buf.readUInt16LE(at + 28);
    const extraLen = buf.readUInt16LE(at + 30);
    const commentLen = buf.readUInt16LE(at + 32);
    const offset = buf.readUInt32LE(at + 42);
    const name = buf.subarray(at + 46, at + 46 + nameLen).toString('utf8');
    const localName = buf.readUInt16LE(offset + 26);
    const localExtra = buf.readUInt16LE(offset + 28);
    const data = buf.subarray(offset + 30 + localName + localExtra, offset + 30 + localName + localExtra + size);
    if (zlib.crc32(data) !== crc) throw new Error(`CRC-32 of ${name} is wrong`);
    entries.push({ name, flags, method, data });
    at += 46 + nameLen + extraLen + commentLen;
  }
  return entries;
}

// unzip's own test of the archive.
export function unzipTests(zipPath) {
  const r = spawnSync('unzip', ['-tq', zipPath], { encoding: 'utf8' });
  return r.status === 0 ? '' : r.stdout + r.stderr;
}

// Presses one key while the focus is wherever it is.
export async function press(page, key, modifiers = []) {
  for (const m of modifiers) await page.keyboard.down(m);
  await page.keyboard.press(key);
  for (const m of [...modifiers].reverse()) await page.keyboard.up(m);
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
