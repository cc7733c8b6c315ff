// Selector helpers for the comparer. They work on selector text as Chromium
// serialises it (selectorText), which is already tidy: combinators surrounded
// by single spaces, ', ' between list items, legacy ':before' written '::before'.

// Index just past the escape that starts at s[i] ('\\').
function skipEscape(s, i) {
  i++;
  if (/[0-9a-fA-F]/.test(s[i] ?? '')) {
    let k = 0;
    while (k < 6 && /[0-9a-fA-F]/.test(s[i] ?? '')) { i++; k++; }
    if (/\s/.test(s[i] ?? '')) i++;
    return i;
  }
  return i + 1;
}

// Index of the bracket that closes the one opened at s[open].
function closing(s, open) {
  const want = s[open] === '(' ? ')' : ']';
  const stack = [want];
  let i = open + 1;
  while (i < s.length && stack.length) {
    const c = s[i];
    if (c === '\\') { i = skipEscape(s, i); continue; }
    if (c === '"' || c === "'") { i = skipString(s, i); continue; }
    if (c === '(') stack.push(')');
    else if (c === '[') stack.push(']');
    else if (c === stack[stack.length - 1]) stack.pop();
    i++;
  }
  return i - 1;
}

function skipString(s, i) {
  const q = s[i++];
  while (i < s.length && s[i] !== q) i = s[i] === '\\' ? i + 2 : i + 1;
  return i + 1;
}

// Top-level comma-separated items of a selector list (or keyframe selector list).
export function splitList(text) {
  const out = [];
  let start = 0;
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (c === '\\') { i = skipEscape(text, i); continue; }
    if (c === '"' || c === "'") { i = skipString(text, i); continue; }
    if (c === '(' || c === '[') { i = closing(text, i) + 1; continue; }
    if (c === ',') { out.push(text.slice(start, i).trim()); start = i + 1; }
    i++;
  }
  out.push(text.slice(start).trim());
  return out.filter((x) => x !== '');
}

const isNameChar = (c) => /[-A-Za-z0-9_\u0080-\uffff]/.test(c);
function readName(s, i) {
  let j = i;
  while (j < s.length) {
    if (s[j] === '\\') j = skipEscape(s, j);
    else if (isNameChar(s[j])) j++;
    else break;
  }
  return j;
}

const add = (x, y) => (x && y ? [x[0] + y[0], x[1] + y[1], x[2] + y[2]] : null);
const cmp = (x, y) => x[0] - y[0] || x[1] - y[1] || x[2] - y[2];
function maxOf(list, amp) {
  let best = [0, 0, 0];
  for (const item of splitList(list)) {
    const sp = specificity(item, amp);
    if (!sp) return null;
    if (cmp(sp, best) > 0) best = sp;
  }
  return best;
}

const LEGACY_PSEUDO_ELEMENTS = new Set(['before', 'after', 'first-line', 'first-letter']);

