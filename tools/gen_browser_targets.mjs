#!/usr/bin/env node
// Writes engine/browser_targets.inc, the browsers that Compress may aim at:
// for each target, the oldest version of every core browser it covers, and
// for each rewrite that only newer engines read alike, whether all of those
// versions do. The packages are pinned below and installed into a cache
// outside the repository; the output is committed, so the build never runs
// this script and never needs the network.
//
//   node tools/gen_browser_targets.mjs [--cache DIR] [--output FILE] [--check]
//
// --check writes nothing and fails when the committed file is stale.
//
// Releases come from web-features (its core browser set, desktop and
// mobile); the data date is the newest release it lists. Targets:
//   widely  the versions of the last 30 months before the data date (the
//           window of Baseline "widely available")
//   newly   the versions current at the data date
//   YEAR    the versions current at the end of YEAR, 2015 to the data's year
// Support of each rewrite, and of each property that some browser knows
// under a vendor prefix, comes from @mdn/browser-compat-data: the first full,
// unflagged, unprefixed entry of its key that was not removed. Which
// prefixed names some browser of a target still reads comes from the same
// data: any entry under that name whose versions cover the target's.

import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { cacheFolder, installPinned, option } from './pinned_packages.mjs';

const PINNED = { '@mdn/browser-compat-data': '8.1.9', 'web-features': '3.42.0' };
const LICENCES = { '@mdn/browser-compat-data': 'CC0-1.0', 'web-features': 'Apache-2.0' };

// The rewrites, by the name the engine gives them, and the data that proves them.
const FEATURES = [
  { name: 'hexAlpha', key: 'css.types.color.rgb_hexadecimal_notation.alpha_hexadecimal_notation' },
  { name: 'mediaRange', key: 'css.at-rules.media.range_syntax' },
  { name: 'keyframes', key: 'css.at-rules.keyframes' },
];

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const cache = cacheFolder(args, 'browser-targets');
const output = option(args, '--output', path.join(here, '..', 'engine', 'browser_targets.inc'));
const checkOnly = args.includes('--check');

// "15.4" -> [15, 4]; "≤18" reads as 18, the latest it may be; null for
// what no release number gives ("preview", false).
function version(v) {
  if (typeof v !== 'string') return null;
  const m = /^≤?(\d+(?:\.\d+)*)$/.exec(v);
  return m ? m[1].split('.').map(Number) : null;
}

function compare(a, b) {
  for (let k = 0; k < Math.max(a.length, b.length); k++) {
    const d = (a[k] ?? 0) - (b[k] ?? 0);
    if (d !== 0) return d;
  }
  return 0;
}

// A browser's support statement: one entry or a list of them.
function asList(raw) {
  return Array.isArray(raw) ? raw : [raw];
}

// Every support entry of a compat node, with its browser.
function* supportEntries(compat) {
  for (const [browser, raw] of Object.entries(compat.support)) {
    for (const e of asList(raw)) yield [browser, e];
  }
}

// The vendor-prefixed name under which support entry `e` of `key` is read
// ("-webkit-" + key, or a prefixed alternative name), or null.
function prefixedOf(key, e) {
  if (e.prefix && !key.startsWith('-')) return e.prefix + key;
  return (e.alternative_name ?? '').startsWith('-') ? e.alternative_name : null;
}

// The version from which `browser` supports the compat entry fully, or null.
function supportedFrom(compat, browser) {
  const entries = compat.support[browser];
  if (entries === undefined) return null;
  for (const e of asList(entries)) {
    if (e.flags || e.prefix || e.alternative_name || e.partial_implementation || e.version_removed) continue;
    return version(e.version_added);
  }
  return null;
}

// The newest release of each browser on or before `date` ("YYYY-MM-DD").
function versionsAt(browsers, date) {
  const out = {};
  for (const [id, b] of Object.entries(browsers)) {
    let best = null;
    for (const r of b.releases) {
      if (r.date > date || version(r.version) === null) continue;
      if (best === null || compare(version(r.version), version(best)) > 0) best = r.version;
    }
    if (best === null) throw new Error(`${id} has no release on or before ${date}`);
    out[id] = best;
  }
  return out;
}

