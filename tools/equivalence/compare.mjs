#!/usr/bin/env node
// Loads style sheets into headless Chromium and reports where two sheets that
// should mean the same differ as the browser reads them.
//
//   node compare.mjs --selftest
//   node compare.mjs --pairs LIST      LIST: one pair a line, tab-separated:
//                                        FILE  SETTING  ORIGINAL  OUTPUT
//                                      or   FILE  SETTING  ERROR  MESSAGE
//   node compare.mjs ORIGINAL OUTPUT   one pair
//
// Options: --show N (differences printed per pair, default 6), --strict-order
// (any change in the order of two declarations of a longhand counts),
// --chromium PATH (default /usr/bin/chromium or $CHROMIUM),
// --modules DIR (folder whose node_modules holds puppeteer-core; default
// $STYLORA_EQUIVALENCE_MODULES).
// Exit status: 0 no difference, 1 differences, 2 error (including a failed
// self-test).

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { entriesOf, compare } from './diff.mjs';
import { CASES } from './selftest.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

function parseArgs(argv) {
  const o = {
    show: 6,
    strictOrder: false,
    selftest: false,
    pairs: null,
    files: [],
    chromium: process.env.CHROMIUM || '/usr/bin/chromium',
    modules: process.env.STYLORA_EQUIVALENCE_MODULES || '',
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) fail(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--selftest') o.selftest = true;
    else if (a === '--strict-order') o.strictOrder = true;
    else if (a === '--show') o.show = Number(value());
    else if (a === '--pairs') o.pairs = value();
    else if (a === '--chromium') o.chromium = value();
    else if (a === '--modules') o.modules = value();
    else if (a.startsWith('--')) fail(`unknown option ${a}`);
    else o.files.push(a);
  }
  if (!Number.isInteger(o.show) || o.show < 0) fail('--show wants a whole number');
  if (!o.selftest && !o.pairs && o.files.length !== 2) fail('want --selftest, --pairs LIST, or ORIGINAL OUTPUT');
  return o;
}

function fail(msg) {
  console.error(`compare: ${msg}`);
  process.exit(2);
}

async function loadPuppeteer(modules) {
  const base = modules ? path.resolve(modules) + path.sep : here + path.sep;
  let resolved;
  try {
    resolved = createRequire(base).resolve('puppeteer-core');
  } catch {
    fail(`puppeteer-core not found from ${base} (run.sh installs it; or pass --modules DIR)`);
  }
  const mod = await import(pathToFileURL(resolved).href);
  return mod.default ?? mod;
}

// One browser, one blank standards-mode page that may not load anything.
async function openBrowser(opts) {
  const puppeteer = await loadPuppeteer(opts.modules);
  const browser = await puppeteer.launch({
    executablePath: opts.chromium,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-dev-shm-usage',
      '--disable-background-networking',
      '--disable-extensions',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--mute-audio',
    ],
  });
  const page = await browser.newPage();
  await page.setRequestInterception(true);
  page.on('request', (req) => {
    const url = req.url();
    if (url.startsWith('data:') || url === 'about:blank') req.continue();
    else req.abort();
  });
  // about:blank would be in quirks mode, which accepts unitless lengths and
  // hex colours without '#': a doctype keeps the parser strict.
  await page.setContent('<!DOCTYPE html><html><head></head><body></body></html>');
  await page.evaluate(readFileSync(path.join(here, 'browser.js'), 'utf8'));
  const colours = await page.evaluate(() => window.__stylora.colourCount);
  if (colours < 148) throw new Error(`browser side set up only ${colours} colour names`);
  const read = async (css) => entriesOf(await page.evaluate((t) => window.__stylora.flatten(t), css));
  return { browser, read };
}

const stripBom = (s) => (s.charCodeAt(0) === 0xfeff ? s.slice(1) : s);

function summarise(result) {
  const counts = new Map();
  for (const d of result.diffs) counts.set(d.kind, (counts.get(d.kind) ?? 0) + 1);
  if (result.unlisted) counts.set('order flipped', (counts.get('order flipped') ?? 0) + result.unlisted);
  const total = result.diffs.length + result.unlisted;
  return { total, counts };
}

// The first few differences, taking kinds in turn so a flood of one kind does
// not hide the others.
function sample(diffs, n) {
  const byKind = new Map();
  for (const d of diffs) {
    if (!byKind.has(d.kind)) byKind.set(d.kind, []);
    byKind.get(d.kind).push(d);
  }
  const out = [];
  const queues = [...byKind.values()];
  for (let k = 0; out.length < n && queues.some((q) => q.length > k); k++) {
    for (const q of queues) if (k < q.length && out.length < n) out.push(q[k]);
  }
  return out;
}

