#!/usr/bin/env node
// Writes data/cssdefs/baseline.ini, the Baseline table of the current level:
// for every property, property value, at-rule, descriptor, selector, function,
// media feature and unit that the web-features package (W3C WebDX Community
// Group) names by its browser-compat-data key, the feature it belongs to and
// the Baseline status of that key. The package is pinned below and installed
// into a cache outside the repository; the output is committed, so the build
// never runs this script and never needs the network.
//
//   node tools/gen_baseline.mjs [--cache DIR] [--output FILE] [--check]
//
// --check writes nothing and fails when the committed file is stale.
//
// The status is the package's own, as of its data date (the newest browser
// release it lists): "high" (widely available), "low" (newly available) or
// "limited". The checker never compares a date with the clock, so a result
// does not change by itself; a newer package moves features on.
//
// Sections, one entry per line, fields split by TAB; every entry ends with
// status, date it became newly available ("-" for none), date it became
// widely available ("-" for none) and the feature's name:
//   [properties]   name
//   [values]       property, keyword or function name; "*" for the CSS-wide
//                  keywords; a function the property names apart from a
//                  keyword of the same name as "name(" (fit-content())
//   [atrules]      @name
//   [descriptors]  @rule, name; for @container, its query functions as
//                  "style(" and "scroll-state("
//   [selectors]    pseudo-class or pseudo-element name without colons, "()"
//                  after a functional one that also exists bare; "&" is nesting
//   [functions]    name without "("
//   [media]        feature name; "range_syntax" for the range form; a value of
//                  a feature as "feature: value" (color-gamut: p3)
//   [units]        unit, lower case
// Before them, [discouraged] names each feature the data discourages
// (deprecated), then the names of the features to use instead, if any.
// A date the source gives as "≤2020-07-28" (on or before) is written as it
// stands; only its year is read.

import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { cacheFolder, installPinned, option, END_LINE } from './pinned_packages.mjs';

const PINNED = { 'web-features': '3.42.0' };
const LICENCES = { 'web-features': 'Apache-2.0' };

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const cache = cacheFolder(args, 'webfeatures');
const output = option(args, '--output', path.join(here, '..', 'data', 'cssdefs', 'baseline.ini'));
const currentDefs = path.join(here, '..', 'data', 'cssdefs', 'CSS Current.ini');
const checkOnly = args.includes('--check');


// The function and type names the current level defines ("oklch" for
// "oklch()"), so that a key under css.types is told apart as a function or a
// type: css.types.color is the <color> type, css.types.color.color the
// color() function.
function currentNames() {
  const functions = new Set();
  const types = new Map();  // name -> syntax
  let section = '';
  for (const line of fs.readFileSync(currentDefs, 'utf8').split('\n')) {
    if (line.startsWith('[')) {
      section = line.trim();
      continue;
    }
    const name = line.split('\t')[0].toLowerCase();
    if (!name || name.startsWith(';')) continue;
    if (name.endsWith('()')) functions.add(name.slice(0, -2));
    else if (section === '[types]') types.set(name, line.split('\t')[1] || '');
  }
  return { functions, types };
}

// A key's last part that a sheet can spell: a keyword, never a note such
// as "flex_context" (those describe behaviour, not syntax).
const word = (s) => /^-?[a-zA-Z][a-zA-Z0-9-]*$/.test(s);

// Units that browser-compat-data files under one key for a family.
const UNIT_FAMILIES = {
  viewport_percentage_units_dynamic: ['dvh', 'dvw', 'dvi', 'dvb', 'dvmin', 'dvmax'],
  viewport_percentage_units_large: ['lvh', 'lvw', 'lvi', 'lvb', 'lvmin', 'lvmax'],
  viewport_percentage_units_small: ['svh', 'svw', 'svi', 'svb', 'svmin', 'svmax'],
  container_query_length_units: ['cqw', 'cqh', 'cqi', 'cqb', 'cqmin', 'cqmax'],
};
const UNIT_TYPES = new Set(['length', 'angle', 'resolution', 'time', 'frequency', 'flex']);

