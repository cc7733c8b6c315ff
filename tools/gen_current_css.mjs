#!/usr/bin/env node
// Writes data/cssdefs/CSS Current.ini, the definitions of the checking level
// for today's CSS, from W3C's machine-readable extract of the CSS
// specifications (@webref/css) and, only for the vendor-prefixed and legacy
// names that W3C lacks, from mdn-data. Both packages are pinned below and
// installed into a cache outside the repository; the output is committed, so
// the build never runs this script and never needs the network.
//
//   node tools/gen_current_css.mjs [--cache DIR] [--output FILE] [--check]
//
// --check writes nothing and fails when the committed file is stale.
//
// Every syntax is copied as the source writes it (value definition syntax);
// the checker parses it. Sections, one entry per line, fields split by TAB:
//   [properties]   name, syntax, origin (w3c | mdn), standard name or "-"
//   [types]        name without <>, syntax
//   [functions]    name with (), syntax
//   [atrules]      @name, prelude syntax or "-"
//   [descriptors]  @rule, name, syntax
//   [selectors]    name (":x", "::x", ":x()"), origin, syntax or "-"
//   [media]        feature name, range | discrete, syntax, origin (w3c | mdn | legacy)
// Types and functions that a source defines in several places (one per
// property family, say) are merged into one alternative list.

import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { cacheFolder, installPinned, option, END_LINE } from './pinned_packages.mjs';

const PINNED = { '@webref/css': '8.7.8', 'mdn-data': '2.38.1' };
const LICENCES = { '@webref/css': 'MIT', 'mdn-data': 'CC0-1.0' };

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const cache = cacheFolder(args, 'cssdata');
const output = option(args, '--output', path.join(here, '..', 'data', 'cssdefs', 'CSS Current.ini'));
const checkOnly = args.includes('--check');


// One line per entry: blanks and tabs inside a syntax carry no meaning.
const flat = (s) => String(s).replace(/\s+/g, ' ').trim();

// Joins the syntaxes of a name defined more than once, each alternative once.
function merge(map, name, syntax) {
  const s = flat(syntax);
  if (!map.has(name)) {
    map.set(name, [s]);
  } else if (!map.get(name).includes(s)) {
    map.get(name).push(s);
  }
}
const joined = (list) => (list.length === 1 ? list[0] : list.map((s) => `[ ${s} ]`).join(' | '));

