// Cuts a style sheet into the pieces a browser accepts or drops one by one:
// every declaration with the context it needs (style rule, keyframe, @font-face,
// @page and its margin boxes, @property, @counter-style, @position-try,
// @font-feature-values …), every selector list, every media query, every
// container condition, every @supports condition and every other at-rule
// (does the rule itself survive). Each piece carries its
// span in the text so that the checker's messages can be joined to it.
//
// postcss does the parsing: it keeps hacks (`*zoom`, `_height`, `\9`) as
// written and gives exact offsets, which is all this needs.

// Structural at-rules: what is inside is judged as if it stood outside,
// except that a declaration directly inside one nested in a style rule
// belongs to that style rule.
const GROUPING = new Set(['media', 'supports', 'container', 'layer', 'scope', 'starting-style', 'document', '-moz-document']);
const MARGIN_BOXES = new Set([
  'top-left-corner', 'top-left', 'top-center', 'top-right', 'top-right-corner',
  'bottom-left-corner', 'bottom-left', 'bottom-center', 'bottom-right', 'bottom-right-corner',
  'left-top', 'left-middle', 'left-bottom', 'right-top', 'right-middle', 'right-bottom',
]);
// Not asked on their own: their preludes are probed as conditions, or the
// browser keeps them out of constructed sheets (@import) or the CSSOM (@charset).
const UNPROBED_AT_RULES = new Set(['media', 'supports', 'container', 'import', 'charset', ...MARGIN_BOXES]);
// At-rules whose survival depends on their descriptors.
const WHOLE_AT_RULES = new Set(['property', 'counter-style', 'font-palette-values']);
const isKeyframes = (name) => /^(-[a-z]+-)?keyframes$/i.test(name);

// Line starts of a text whose line breaks are CR LF, CR or LF (the checker
// counts all three), so (line, column) and offsets convert both ways.
export class Lines {
  constructor(text) {
    this.text = text;
    this.starts = [0];
    for (let i = 0; i < text.length; i++) {
      const c = text.charCodeAt(i);
      if (c === 13) {
        if (text.charCodeAt(i + 1) === 10) i++;
        this.starts.push(i + 1);
      } else if (c === 10) {
        this.starts.push(i + 1);
      }
    }
  }

  // 1-based line and column in characters (code points) of an offset
  at(offset) {
    let lo = 0;
    let hi = this.starts.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (this.starts[mid] <= offset) lo = mid;
      else hi = mid - 1;
    }
    const start = this.starts[lo];
    return { line: lo + 1, column: offset - start - this.astralIn(start, offset) + 1 };
  }

  // offset of a 1-based line and column in characters
  offset(line, column) {
    if (line < 1) return 0;
    if (line > this.starts.length) return this.text.length;
    const start = this.starts[line - 1];
    // each character beyond the BMP takes two code units: settle on the offset
    // whose count of them before it no longer changes (minified sheets put
    // everything on one line, so no walk from the line's start)
    let extra = 0;
    for (;;) {
      const o = Math.min(start + column - 1 + extra, this.text.length);
      const k = this.astralIn(start, o);
      if (k === extra || o === this.text.length) return o;
      extra = k;
    }
  }

  // characters beyond the BMP starting in [from, to)
  astralIn(from, to) {
    if (!this.astral) {
      this.astral = [];
      for (let i = 0; i < this.text.length; i++) {
        const c = this.text.charCodeAt(i);
        if (c >= 0xd800 && c <= 0xdbff) this.astral.push(i++);
      }
    }
    if (!this.astral.length) return 0;
    const below = (x) => {
      let lo = 0;
      let hi = this.astral.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (this.astral[mid] < x) lo = mid + 1;
        else hi = mid;
      }
      return lo;
    };
    return below(to) - below(from);
  }
}

// Top-level comma-separated parts of a text with their offsets in it.
function splitTopLevel(text) {
  const parts = [];
  let depth = 0;
  let quote = null;
  let start = 0;
  for (let i = 0; i <= text.length; i++) {
    const c = text[i];
    if (quote) {
      if (c === '\\') i++;
      else if (c === quote) quote = null;
      continue;
    }
    if (c === '"' || c === "'") quote = c;
    else if (c === '/' && text[i + 1] === '*') {
      const end = text.indexOf('*/', i + 2);
      i = end < 0 ? text.length : end + 1;
    } else if (c === '(' || c === '[') depth++;
    else if (c === ')' || c === ']') depth--;
    else if ((c === ',' && depth === 0) || c === undefined) {
      const raw = text.slice(start, i);
      const lead = raw.length - raw.trimStart().length;
      const body = raw.trim();
      if (body) parts.push({ text: body, at: start + lead });
      start = i + 1;
    }
  }
  return parts;
}

