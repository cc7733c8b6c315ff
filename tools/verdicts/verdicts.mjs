// Puts every declaration, selector, media query, container condition,
// @supports condition and at-rule of the given sheets alone to headless
// browsers and joins each answer with the checker's messages (stylora-cli check --format json).
//
//   node verdicts.mjs --cli CLI [--browsers chromium,firefox] [--show N]
//                     [--findings FILE] [--selftest] SHEET...
//
// The self-test sheet is always probed first, in the same browsers; the run
// stops when the probes get it wrong. --selftest runs only that.
//
// Per browser every item lands in one of four cells: both valid (kept, no
// error from us), both invalid (dropped, error from us), we flag what the
// browser keeps, the browser drops what we pass. Exit status: 1 when an item
// that every browser asked keeps gets an error from us, 2 on a failure of the
// tool itself (a browser that does not start, a probe that throws, a sheet the
// parser cannot read, a CLI that fails), else 0.
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Lines, extract } from './extract.mjs';

const here = dirname(fileURLToPath(import.meta.url));

function die(msg) {
  console.error(`verdicts: ${msg}`);
  process.exit(2);
}

function parseArgs(argv) {
  const o = { cli: null, browsers: ['chromium', 'firefox'], show: 20, findings: null, selftest: false, sheets: [] };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = () => (i + 1 < argv.length ? argv[++i] : die(`${a} needs a value`));
    if (a === '--cli') o.cli = value();
    else if (a === '--browsers') o.browsers = value().split(',').filter(Boolean);
    else if (a === '--show') o.show = Number(value());
    else if (a === '--findings') o.findings = value();
    else if (a === '--selftest') o.selftest = true;
    else if (a.startsWith('--')) die(`unknown option ${a}`);
    else o.sheets.push(a);
  }
  for (const b of o.browsers) if (!BROWSERS[b]) die(`unknown browser ${b} (known: ${Object.keys(BROWSERS).join(', ')})`);
  return o;
}

const BROWSERS = {
  chromium: {
    product: 'chrome',
    executable: () => process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
    ownPrefixes: ['-webkit-'],
  },
  firefox: {
    product: 'firefox',
    executable: () => process.env.FIREFOX || '/usr/bin/firefox-esr',
    args: [],
    ownPrefixes: ['-moz-', '-webkit-'],
  },
};

function loadPuppeteer() {
  const dir = process.env.STYLORA_EQUIVALENCE_MODULES;
  if (!dir) die('STYLORA_EQUIVALENCE_MODULES is not set (run.sh sets it)');
  return createRequire(join(dir, 'node_modules', 'x.js'))('puppeteer-core');
}

function loadPostcss() {
  const dir = process.env.STYLORA_VERDICTS_MODULES;
  if (!dir) die('STYLORA_VERDICTS_MODULES is not set (run.sh sets it)');
  return createRequire(join(dir, 'node_modules', 'x.js'))('postcss');
}

// One started browser with a blank page that knows probe.js.
async function startBrowser(puppeteer, name) {
  const b = BROWSERS[name];
  const browser = await puppeteer.launch({
    browser: b.product,
    executablePath: b.executable(),
    headless: true,
    args: b.args,
  });
  const page = await browser.newPage();
  await page.setContent('<!DOCTYPE html><title>verdicts</title>');
  await page.evaluate(readFileSync(join(here, 'probe.js'), 'utf8'));
  const version = await browser.version();
  return {
    name,
    version,
    async probe(probes) {
      const out = [];
      const BATCH = 4000;
      for (let i = 0; i < probes.length; i += BATCH) {
        const part = probes.slice(i, i + BATCH);
        out.push(...(await page.evaluate((p) => window.__verdicts.probe(p), part)));
      }
      return out;
    },
    close: () => browser.close(),
  };
}