function generate() {
  const require = createRequire(path.join(cache, 'package.json'));
  const w3c = require('@webref/css/css.json');
  const mdn = require('mdn-data/css');

  const properties = new Map();  // name -> [syntax, origin, standard]
  for (const p of w3c.properties) {
    if (!p.syntax) continue;  // the few left are legacy -webkit-box-* the mdn data types
    properties.set(p.name, [flat(p.syntax), 'w3c', p.legacyAliasOf || '-']);
  }
  const types = new Map();
  for (const t of w3c.types) if (t.syntax) merge(types, t.name, t.syntax);
  const functions = new Map();
  for (const f of w3c.functions) if (f.syntax) merge(functions, f.name, f.syntax);

  for (const [name, { add, replace }] of Object.entries(AMENDED_PROPERTIES)) {
    const [syntax, origin, standard] = properties.get(name);
    properties.set(name, [replace || `${syntax} | ${add}`, origin, standard]);
  }
  for (const [name, syntax] of Object.entries(AMENDED_FUNCTIONS)) functions.set(name, [syntax]);
  for (const [name, syntax] of Object.entries(AMENDED_TYPES)) types.set(name, [syntax]);

  // A legacy alias takes what its standard property takes, and a vendor's
  // own values where mdn-data records them (-webkit-mask-composite: xor).
  for (const [name, [syntax, origin, standard]] of properties) {
    if (standard === '-') continue;
    const own = mdn.properties[name]?.syntax;
    const alternatives = [syntax, `<'${standard}'>`];
    if (own && flat(own) !== syntax) alternatives.push(flat(own));
    properties.set(name, [alternatives.map((s) => `[ ${s} ]`).join(' | '), origin, standard]);
  }

  // mdn-data fills in what W3C does not define: vendor and legacy properties,
  // and the few types W3C describes in prose only.
  for (const [name, p] of Object.entries(mdn.properties)) {
    if (properties.has(name) || !p.syntax) continue;
    const standard = name.startsWith('-') ? name.replace(/^-[a-z]+-/, '') : '-';
    properties.set(name, [flat(p.syntax), 'mdn', standard !== name && w3c.properties.some((q) => q.name === standard) ? standard : '-']);
  }
  const wanted = new Set();
  const scan = (s) => { for (const m of s.matchAll(/<([a-zA-Z0-9-]+)(?:\(\))?[ >[]/g)) wanted.add(m[1]); };
  for (const [s] of properties.values()) scan(s);
  for (const l of types.values()) l.forEach(scan);
  for (const l of functions.values()) l.forEach(scan);
  // A type mdn defines that W3C leaves to prose; follow its own references.
  for (let grew = true; grew;) {
    grew = false;
    for (const name of [...wanted]) {
      if (types.has(name) || !mdn.syntaxes[name] || BUILTIN.has(name)) continue;
      merge(types, name, mdn.syntaxes[name].syntax);
      scan(types.get(name)[0]);
      grew = true;
    }
  }

  // Where W3C's extract writes a type narrower than the W3C text that
  // uses it: SVG 2 defines <paint> (for fill and stroke) in prose, and the
  // fill-stroke draft's own <paint> lacks the colours SVG 2 allows. The SVG 2
  // grammar, as mdn-data writes it, is added as an alternative.
  for (const name of WIDENED_BY_MDN) merge(types, name, mdn.syntaxes[name].syntax);

  const atrules = new Map();
  const descriptors = [];
  const media = new Map();
  for (const a of w3c.atrules) {
    atrules.set(a.name, a.prelude ? flat(a.prelude) : '-');
    for (const d of a.descriptors || []) {
      if (!d.syntax) continue;
      if (a.name === '@media') {
        media.set(d.name, [d.type || 'discrete', flat(d.syntax), 'w3c']);
      } else {
        descriptors.push([a.name, d.name, flat(d.syntax)]);
      }
    }
  }
  for (const [name, a] of Object.entries(mdn.atRules)) {
    if (!atrules.has(name)) atrules.set(name, '-');
    for (const [dname, d] of Object.entries(a.descriptors || {})) {
      if (name === '@media') {
        // mdn lists min-/max- forms one by one; the checker derives them from
        // the range features, so keep only features W3C lacks entirely.
        const bare = dname.replace(/^(?:-[a-z]+-)?(?:min-|max-)/, '');
        if (media.has(dname) || (bare !== dname && media.has(bare))) continue;
        media.set(dname, [d.type === 'range' ? 'range' : 'discrete', flat(d.syntax), 'mdn']);
      } else if (!descriptors.some(([r, n]) => r === name && n === dname)) {
        descriptors.push([name, dname, flat(d.syntax)]);
      }
    }
  }

  for (const [name, type, syntax] of LEGACY_MEDIA) {
    if (!media.has(name)) media.set(name, [type, syntax, 'legacy']);
  }

  const selectors = new Map();
  for (const s of w3c.selectors) {
    if (!/^:/.test(s.name)) continue;  // combinators and the like are grammar, not names
    selectors.set(s.name, ['w3c', s.syntax && s.syntax !== s.name ? flat(s.syntax) : '-']);
  }
  for (const name of Object.keys(mdn.selectors)) {
    if (!/^:/.test(name) || selectors.has(name)) continue;
    selectors.set(name, ['mdn', '-']);
  }

  const sorted = (m) => [...m.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  const out = [];
  out.push('; CSS Current: definitions of the checking level for today\'s CSS.');
  out.push(`; Generated by tools/gen_current_css.mjs from @webref/css ${PINNED['@webref/css']} (${LICENCES['@webref/css']})`);
  out.push(`; and, for vendor-prefixed and legacy names only, mdn-data ${PINNED['mdn-data']} (${LICENCES['mdn-data']}).`);
  out.push('; Edit the generator, not this file. Fields are separated by TAB; the');
  out.push('; generator\'s opening comment describes each section.');
  out.push('');
  out.push('[properties]');
  for (const [n, [s, o, std]] of sorted(properties)) out.push([n, s, o, std].join('\t'));
  out.push('', '[types]');
  for (const [n, l] of sorted(types)) out.push([n, joined(l)].join('\t'));
  out.push('', '[functions]');
  for (const [n, l] of sorted(functions)) out.push([n, joined(l)].join('\t'));
  out.push('', '[atrules]');
  for (const [n, p] of sorted(atrules)) out.push([n, p].join('\t'));
  out.push('', '[descriptors]');
  descriptors.sort((a, b) => (a.join('\t') < b.join('\t') ? -1 : 1));
  for (const d of descriptors) out.push(d.join('\t'));
  out.push('', '[selectors]');
  for (const [n, [o, s]] of sorted(selectors)) out.push([n, o, s].join('\t'));
  out.push('', '[media]');
  for (const [n, [t, s, o]] of sorted(media)) out.push([n, t, s, o].join('\t'));
  out.push('', END_LINE, '');
  return out.join('\n');
}

// Types the checker reads from tokens itself; a syntax from a source would
// only be prose or a restatement of the tokenizer.
const BUILTIN = new Set([
  'length', 'percentage', 'number', 'integer', 'angle', 'time', 'frequency', 'resolution', 'flex',
  'dimension', 'string', 'url', 'ident', 'custom-ident', 'dashed-ident', 'hex-color', 'custom-property-name',
  'declaration-value', 'any-value', 'zero', 'length-percentage', 'ratio', 'urange', 'unicode-range-token',
]);

const WIDENED_BY_MDN = ['paint'];

// Where the extract lags the specifications browsers now follow. Each entry
// names its source; remove it once the pinned extract catches up.
const AMENDED_PROPERTIES = {
  // CSS Anchor Positioning 1, anchor() and anchor-size(): valid in every
  // inset property, the logical ones included.
  'inset-block-start': { add: '<anchor()> | <anchor-size()>' },
  'inset-block-end': { add: '<anchor()> | <anchor-size()>' },
  'inset-inline-start': { add: '<anchor()> | <anchor-size()>' },
  'inset-inline-end': { add: '<anchor()> | <anchor-size()>' },
  // CSS Writing Modes 3, "SVG1.1 writing-mode values": still read by
  // browsers, deprecated (the Baseline table says so where they are used).
  'writing-mode': { add: 'lr | lr-tb | rl | rl-tb | tb | tb-rl' },
  // CSS Anchor Positioning 1 (Editor's Draft): the keywords are now
  // anchors-valid and anchors-visible; browsers read the new spelling.
  'position-visibility': { add: '[ anchors-valid || anchors-visible || no-overflow ]' },
};
const AMENDED_TYPES = {
  // CSS Backgrounds 4 writes one shadow with its longhands, each of which is
  // a comma list; read literally, one shadow could run over the next ones.
  // One shadow takes one value of each.
  'spread-shadow': '<color>? && [ [ none | <length>{2} ] [ <length [0,∞]> <length>? ]? ] && [ outset | inset ]?',
};
const AMENDED_FUNCTIONS = {
  // CSS Color 5 (Editor's Draft since 2025): one colour in, black or white
  // out; the extract still carries an earlier draft's tbd-fg/tbd-bg form.
  'contrast-color()': 'contrast-color( <color> )',
};

// Media features of withdrawn drafts that neither source lists but that
// sheets still test, unprefixed: 'transform-3d' of the CSS 3D Transforms
// Working Draft of 20 March 2009 (the prefixed form is in the W3C data).
const LEGACY_MEDIA = [
  ['transform-3d', 'discrete', '<mq-boolean>'],
  // The W3C Device Posture API defines this media feature in its own text,
  // outside the CSS specifications the extract covers.
  ['device-posture', 'discrete', 'continuous | folded'],
];

installPinned(cache, PINNED);
const text = generate();
if (checkOnly) {
  const old = fs.existsSync(output) ? fs.readFileSync(output, 'utf8') : '';
  if (old !== text) {
    console.error(`${output} is stale: run node tools/gen_current_css.mjs`);
    process.exit(1);
  }
} else {
  fs.writeFileSync(output, text);
  console.log(`wrote ${output}`);
}
