// Turns what browser.js read out of a sheet into declaration entries and
// compares two sheets' entries.
//
// One entry per (context, single selector, longhand): a rule 'a, b { margin: 0 }'
// gives eight entries, so merging rules or reordering a selector list does not
// count as a change, while a selector that the browser drops takes its whole
// rule with it and does.

import { splitList, nestedSpecificity, pseudoElement } from './selectors.mjs';

const SEP = ' » ';

export function entriesOf(flat) {
  const entries = [];
  let order = 0;
  for (const g of flat.groups) {
    const ctx = g.ctx.join(SEP);
    for (const sel of splitList(g.sels)) {
      const klass = conflictClass(g, sel);
      for (const [prop, value, important] of g.decls) {
        entries.push({ prop, ctx, sel, value, important, klass, order: order++ });
      }
    }
  }
  return { entries: removeInert(removeDead(entries)), total: entries.length, items: flat.items };
}

// The properties of the flexible box of 2009 act only on a box whose display
// is one ("-webkit-box"): in a sheet where no live declaration makes one, nor
// may through var(), they act on nothing.
const OLD_BOX = /^-(webkit|moz)-box-(align|direction|flex|flex-group|lines|ordinal-group|orient|pack)$/;
function removeInert(entries) {
  const oldBox = entries.some((e) => (e.prop === 'display' && /-box\b|var\(/i.test(e.value)) ||
                                     (e.prop.startsWith('--') && /-(webkit|moz)-(inline-)?box\b/i.test(e.value)));
  return oldBox ? entries : entries.filter((e) => !OLD_BOX.test(e.prop));
}

// Two declarations of one longhand can only fight over the same element on
// order of appearance when they tie on importance, cascade layer and
// specificity and style the same pseudo-element; their 'class' says which of
// these they share. Unknown specificity makes '?', which competes with every
// class of the same importance, layer and pseudo-element.
function conflictClass(g, sel) {
  if (g.domain === 'style') {
    const sp = nestedSpecificity(sel, g.chain);
    return {
      base: `style|${g.layer}|${pseudoElement(sel)}`,
      specificity: sp ? sp.join(',') : '?',
    };
  }
  if (g.domain === 'page' || g.domain === 'page-margin') {
    return { base: `${g.domain}|${g.layer}`, specificity: '?' };
  }
  // keyframes and descriptor blocks: only the very same block competes
  return { base: `${g.domain}|${g.ctx.join(SEP)}|${sel}`, specificity: '' };
}

// Within one (context, selector) a declaration is dead when a later one of the
// same longhand is at least as strong: it can never win. A later normal one is
// dead behind an earlier !important one.
function removeDead(entries) {
  const alive = new Map();
  for (const e of entries) {
    const key = `${e.ctx}\u0000${e.sel}\u0000${e.prop}`;
    const prev = alive.get(key);
    if (prev && prev.important && !e.important) continue;
    alive.set(key, e);
  }
  return [...alive.values()].sort((a, b) => a.order - b.order);
}

const where = (e) => `${e.ctx ? e.ctx + ' | ' : ''}${e.sel}`;
const shown = (e) => `${e.value}${e.important ? ' !important' : ''}`;

function byProp(entries) {
  const m = new Map();
  for (const e of entries) {
    if (!m.has(e.prop)) m.set(e.prop, []);
    m.get(e.prop).push(e);
  }
  return m;
}

// Differences between the original's and the output's entries, as
// { kind, text } in a stable order. Order flips can run into the hundreds of
// thousands when rules get sorted: beyond flipLimit they are only counted
// (unlisted says how many).
export function compare(a, b, { strictOrder = false, flipLimit = 2000 } = {}) {
  const diffs = [];
  const flips = { limit: flipLimit, unlisted: 0 };
  const pa = byProp(a.entries);
  const pb = byProp(b.entries);
  const props = [...new Set([...pa.keys(), ...pb.keys()])].sort();
  const ordered = [];
  for (const prop of props) {
    const la = pa.get(prop) ?? [];
    const lb = pb.get(prop) ?? [];
    const ib = new Map(lb.map((e, k) => [`${e.ctx}\u0000${e.sel}`, k]));
    const ia = new Map(la.map((e, k) => [`${e.ctx}\u0000${e.sel}`, k]));
    const common = [];
    for (const e of la) {
      const key = `${e.ctx}\u0000${e.sel}`;
      if (!ib.has(key)) {
        diffs.push({ kind: 'vanished', text: `${where(e)} | ${prop}: ${shown(e)}` });
        continue;
      }
      const o = lb[ib.get(key)];
      if (o.value !== e.value || o.important !== e.important) {
        diffs.push({ kind: 'value changed', text: `${where(e)} | ${prop}: ${shown(e)} → ${shown(o)}` });
      }
      common.push({ e, pos: ib.get(key) });
    }
    for (const o of lb) {
      if (!ia.has(`${o.ctx}\u0000${o.sel}`)) {
        diffs.push({ kind: 'appeared', text: `${where(o)} | ${prop}: ${shown(o)}` });
      }
    }
    ordered.push(...orderFlips(prop, common, strictOrder, flips));
  }
  diffs.push(...ordered);
  diffs.push(...compareItems(a.items, b.items));
  return { diffs, unlisted: flips.unlisted };
}

// Pairs of common declarations whose relative order differs and which can
// compete for the same element (see conflictClass).
function orderFlips(prop, common, strictOrder, flips) {
  const out = [];
  const groups = new Map();
  for (const c of common) {
    const base = strictOrder ? '' : `${c.e.important}|${c.e.klass.base}`;
    if (!groups.has(base)) groups.set(base, []);
    groups.get(base).push(c);
  }
  for (const list of groups.values()) {
    for (let i = 0; i < list.length; i++) {
      for (let j = i + 1; j < list.length; j++) {
        const x = list[i];
        const y = list[j];
        if (x.pos < y.pos) continue;
        // equal values: whichever wins, the element gets the same; a third
        // declaration between them shows up as a flip of its own
        if (x.e.value === y.e.value && x.e.important === y.e.important) continue;
        const sx = x.e.klass.specificity;
        const sy = y.e.klass.specificity;
        if (!strictOrder && sx !== sy && sx !== '?' && sy !== '?') continue;
        if (flips.limit <= 0) { flips.unlisted++; continue; }
        flips.limit--;
        out.push({
          kind: 'order flipped',
          text: `${prop}: ${where(x.e)} (${shown(x.e)}) came before ${where(y.e)} (${shown(y.e)}), now after it`,
        });
      }
    }
  }
  return out;
}

// At-rules without declarations: as a multiset, and the ordered ones
// (@charset, @import, @namespace, @layer statements, layer order) as a sequence.
function compareItems(ia, ib) {
  const diffs = [];
  const count = (list) => {
    const m = new Map();
    for (const it of list) m.set(it.text, (m.get(it.text) ?? 0) + 1);
    return m;
  };
  const ca = count(ia);
  const cb = count(ib);
  for (const [text, n] of ca) {
    for (let k = cb.get(text) ?? 0; k < n; k++) diffs.push({ kind: 'at-rule vanished', text });
  }
  for (const [text, n] of cb) {
    for (let k = ca.get(text) ?? 0; k < n; k++) diffs.push({ kind: 'at-rule appeared', text });
  }
  const seqA = ia.filter((it) => it.ordered).map((it) => it.text);
  const seqB = ib.filter((it) => it.ordered).map((it) => it.text);
  const inBoth = (t) => ca.has(t) && cb.has(t);
  const sa = seqA.filter(inBoth);
  const sb = seqB.filter(inBoth);
  if (sa.join('\n') !== sb.join('\n')) {
    diffs.push({ kind: 'at-rule order', text: `${sa.join('; ')}  →  ${sb.join('; ')}` });
  }
  return diffs;
}