// The checker's messages per file, from one run of the CLI over all sheets.
function checkerMessages(cli, files) {
  let out;
  try {
    out = execFileSync(cli, ['check', '--css', '--format', 'json', ...files], { maxBuffer: 1 << 30, encoding: 'utf8' });
  } catch (e) {
    // exit 1 means errors were found, which is the normal case here
    if (e.status !== 1 || !e.stdout) die(`${cli} check failed (exit ${e.status}): ${String(e.stderr || '').split('\n')[0]}`);
    out = e.stdout;
  }
  const reports = JSON.parse(out);
  const byFile = new Map();
  for (const r of reports) byFile.set(r.file, r.messages || []);
  return byFile;
}

// Messages joined to the spans (items, or heads of at-rules) that hold their
// position; the spans of each kind are disjoint and sorted by start. A
// message past the end by one still belongs (the missing ';' or '}').
function spanAt(spans, at) {
  let lo = 0;
  let hi = spans.length - 1;
  let found = -1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (spans[mid].start <= at) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found >= 0 && at <= spans[found].end ? spans[found] : null;
}

function joinMessages(items, heads, messages, lines) {
  for (const m of messages) {
    const at = lines.offset(m.line, m.column);
    const item = spanAt(items, at);
    if (item) (item.messages ??= []).push(m);
    // a message on a condition in the prelude is that condition's, not the whole rule's
    if (!item || item.kind === 'at-rule') spanAt(heads, at)?.messages.push(m);
  }
}