const trimDecl = (s) => s.replace(/[\s;]+$/, '');

// Items of one parsed sheet and the heads of the at-rules around them:
// { items, heads }, each item { kind, context, text, name, start, end, probe, heads, guard }
//   kind     'declaration' | 'selector' | 'media query' | 'container' | '@supports'
//   context  where it stands, for people ('style rule', '@keyframes', '@page' …)
//   start, end  offsets in `text` of the sheet (end exclusive)
//   probe    [kind, open, text, close, name] for probe.js, or null: always kept
//   heads    { start, end } of the at-rules it stands in (its own for a prelude)
//   guard    why a feature missing in a browser needs no warning here, if so
export function extract(root, css) {
  const items = [];
  // The head of an at-rule (from '@' to the end of its prelude): a message of
  // the checker there, such as a warning on a prefixed at-rule or a hack in a
  // query, speaks for everything in it.
  const heads = [];
  const headOf = new Map();
  function headsOf(node) {
    const out = [];
    for (let p = node; p && p.type !== 'root'; p = p.parent) {
      if (p.type !== 'atrule') continue;
      if (!headOf.has(p)) {
        const { raw, at } = atRuleParams(p);
        const h = { start: p.source.start.offset, end: at + raw.length, messages: [] };
        headOf.set(p, h);
        heads.push(h);
      }
      out.push(headOf.get(p));
    }
    return out;
  }
  const add = (node, item) => {
    item.heads = headsOf(node);
    items.push(item);
  };

  const inStyleRule = (node) => {
    for (let p = node.parent; p && p.type !== 'root'; p = p.parent) if (p.type === 'rule') return true;
    return false;
  };

  function atRuleParams(node) {
    const raw = node.raws.params ? node.raws.params.raw : node.params;
    const at = node.source.start.offset + 1 + node.name.length + (node.raws.afterName || '').length;
    return { raw, at };
  }

  function declContext(decl) {
    const p = decl.parent;
    if (p.type === 'rule') {
      if (p.parent && p.parent.type === 'atrule' && isKeyframes(p.parent.name)) {
        return { context: '@keyframes', open: '@keyframes k{0%{', close: '}}' };
      }
      return { context: inStyleRule(p) ? 'nested rule' : 'style rule', open: 'a{', close: '}' };
    }
    if (p.type !== 'atrule') return null;
    const name = p.name.toLowerCase();
    // a declaration straight inside a grouping rule belongs to the style rule
    // around it; without one it stands in the at-rules as written (browsers
    // keep it only where that means something, as in @scope)
    if (GROUPING.has(name) && inStyleRule(p)) return { context: 'nested rule', open: 'a{', close: '}' };
    if (name === 'font-face') return { context: '@font-face', open: '@font-face{', close: '}' };
    if (name === 'page') return { context: '@page', open: '@page{', close: '}' };
    if (MARGIN_BOXES.has(name)) return { context: `@page @${name}`, open: `@page{@${name}{`, close: '}}' };
    // descriptors that make sense only together: the rule as written, and a
    // descriptor counts as kept when the rule survives and still names it
    if (name === 'property' || name === 'counter-style') return { context: `@${name}`, whole: p };
    // @position-try, @font-palette-values, @view-transition, the blocks of
    // @font-feature-values, grouping rules and whatever comes next: the
    // chain of at-rules as written
    const chain = [];
    for (let q = p; q && q.type === 'atrule'; q = q.parent) {
      chain.unshift(`@${q.name}${q.params ? ' ' + q.params : ''}`);
    }
    return { context: `@${name}`, open: chain.map((c) => c + '{').join(''), close: '}'.repeat(chain.length) };
  }

  // The at-rule itself (name and prelude): does the browser keep the rule?
  // Its body is left out unless the rule's validity hangs on it.
  function atRuleItem(node, name, raw, at) {
    const parent = node.parent;
    let open = '';
    let close = '';
    let context = 'top level';
    if (parent.type === 'rule' || inStyleRule(node)) {
      open = 'a{';
      close = '}';
      context = 'nested rule';
    } else if (parent.type === 'atrule' && !GROUPING.has(parent.name.toLowerCase())) {
      return null; // margin boxes, @font-feature-values blocks: their declarations speak
    }
    const start = node.source.start.offset;
    const head = css.slice(start, at + raw.length).trimEnd();
    let text;
    if (WHOLE_AT_RULES.has(name)) text = css.slice(start, node.source.end.offset);
    else text = node.nodes ? `${head}{}` : `${head};`;
    return { kind: 'at-rule', context, text: head, start, end: start + head.length, probe: ['atrule', open, text, close, ''] };
  }

  const inSupports = (node) => {
    for (let p = node.parent; p && p.type !== 'root'; p = p.parent) {
      if (p.type === 'atrule' && p.name.toLowerCase() === 'supports') return true;
    }
    return false;
  };
  const inScope = (node) => {
    for (let p = node.parent; p && p.type !== 'root'; p = p.parent) {
      if (p.type === 'atrule' && p.name.toLowerCase() === 'scope') return true;
    }
    return false;
  };
  const unprefixed = (prop) => prop.toLowerCase().replace(/^-[a-z]+-/, '');
  // a declaration of the same property (any prefix) earlier in the same block
  const afterFallback = (decl) => {
    const name = unprefixed(decl.prop);
    for (let n = decl.prev(); n; n = n.prev()) if (n.type === 'decl' && unprefixed(n.prop) === name) return true;
    return false;
  };

  root.walk((node) => {
    if (node.type === 'decl') {
      const start = node.source.start.offset;
      const text = trimDecl(css.slice(start, node.source.end.offset));
      const item = { kind: 'declaration', text, name: node.prop.toLowerCase(), start, end: start + text.length };
      // where a missing feature needs no warning of ours
      if (inSupports(node)) item.guard = 'inside @supports';
      else if (afterFallback(node)) item.guard = 'after a fallback';
      if (node.prop.startsWith('--') && node.raws.before.slice(-1) !== '*') {
        // custom properties take any value
        add(node, { ...item, context: 'custom property', probe: null });
        return;
      }
      const ctx = declContext(node);
      if (!ctx) return;
      item.context = ctx.context;
      if (ctx.whole) {
        const w = ctx.whole;
        const ws = w.source.start.offset;
        item.probe = ['whole', '', css.slice(ws, w.source.end.offset), '', node.prop.toLowerCase()];
      } else {
        item.probe = ['decl', ctx.open, text, ctx.close, node.prop.toLowerCase()];
      }
      add(node, item);
    } else if (node.type === 'rule') {
      const raw = node.raws.selector ? node.raws.selector.raw : node.selector;
      const start = node.source.start.offset;
      const parent = node.parent;
      let context;
      let open = '';
      let close = '';
      if (parent.type === 'atrule' && isKeyframes(parent.name)) {
        context = 'keyframe selector';
        open = '@keyframes k{';
        close = '}';
      } else if (inStyleRule(node)) {
        context = 'nested rule';
        open = 'a{';
        close = '}';
      } else if (inScope(node)) {
        // relative selectors and :scope mean something here
        context = 'scoped rule';
        open = '@scope (a){';
        close = '}';
      } else if (parent.type === 'atrule' && !GROUPING.has(parent.name.toLowerCase())) {
        return; // a rule inside an at-rule that holds no style rules: the at-rule's own matter
      } else {
        context = 'style rule';
      }
      add(node, { kind: 'selector', context, text: raw.trim(), guard: inSupports(node) ? 'inside @supports' : undefined, start, end: start + raw.trimEnd().length, probe: ['selector', open, raw.trim(), close, ''] });
    } else if (node.type === 'atrule') {
      const name = node.name.toLowerCase();
      const { raw, at } = atRuleParams(node);
      if (name === 'media') {
        for (const q of splitTopLevel(raw)) {
          add(node, { kind: 'media query', context: '@media', text: q.text, start: at + q.at, end: at + q.at + q.text.length, probe: ['media', '', q.text, '', ''] });
        }
      } else if (name === 'supports' || name === 'container') {
        const text = raw.trim();
        const lead = raw.length - raw.trimStart().length;
        add(node, { kind: name === 'supports' ? '@supports' : 'container', context: `@${name}`, text, start: at + lead, end: at + lead + text.length, probe: [name, '', text, '', ''] });
      } else if (!UNPROBED_AT_RULES.has(name)) {
        const item = atRuleItem(node, name, raw, at);
        if (item) add(node, item);
      }
    }
  });
  items.sort((a, b) => a.start - b.start);
  heads.sort((a, b) => a.start - b.start);
  return { items, heads };
}