async function runSelftest(read, opts) {
  let failed = 0;
  for (const c of CASES) {
    const a = await read(c.original);
    const b = await read(c.output);
    const r = compare(a, b, { strictOrder: opts.strictOrder });
    const kinds = new Set(r.diffs.map((d) => d.kind));
    let problem = '';
    if (a.entries.length === 0 && a.items.length === 0) problem = 'the original gave the browser nothing to compare';
    else if (c.same && r.diffs.length) problem = `reported ${r.diffs.length} difference(s) for an equivalent pair`;
    else if (!c.same) {
      const missing = c.expect.filter((k) => !kinds.has(k));
      if (missing.length) problem = `did not report: ${missing.join(', ')}`;
    }
    if (problem) {
      failed++;
      console.log(`selftest FAILED  ${c.name}: ${problem}`);
      for (const d of r.diffs.slice(0, 4)) console.log(`    ${d.kind}: ${d.text}`);
    }
  }
  const line = `selftest: ${CASES.length - failed} passed, ${failed} failed`;
  console.log(line);
  return failed === 0;
}

async function runPairs(read, pairs, opts) {
  const originals = new Map(); // the same original is compared with several outputs
  let differences = 0;
  let differing = 0;
  let errors = 0;
  const width = Math.max(...pairs.map((p) => p.file.length), 4);
  const swidth = Math.max(...pairs.map((p) => p.setting.length), 4);
  for (const p of pairs) {
    const label = `${p.file.padEnd(width)}  ${p.setting.padEnd(swidth)}`;
    if (p.error !== undefined) {
      errors++;
      console.log(`${label}  ERROR ${p.error}`);
      continue;
    }
    try {
      if (!originals.has(p.original)) originals.set(p.original, await read(stripBom(readFileSync(p.original, 'utf8'))));
      const a = originals.get(p.original);
      const b = await read(stripBom(readFileSync(p.output, 'utf8')));
      if (a.entries.length === 0 && a.items.length === 0) {
        errors++;
        console.log(`${label}  ERROR the browser found nothing in ${p.original}`);
        continue;
      }
      const r = compare(a, b, { strictOrder: opts.strictOrder });
      const { total, counts } = summarise(r);
      if (total === 0) {
        console.log(`${label}  OK (${a.entries.length} declarations, ${a.items.length} at-rules)`);
        continue;
      }
      differences += total;
      differing++;
      const kinds = [...counts].map(([k, n]) => `${n} ${k}`).join(', ');
      console.log(`${label}  ${total} difference${total === 1 ? '' : 's'} (${kinds})`);
      for (const d of sample(r.diffs, opts.show)) console.log(`    ${d.kind.padEnd(16)} ${d.text}`);
      if (total > opts.show) console.log(`    ... ${total - Math.min(opts.show, r.diffs.length)} more`);
    } catch (e) {
      errors++;
      console.log(`${label}  ERROR ${e.message.split('\n')[0]}`);
    }
  }
  let summary = `equivalence: ${pairs.length} pair${pairs.length === 1 ? '' : 's'}, ${differences} difference${differences === 1 ? '' : 's'}`;
  if (differences) summary += ` in ${differing} pair${differing === 1 ? '' : 's'}`;
  if (errors) summary += `, ${errors} error${errors === 1 ? '' : 's'}`;
  console.log(summary);
  return errors ? 2 : differences ? 1 : 0;
}

function readPairList(file) {
  const pairs = [];
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    if (!line.trim()) continue;
    const [f, setting, original, output] = line.split('\t');
    if (original === 'ERROR') pairs.push({ file: f, setting, error: output ?? '' });
    else if (output) pairs.push({ file: f, setting, original, output });
    else fail(`bad line in ${file}: ${line}`);
  }
  if (!pairs.length) fail(`no pairs in ${file}`);
  return pairs;
}

const opts = parseArgs(process.argv.slice(2));
let status = 2;
let browser;
try {
  const opened = await openBrowser(opts);
  browser = opened.browser;
  if (opts.selftest) {
    status = (await runSelftest(opened.read, opts)) ? 0 : 2;
  }
  if (opts.pairs || opts.files.length === 2) {
    const pairs = opts.pairs
      ? readPairList(opts.pairs)
      : [{ file: path.basename(opts.files[0]), setting: path.basename(opts.files[1]), original: opts.files[0], output: opts.files[1] }];
    const s = await runPairs(opened.read, pairs, opts);
    status = opts.selftest && status !== 0 ? status : s;
  }
} catch (e) {
  console.error(`compare: ${e.stack || e.message}`);
  status = 2;
} finally {
  if (browser) await browser.close().catch(() => {});
}
process.exit(status);