// Adds a support entry of `browser` under `name` to `map`.
function addEntry(map, name, browser, e) {
  if (!map.has(name)) map.set(name, {});
  (map.get(name)[browser] ??= []).push(e);
}

function monthsBefore(date, months) {
  const [y, m, d] = date.split('-').map(Number);
  const total = y * 12 + (m - 1) - months;
  return `${Math.floor(total / 12)}-${String((total % 12) + 1).padStart(2, '0')}-${String(d).padStart(2, '0')}`;
}

function generate() {
  const require = createRequire(path.join(cache, 'package.json'));
  const bcd = require('@mdn/browser-compat-data');
  const { browsers } = require('web-features/data.json');
  let dataDate = '';
  for (const b of Object.values(browsers)) {
    for (const r of b.releases) if (r.date > dataDate) dataDate = r.date;
  }
  const compat = FEATURES.map((f) => {
    let node = bcd;
    for (const part of f.key.split('.')) {
      node = node?.[part];
      if (node === undefined) throw new Error(`no ${f.key} in @mdn/browser-compat-data`);
    }
    return { ...f, compat: node.__compat };
  });

  const targets = [
    ['widely', versionsAt(browsers, monthsBefore(dataDate, 30))],
    ['newly', versionsAt(browsers, dataDate)],
  ];
  for (let year = 2015; year <= Number(dataDate.slice(0, 4)); year++) {
    targets.push([String(year), versionsAt(browsers, `${year}-12-31`)]);
  }

  const out = [];
  // The mask of the targets (bit k: the k-th) whose browsers `quantifier`
  // ('every' or 'some') pass `test(browser, version)`.
  const maskOf = (test, quantifier) => {
    let mask = 0;
    targets.forEach(([, versions], k) => {
      if (Object.entries(versions)[quantifier](([b, v]) => test(b, v))) mask |= 1 << k;
    });
    return mask;
  };
  // Name and mask lines, sorted by name as the engine looks them up.
  const emit = (macro, rows) => {
    rows.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
    for (const [name, mask] of rows) out.push(`${macro}("${name}", 0x${mask.toString(16)})`);
  };
  // For each name of `map` ({browser: [entries]}) that `pattern` accepts, the
  // targets where some browser reads it.
  const readBySome = (map, pattern) =>
    [...map].filter(([name]) => pattern.test(name))
      .map(([name, support]) => [name, maskOf((b, v) => (support[b] ?? []).some((e) => reads(e, version(v))), 'some')]);
  out.push('// The browsers Compress may aim at: per target the oldest version of each');
  out.push('// core browser, then whether all of them read each rewrite alike.');
  out.push(`// Generated by tools/gen_browser_targets.mjs from @mdn/browser-compat-data ${PINNED['@mdn/browser-compat-data']}`);
  out.push(`// (${LICENCES['@mdn/browser-compat-data']}) and web-features ${PINNED['web-features']} (${LICENCES['web-features']}); data date ${dataDate}.`);
  out.push('// Do not edit: run the generator.');
  out.push('//');
  for (const f of compat) {
    const from = Object.keys(browsers).map((b) => `${b} ${(supportedFrom(f.compat, b) ?? ['-']).join('.')}`);
    out.push(`// ${f.name}: ${f.key}: ${from.join(', ')}`);
  }
  out.push(`// CSSFORMAT_TARGET(name, browsers, ${FEATURES.map((f) => f.name).join(', ')})`);
  for (const [name, versions] of targets) {
    const list = Object.entries(versions).map(([b, v]) => `${b} ${v}`).join(', ');
    const flags = compat.map((f) => {
      return Object.entries(versions).every(([b, v]) => {
        const from = supportedFrom(f.compat, b);
        return from !== null && compare(version(v), from) >= 0;
      });
    });
    out.push(`CSSFORMAT_TARGET("${name}", "${list}", ${flags.join(', ')})`);
  }
  // Properties that some browser knows under a vendor prefix, each with
  // the targets (bit k: the k-th line above) whose browsers all read it
  // unprefixed: there a prefixed twin before it is needed by none.
  out.push('//');
  out.push('// CSSFORMAT_UNPREFIXED(property, targets), by name');
  const prefixed = [];
  for (const [name, data] of Object.entries(bcd.css.properties)) {
    const compat = data.__compat;
    if (name.startsWith('-') || !compat) continue;
    if (![...supportEntries(compat)].some(([, e]) => prefixedOf(name, e) !== null)) continue;
    prefixed.push([name, maskOf((b, v) => {
      const from = supportedFrom(compat, b);
      return from !== null && compare(version(v), from) >= 0;
    }, 'every')]);
  }
  emit('CSSFORMAT_UNPREFIXED', prefixed);

  // Vendor-prefixed property names, each with the targets (bit k: the k-th
  // line above) where some browser reads it: elsewhere every target browser
  // drops a declaration of that name as unknown. A name read by a flag, in
  // part or from an unknown version counts as read.
  out.push('//');
  out.push('// CSSFORMAT_PREFIXED(property, targets), by name');
  const names = new Map();  // prefixed name -> {browser: [entries]}
  const add = (name, browser, e) => addEntry(names, name, browser, e);
  for (const [name, data] of Object.entries(bcd.css.properties)) {
    const compat = data.__compat;
    if (!compat) continue;
    for (const [b, e] of supportEntries(compat)) {
      if (name.startsWith('-') && !e.prefix && !e.alternative_name) add(name, b, e);
      const other = prefixedOf(name, e);
      if (other) add(other, b, e);
    }
  }
  const reads = (e, v) => {
    if (e.version_added === false) return false;
    const from = version(e.version_added);
    if (from !== null && compare(v, from) < 0) return false;
    const until = version(e.version_removed);
    return until === null || compare(v, until) < 0;
  };
  emit('CSSFORMAT_PREFIXED', readBySome(names, /^-(webkit|moz|ms|o)-[a-z-]+$/));

  // The same for prefixed values: functions of css.types (as "name("), and
  // keywords of a property's values (as "property:keyword"). A declaration
  // that holds one no target browser reads is dropped by each as invalid.
  out.push('//');
  out.push('// CSSFORMAT_PREFIXED_VALUE(function or property:keyword, targets), by name');
  const values = new Map();
  const addValue = (name, b, e) => addEntry(values, name, b, e);
  const walkTypes = (node, key) => {
    for (const [k, v] of Object.entries(node)) {
      if (k === '__compat') {
        for (const [b, e] of supportEntries(v)) {
          const name = prefixedOf(key, e);
          if (name) addValue(`${name}(`, b, e);
        }
      } else if (v && typeof v === 'object') {
        walkTypes(v, k);
      }
    }
  };
  walkTypes(bcd.css.types, '');
  for (const [property, data] of Object.entries(bcd.css.properties)) {
    for (const [keyword, sub] of Object.entries(data)) {
      if (keyword === '__compat' || !sub.__compat) continue;
      for (const [b, e] of supportEntries(sub.__compat)) {
        const name = prefixedOf(keyword, e);
        if (name) addValue(`${property}:${name}`, b, e);
      }
    }
  }
  emit('CSSFORMAT_PREFIXED_VALUE', readBySome(values, /^([a-z-]+:)?-(webkit|moz|ms|o)-[a-z-]+\(?$/));

  // Keywords that some browser knows under a vendor prefix, unprefixed, as
  // "property:keyword", each with the targets whose browsers all read the
  // unprefixed keyword: there a declaration of it always applies, so an
  // earlier one of its property in the same block is dead. The same for
  // functions, as "name(": there a prefixed twin before one is dead.
  out.push('//');
  out.push('// CSSFORMAT_UNPREFIXED_VALUE(property:keyword or function, targets), by name');
  const keywords = [];
  for (const [property, data] of Object.entries(bcd.css.properties)) {
    if (property.startsWith('-')) continue;
    for (const [keyword, sub] of Object.entries(data)) {
      if (keyword === '__compat' || keyword.startsWith('-') || !sub.__compat) continue;
      if (!/^[a-z][a-z-]*$/.test(keyword)) continue;
      if (![...supportEntries(sub.__compat)].some(([, e]) => prefixedOf(keyword, e) !== null)) continue;
      keywords.push([`${property}:${keyword}`, maskOf((b, v) => {
        const from = supportedFrom(sub.__compat, b);
        return from !== null && compare(version(v), from) >= 0;
      }, 'every')]);
    }
  }
  // Functions of css.types that some browser knows under a prefix, the same
  // way, as "name(".
  const walkUnprefixed = (node, key) => {
    for (const [k, v] of Object.entries(node)) {
      if (k === '__compat') {
        if (key.startsWith('-') || !/^[a-z][a-z-]*$/.test(key)) continue;
        if (![...supportEntries(v)].some(([, e]) => prefixedOf(key, e) !== null)) continue;
        keywords.push([`${key}(`, maskOf((b, ver) => {
          const from = supportedFrom(v, b);
          return from !== null && compare(version(ver), from) >= 0;
        }, 'every')]);
      } else if (v && typeof v === 'object') {
        walkUnprefixed(v, k);
      }
    }
  };
  walkUnprefixed(bcd.css.types, '');
  emit('CSSFORMAT_UNPREFIXED_VALUE', keywords);

  // Each vendor prefix with the targets where some browser reads a name of
  // it that the two tables above do not list: a selector, an at-rule, a
  // keyword written with its prefix. A name of that prefix that neither
  // table lists is read by none elsewhere: the data names every prefixed
  // form its browsers read.
  out.push('//');
  out.push('// CSSFORMAT_PREFIX(prefix, targets), by name');
  const PREFIXES = ['-khtml-', '-moz-', '-ms-', '-o-', '-webkit-'];
  const byPrefix = new Map(PREFIXES.map((p) => [p, {}]));
  const prefixOfName = (name) => {
    const m = /^(?:::?|@)?(-(?:khtml|moz|ms|o|webkit)-)/.exec(name ?? '');
    return m ? m[1] : null;
  };
  // Whether entry `e` of the node at `parts` (its path under css) is one
  // the tables above look up by name.
  const listed = (parts, e) => {
    const key = parts[parts.length - 1];
    if (parts[0] === 'properties' && parts.length === 2) {
      return names.has(prefixedOf(key, e) ?? (key.startsWith('-') ? key : ''));
    }
    if (parts[0] === 'properties' && parts.length === 3) {
      const other = prefixedOf(key, e);
      return other !== null && values.has(`${parts[1]}:${other}`);
    }
    if (parts[0] === 'types') {
      const other = prefixedOf(key, e);
      return other !== null && values.has(`${other}(`);
    }
    return false;
  };
  const walkAll = (node, parts) => {
    for (const [k, v] of Object.entries(node)) {
      if (k === '__compat') {
        for (const [b, e] of supportEntries(v)) {
          if (listed(parts, e)) continue;
          for (const name of [e.prefix, e.alternative_name, parts[parts.length - 1]]) {
            const p = prefixOfName(name);
            if (p) (byPrefix.get(p)[b] ??= []).push(e);
          }
        }
      } else if (v && typeof v === 'object') {
        walkAll(v, [...parts, k]);
      }
    }
  };
  walkAll(bcd.css, []);
  emit('CSSFORMAT_PREFIX', readBySome(byPrefix, /^-[a-z]+-$/));
  return out.join('\n') + '\n';
}

installPinned(cache, PINNED);
const text = generate();
if (checkOnly) {
  const old = fs.existsSync(output) ? fs.readFileSync(output, 'utf8') : '';
  if (old !== text) {
    console.error(`${output} is stale: run node tools/gen_browser_targets.mjs`);
    process.exit(1);
  }
} else {
  fs.writeFileSync(output, text);
  console.log(`wrote ${output}`);
}