// The query functions of @container, by their keys.
const CONTAINER_FUNCTIONS = { 'style_queries_for_custom_properties': 'style(', 'scroll-state_queries': 'scroll-state(' };

// Keys whose last part names a function by another word.
const FUNCTION_ALIASES = { 'linear-function': 'linear' };

// Types the level reads from tokens itself, whose keys are not the function
// of the same name: css.types.string is <string>, not string().
const NOT_FUNCTIONS = new Set(['string']);

// The selector keys that are grammar (combinators, type and class
// selectors) rather than a name a sheet writes after a colon.
const SELECTOR_GRAMMAR = new Set(['attribute', 'child', 'class', 'descendant', 'id', 'list', 'next-sibling',
  'subsequent-sibling', 'type', 'universal', 'namespace', 'column']);

function generate() {
  const require = createRequire(path.join(cache, 'package.json'));
  const data = require('web-features/data.json');
  const { functions, types } = currentNames();
  // Function names that keys of different status claim (rect() of clip and
  // rect() of clip-path): which one a sheet means depends on where it stands,
  // so neither is named rather than the wrong one.
  const claimed = new Map();

  const sections = {
    properties: new Map(), values: new Map(), atrules: new Map(), descriptors: new Map(),
    selectors: new Map(), functions: new Map(), media: new Map(), units: new Map(),
  };
  const put = (section, fields, status, name) => {
    const key = fields.join('\t');
    if (!sections[section].has(key)) sections[section].set(key, [status, name]);
  };

  for (const feature of Object.values(data.features)) {
    if (feature.kind !== 'feature') continue;
    for (const key of feature.compat_features || []) {
      if (!key.startsWith('css.')) continue;
      const s = (feature.status.by_compat_key || {})[key];
      if (!s || s.baseline === undefined) continue;
      const status = [s.baseline === 'high' ? 'high' : s.baseline === 'low' ? 'low' : 'limited',
                      s.baseline_low_date || '-', s.baseline_high_date || '-'];
      const p = key.split('.').slice(1);
      const lower = p.map((x) => x.toLowerCase());
      if (p[0] === 'properties') {
        if (p.length === 3 && /^[a-z-]+_function$/.test(p[2])) {
          put('values', [lower[1], lower[2].slice(0, -'_function'.length) + '('], status, feature.name);
        } else if (p.length === 2 && word(p[1])) put('properties', [lower[1]], status, feature.name);
        else if (p.length === 3 && word(p[2])) put('values', [lower[1], lower[2]], status, feature.name);
      } else if (p[0] === 'at-rules') {
        // @page's margin boxes are at-rules of their own (@top-center).
        if (p.length === 3 && p[1] === 'page' && /^at_[a-z-]+$/.test(p[2])) put('atrules', ['@' + lower[2].slice(3)], status, feature.name);
        else if (p.length === 3 && p[1] === 'media' && p[2] === 'range_syntax') put('media', ['range_syntax'], status, feature.name);
        else if (p.length === 4 && p[1] === 'media' && word(p[2]) && word(p[3])) put('media', [`${lower[2]}: ${lower[3]}`], status, feature.name);
        else if (p.length === 3 && p[1] === 'container' && CONTAINER_FUNCTIONS[p[2]]) put('descriptors', ['@container', CONTAINER_FUNCTIONS[p[2]]], status, feature.name);
        else if (p.length === 2) put('atrules', ['@' + lower[1]], status, feature.name);
        else if (p.length === 3 && p[1] === 'media' && word(p[2])) put('media', [lower[2]], status, feature.name);
        else if (p.length === 3 && word(p[2])) put('descriptors', ['@' + lower[1], lower[2]], status, feature.name);
      } else if (p[0] === 'selectors') {
        if (p.length !== 2 || SELECTOR_GRAMMAR.has(p[1])) continue;
        if (p[1] === 'nesting') put('selectors', ['&'], status, feature.name);
        else if (p[1].endsWith('function') && p[1] !== 'function') put('selectors', [lower[1].slice(0, -8) + '()'], status, feature.name);
        else if (word(p[1])) put('selectors', [lower[1]], status, feature.name);
      } else if (p[0] === 'types' && p[1] === 'global_keywords') {
        if (p.length === 3 && word(p[2])) put('values', ['*', lower[2]], status, feature.name);
      } else if (p[0] === 'types') {
        const last = lower[lower.length - 1];
        const fn = FUNCTION_ALIASES[last] || last;
        // css.types.corner-shape-value.round is the keyword of that type, not round().
        const keywordOf = (type) => new RegExp(`(^|[\\s|\\[])${fn}($|[\\s|\\]])`).test(types.get(type) || '');
        const isFunction = functions.has(fn) && !NOT_FUNCTIONS.has(fn) &&
            ((p.length === 2 && !types.has(fn)) ||
             (p.length === 3 && p[1] !== 'global_keywords' && !keywordOf(lower[1])));
        if (isFunction) {
          const row = [...status, feature.name].join('\t');
          if (!claimed.has(fn)) claimed.set(fn, new Set());
          claimed.get(fn).add(row);
          put('functions', [fn], status, feature.name);
        } else if (p.length === 3 && UNIT_TYPES.has(p[1])) {
          for (const unit of UNIT_FAMILIES[p[2]] || (word(p[2]) ? [lower[2]] : [])) {
            put('units', [unit], status, feature.name);
          }
        }
      }
    }
  }

  for (const [fn, rows] of claimed) {
    if (new Set([...rows].map((r) => r.split('\t')[0])).size > 1) sections.functions.delete(fn);
  }

  // Features the data discourages, and what it says to use instead.
  const discouraged = [];
  for (const feature of Object.values(data.features)) {
    if (feature.kind !== 'feature' || !feature.discouraged) continue;
    if (!(feature.compat_features || []).some((k) => k.startsWith('css.'))) continue;
    const instead = (feature.discouraged.alternatives || []).map((id) => data.features[id]?.name).filter(Boolean);
    discouraged.push([feature.name, ...instead].map((n) => n.replace(/\s+/g, ' ')).join('\t'));
  }
  discouraged.sort();

  // The data date: the newest browser release the package knows of.
  let dataDate = '';
  for (const browser of Object.values(data.browsers)) {
    for (const r of browser.releases) if (r.date > dataDate) dataDate = r.date;
  }

  const out = [];
  out.push('; Baseline: how widely browsers support each CSS feature, for the current level\'s check.');
  out.push(`; Generated by tools/gen_baseline.mjs from web-features ${PINNED['web-features']} (${LICENCES['web-features']}),`);
  out.push(`; data date ${dataDate}. Edit the generator, not this file. Fields are separated by TAB;`);
  out.push('; the generator\'s opening comment describes each section.');
  out.push('');
  out.push('[data]');
  out.push(`date\t${dataDate}`);
  out.push('', '[discouraged]', ...discouraged);
  for (const [name, map] of Object.entries(sections)) {
    out.push('', `[${name}]`);
    const rows = [...map.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
    for (const [key, [status, feature]] of rows) out.push([key, ...status, feature.replace(/\s+/g, ' ')].join('\t'));
  }
  out.push('', END_LINE, '');
  return out.join('\n');
}

installPinned(cache, PINNED);
const text = generate();
if (checkOnly) {
  const old = fs.existsSync(output) ? fs.readFileSync(output, 'utf8') : '';
  if (old !== text) {
    console.error(`${output} is stale: run node tools/gen_baseline.mjs`);
    process.exit(1);
  }
} else {
  fs.writeFileSync(output, text);
  console.log(`wrote ${output}`);
}