// Specificity [ids, classes, types] of one complex selector; null when the
// selector holds something this reader does not know (callers then assume the
// worst). amp is the specificity '&' stands for, null when unknown.
export function specificity(sel, amp = null) {
  let sp = [0, 0, 0];
  let i = 0;
  const s = sel;
  while (i < s.length && sp) {
    const c = s[i];
    if (/\s/.test(c) || c === '>' || c === '+' || c === '~' || c === '|' || c === '*') { i++; continue; }
    if (c === '#') { sp = add(sp, [1, 0, 0]); i = readName(s, i + 1); continue; }
    if (c === '.') { sp = add(sp, [0, 1, 0]); i = readName(s, i + 1); continue; }
    if (c === '[') { sp = add(sp, [0, 1, 0]); i = closing(s, i) + 1; continue; }
    if (c === '&') { sp = add(sp, amp); i++; continue; }
    if (c === ':') {
      const element = s[i + 1] === ':';
      const nameStart = i + (element ? 2 : 1);
      const nameEnd = readName(s, nameStart);
      const name = s.slice(nameStart, nameEnd).toLowerCase();
      let args = null;
      i = nameEnd;
      if (s[i] === '(') {
        const end = closing(s, i);
        args = s.slice(i + 1, end);
        i = end + 1;
      }
      if (element) {
        sp = add(sp, [0, 0, 1]);
        if (args !== null && (name === 'slotted' || name === 'cue')) sp = add(sp, maxOf(args, amp));
        continue;
      }
      if (LEGACY_PSEUDO_ELEMENTS.has(name)) { sp = add(sp, [0, 0, 1]); continue; }
      if (args === null) { sp = add(sp, [0, 1, 0]); continue; }
      if (name === 'where') continue;
      if (name === 'is' || name === 'not' || name === 'has' || name === 'matches' || name === '-webkit-any') {
        sp = add(sp, maxOf(args, amp));
        continue;
      }
      if (name === 'nth-child' || name === 'nth-last-child') {
        sp = add(sp, [0, 1, 0]);
        const of = /\sof\s/i.exec(args);
        if (of) sp = add(sp, maxOf(args.slice(of.index + of[0].length), amp));
        continue;
      }
      if (name === 'host' || name === 'host-context') {
        sp = add(sp, [0, 1, 0]);
        sp = add(sp, maxOf(args, amp));
        continue;
      }
      // :lang(), :dir(), :nth-of-type(), :state() ...: one pseudo-class
      sp = add(sp, [0, 1, 0]);
      continue;
    }
    if (isNameChar(c) || c === '\\') {
      const end = readName(s, i);
      if (s[end] === '|' && s[end + 1] !== '=') { i = end + 1; continue; } // namespace prefix
      sp = add(sp, [0, 0, 1]);
      i = end;
      continue;
    }
    return null;
  }
  return sp;
}

// Specificity of a selector list item inside enclosing style rules (CSS
// nesting): chain holds the enclosing selector lists, outermost first. '&'
// counts as the most specific item of the parent list, as :is() would; an item
// without '&' has the parent implied in front of it.
export function nestedSpecificity(item, chain) {
  let amp = null; // a top-level '&' means :scope; treated as unknown
  for (let k = 0; k < chain.length; k++) {
    let best = [0, 0, 0];
    for (const parentItem of splitList(chain[k])) {
      const sp = inParent(parentItem, amp, k > 0);
      if (!sp) return null;
      if (cmp(sp, best) > 0) best = sp;
    }
    amp = best;
  }
  return inParent(item, amp, chain.length > 0);
}

function inParent(item, amp, nested) {
  const sp = specificity(item, amp);
  if (!sp || !nested || hasAmp(item)) return sp;
  return add(sp, amp);
}

function hasAmp(text) {
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (c === '\\') { i = skipEscape(text, i); continue; }
    if (c === '"' || c === "'") { i = skipString(text, i); continue; }
    if (c === '&') return true;
    i++;
  }
  return false;
}

// The pseudo-element a selector styles ('' for the element itself). Arguments
// are dropped: ::part(a) and ::part(b) may well be the same element.
export function pseudoElement(sel) {
  let found = '';
  let i = 0;
  while (i < sel.length) {
    const c = sel[i];
    if (c === '\\') { i = skipEscape(sel, i); continue; }
    if (c === '"' || c === "'") { i = skipString(sel, i); continue; }
    if (c === '(' || c === '[') { i = closing(sel, i) + 1; continue; }
    if (c === ':' && sel[i + 1] === ':') {
      const end = readName(sel, i + 2);
      found = '::' + sel.slice(i + 2, end).toLowerCase();
      i = end;
      continue;
    }
    if (c === ':') {
      const end = readName(sel, i + 1);
      const name = sel.slice(i + 1, end).toLowerCase();
      if (LEGACY_PSEUDO_ELEMENTS.has(name)) found = '::' + name;
      i = end;
      continue;
    }
    i++;
  }
  return found;
}