const PREFIX_RE = /(^|[^-\w])(-webkit-|-moz-|-ms-|-o-|-khtml-|-epub-|-apple-|-wap-)/i;
const HACK_RE = /^[*_+#!.$&/]|\\9\s*$|\\0\s*$|\bexpression\s*\(|progid:|!ie\b/i;
const BASELINE_RE = /Baseline|limited availability/;
const BASELINE_YEAR_RE = /Baseline \d{4}/;

// Why a browser may drop an item we pass (or null)
function classifyDropped(item, browser, keptBy) {
  const m = PREFIX_RE.exec(item.text);
  if (m) {
    return BROWSERS[browser].ownPrefixes.includes(m[2].toLowerCase())
      ? 'a prefixed form the browser dropped'
      : "another engine's prefix";
  }
  if (item.kind === 'declaration' && HACK_RE.test(item.text)) return 'an old-browser hack';
  const others = Object.keys(keptBy).filter((b) => b !== browser && keptBy[b] === true);
  if (others.length) {
    const warned = (item.messages || []).some((x) => BASELINE_RE.test(x.text));
    const state = warned ? 'present' : item.guard ? `not needed (${item.guard})` : 'MISSING';
    return `a feature ${browser} lacks (${others.join(', ')} keeps it); Baseline warning ${state}`;
  }
  return null;
}

const CELLS = ['both valid', 'both invalid', 'we flag, browser keeps', 'browser drops, we pass'];

function cellOf(kept, flagged) {
  if (kept) return flagged ? 2 : 0;
  return flagged ? 1 : 3;
}

function describeMessages(item) {
  const ms = item.messages || [];
  if (!ms.length) return 'no message';
  return ms.map((m) => `${m.kind}: ${m.text}`).join(' | ');
}

async function main() {
  const o = parseArgs(process.argv.slice(2));
  if (!o.cli) die('--cli is required');
  if (!o.sheets.length && !o.selftest) die('no sheets given');
  const selftestFile = join(here, 'selftest.css');
  const files = o.selftest ? [selftestFile] : [selftestFile, ...o.sheets];
  const started = Date.now();
  const postcss = loadPostcss();
  const puppeteer = loadPuppeteer();

  // start the browsers while the sheets are cut and checked
  const browsersP = Promise.all(o.browsers.map((b) => startBrowser(puppeteer, b).catch((e) => die(`${b} did not start: ${e.message}`))));

  const messages = checkerMessages(o.cli, files);
  let sheets = [];
  const unreadable = [];
  for (const file of files) {
    let css = readFileSync(file, 'utf8');
    if (css.charCodeAt(0) === 0xfeff) css = css.slice(1);
    let root;
    try {
      root = postcss.parse(css, { from: file });
    } catch (e) {
      // the other sheets are still judged; the run ends as a failure
      if (file === selftestFile) die(`the self-test sheet cannot be read: ${e.reason || e.message}`);
      unreadable.push(`${file}:${e.line}:${e.column}: cannot be cut into pieces: ${e.reason || e.message}`);
      continue;
    }
    const lines = new Lines(css);
    const { items, heads } = extract(root, css);
    const ms = messages.get(file);
    if (!ms) die(`${file}: the checker reported nothing for it`);
    joinMessages(items, heads, ms, lines);
    for (const it of items) {
      const p = lines.at(it.start);
      it.line = p.line;
      it.column = p.column;
      // only its own errors flag an item: an error on an enclosing @media
      // says nothing about a declaration inside; any message around explains a drop
      it.flagged = (it.messages || []).some((m) => m.kind === 'error');
      const around = it.heads.flatMap((h) => h.messages).filter((m) => !it.messages?.includes(m));
      if (around.length) it.messages = [...(it.messages || []), ...around];
    }
    sheets.push({ file, items });
  }

  // every distinct probe once per browser
  const keyOf = (p) => p.join('\u0000');
  const unique = new Map();
  for (const s of sheets) for (const it of s.items) if (it.probe) unique.set(keyOf(it.probe), it.probe);
  const probes = [...unique.values()];
  const browsers = await browsersP;
  const answers = await Promise.all(browsers.map(async (b) => {
    const res = await b.probe(probes);
    const map = new Map();
    probes.forEach((p, i) => map.set(keyOf(p), res[i]));
    return map;
  }));
  await Promise.all(browsers.map((b) => b.close()));

  const failures = [];
  for (const s of sheets) {
    for (const it of s.items) {
      it.kept = {};
      browsers.forEach((b, i) => {
        const v = it.probe ? answers[i].get(keyOf(it.probe)) : true;
        if (typeof v === 'string') failures.push(`${s.file}:${it.line}:${it.column}: ${b.name}: ${v}`);
        it.kept[b.name] = v === true;
      });
    }
  }
  if (failures.length) die(`probes failed:\n${failures.slice(0, 20).join('\n')}`);
  selftestVerdict(sheets[0], browsers);
  if (!o.selftest) sheets = sheets.slice(1);

  // the report
  const total = Object.fromEntries(browsers.map((b) => [b.name, [0, 0, 0, 0, 0]]));
  const listed = [];
  const warnedTally = new Map();
  let bothKeptFlagged = 0;
  console.log(`verdicts: ${browsers.map((b) => `${b.name} ${b.version}`).join(', ')}`);
  console.log(`cells per browser: ${CELLS.join(' / ')} (of which without any message)`);
  for (const s of sheets) {
    const cells = Object.fromEntries(browsers.map((b) => [b.name, [0, 0, 0, 0, 0]]));
    const shown = [];
    let warned = 0;
    for (const it of s.items) {
      let disagrees = false;
      for (const b of browsers) {
        const c = cellOf(it.kept[b.name], it.flagged);
        cells[b.name][c]++;
        total[b.name][c]++;
        if (c === 3 && !it.messages) {
          cells[b.name][4]++;
          total[b.name][4]++;
        }
        if (c >= 2) disagrees = true;
      }
      if (!disagrees) continue;
      const allKeep = browsers.every((b) => it.kept[b.name]);
      if (it.flagged && allKeep) bothKeptFlagged++;
      const why = [];
      const classes = [];
      // a warning that the feature is Baseline (in every major browser) does
      // not explain why every browser asked drops the piece; "limited
      // availability" may (a feature only another engine has)
      const allDrop = browsers.every((b) => !it.kept[b.name]);
      const explains = (it.messages || []).some((m) => !(allDrop && BASELINE_YEAR_RE.test(m.text)));
      let unexplained = false;
      for (const b of browsers) {
        if (!it.kept[b.name] && !it.flagged) {
          const c = classifyDropped(it, b.name, it.kept);
          if (c) classes.push(c);
          why.push(`${b.name} drops${c ? ` (${c})` : ''}`);
          // a drop needs a message of ours unless the feature is rightly unwarned
          if ((c && c.endsWith('MISSING')) || (!explains && !(c && c.includes('not needed')))) unexplained = true;
        } else if (it.kept[b.name] && it.flagged) {
          why.push(`${b.name} keeps`);
        }
      }
      // what is ours to look at: an error on what a browser keeps, a drop we
      // say nothing about, a missing feature without its Baseline warning
      let rank;
      if (it.flagged) rank = allKeep ? 0 : 1;
      else rank = unexplained ? 2 : 3;
      if (rank === 3) {
        warned++;
        const key = classes[0] || (it.messages ? `warned: ${it.messages[0].text.replace(/"[^"]*"/g, '"…"')}` : 'no message');
        warnedTally.set(key, (warnedTally.get(key) || 0) + 1);
        continue;
      }
      shown.push({ it, why, rank });
    }
    const cellText = browsers.map((b) => `${b.name} ${cellsText(cells[b.name])}`).join('; ');
    console.log(`${basename(s.file)}: ${s.items.length} items; ${cellText}`);
    shown.sort((a, b) => a.rank - b.rank || a.it.start - b.it.start);
    for (const d of shown.slice(0, o.show)) console.log(`  ${basename(s.file)}:${line(d)}`);
    if (shown.length > o.show) console.log(`  … and ${shown.length - o.show} more`);
    if (warned) console.log(`  ${warned} dropped with a warning of ours (prefixes, hacks, Baseline)`);
    listed.push({ file: s.file, shown, cells });
  }
  const itemsTotal = sheets.reduce((n, s) => n + s.items.length, 0);
  const distinct = new Set(sheets.flatMap((sh) => sh.items.filter((it) => it.probe).map((it) => keyOf(it.probe)))).size;
  console.log(`total: ${sheets.length} sheets, ${itemsTotal} items (${distinct} distinct probes); ` +
    browsers.map((b) => `${b.name} ${cellsText(total[b.name])}`).join('; '));
  console.log(`errors on what every browser keeps: ${bothKeptFlagged}; time ${((Date.now() - started) / 1000).toFixed(1)} s`);

  if (o.findings) writeFileSync(o.findings, findingsMarkdown(browsers, listed, total, warnedTally));
  if (o.selftest) process.exit(0);
  if (unreadable.length) die(`not judged:\n${unreadable.join('\n')}`);
  process.exit(bothKeptFlagged > 0 ? 1 : 0);
}

const cellsText = (c) => `${c[0]} / ${c[1]} / ${c[2]} / ${c[3]} (${c[4]})`;

const RANKS = [
  'error on what every browser keeps',
  'error on what only some browsers keep',
  'dropped without a message of ours (or without its Baseline warning)',
];

function line(d) {
  const it = d.it;
  return `${it.line}:${it.column}: ${it.kind} [${it.context}] ${short(it.text)}: ${d.why.join('; ')}; ours: ${describeMessages(it)}`;
}

function short(text) {
  const t = text.replace(/\s+/g, ' ');
  return `\`${t.length > 160 ? t.slice(0, 157) + '...' : t}\``;
}

function findingsMarkdown(browsers, listed, total, warnedTally) {
  const out = [];
  out.push(`# Verdicts: disagreements with ${browsers.map((b) => `${b.name} ${b.version}`).join(' and ')}`);
  out.push('');
  out.push(`Cells per browser: ${CELLS.join(' / ')} (of the last, how many get no message at all).`);
  out.push('');
  out.push('| sheet | ' + browsers.map((b) => b.name).join(' | ') + ' |');
  out.push('| --- | ' + browsers.map(() => '---').join(' | ') + ' |');
  for (const l of listed) out.push(`| ${basename(l.file)} | ${browsers.map((b) => cellsText(l.cells[b.name])).join(' | ')} |`);
  out.push(`| **total** | ${browsers.map((b) => cellsText(total[b.name])).join(' | ')} |`);
  for (let rank = 0; rank < RANKS.length; rank++) {
    const blocks = listed.map((l) => [l.file, l.shown.filter((d) => d.rank === rank)]).filter(([, ds]) => ds.length);
    out.push('');
    out.push(`## ${RANKS[rank]}: ${blocks.reduce((n, [, ds]) => n + ds.length, 0)}`);
    for (const [file, ds] of blocks) {
      out.push('');
      out.push(`### ${file}`);
      out.push('');
      for (const d of ds) out.push(`- ${line(d)}`);
    }
  }
  out.push('');
  out.push('## dropped by a browser, with a warning of ours (or rightly without one)');
  out.push('');
  for (const [k, n] of [...warnedTally].sort((a, b) => b[1] - a[1])) out.push(`- ${n}× ${k}`);
  out.push('');
  return out.join('\n');
}

// The fixture's comments say what each browser must answer; a probe that
// answers otherwise means the tool, not the checker, is broken.
function selftestVerdict(sheet, browsers) {
  const text = readFileSync(sheet.file, 'utf8');
  const lines = new Lines(text);
  const expect = [];
  const re = /\/\*\s*expect:\s*([a-z ]+?)\s*\*\//g;
  for (let m; (m = re.exec(text));) expect.push({ at: m.index, want: m[1] });
  let bad = 0;
  for (const e of expect) {
    // the last item that starts before the comment
    const item = sheet.items.filter((it) => it.start < e.at).pop();
    if (!item) {
      console.error(`selftest: no item before the expectation at ${lines.at(e.at).line}`);
      bad++;
      continue;
    }
    for (const b of browsers) {
      const wantKept = e.want === 'kept' || e.want === `kept by ${b.name}` || (e.want.startsWith('dropped by ') && e.want !== `dropped by ${b.name}`);
      if (item.kept[b.name] !== wantKept) {
        console.error(`selftest: ${b.name} ${item.kept[b.name] ? 'keeps' : 'drops'} ${item.kind} ${short(item.text)} (line ${item.line}), expected ${e.want}`);
        bad++;
      }
    }
  }
  if (!expect.length) bad++;
  bad += selftestPositions();
  if (bad) die(`self-test failed (${bad})`);
  console.error(`verdicts: self-test: ${expect.length} expectations hold`);
}

// Positions: the checker counts lines broken by CR LF, CR or LF and columns in
// characters; a slip here joins messages to the wrong piece.
function selftestPositions() {
  const cases = [
    // text, offset, line, column
    ['a\r\nb', 3, 2, 1],
    ['a\rb\nc', 2, 2, 1],
    ['a\rb\nc', 4, 3, 1],
    ['a\n\nb', 3, 3, 1],
    ['\u{1F600}x', 2, 1, 2],
    ['y\u{1F600}\u{1F600}z', 5, 1, 4],
    ['p\r\n\u{1F600}q', 5, 2, 2],
  ];
  let bad = 0;
  for (const [text, offset, line, column] of cases) {
    const l = new Lines(text);
    const p = l.at(offset);
    const back = l.offset(line, column);
    if (p.line !== line || p.column !== column || back !== offset) {
      console.error(`selftest: offset ${offset} of ${JSON.stringify(text)} is ${p.line}:${p.column} and back ${back}, expected ${line}:${column}`);
      bad++;
    }
  }
  const spans = [{ start: 0, end: 4 }, { start: 10, end: 12 }];
  for (const [at, want] of [[0, 0], [4, 0], [5, -1], [9, -1], [12, 1], [13, -1]]) {
    const got = spanAt(spans, at);
    if (got !== (want < 0 ? null : spans[want])) {
      console.error(`selftest: offset ${at} joined to the wrong span`);
      bad++;
    }
  }
  return bad;
}

main().catch((e) => die(e.stack || String(e)));
