// Runs inside the blank Chromium page (compare.mjs evaluates this file there
// once). Defines window.__stylora.flatten(cssText): the sheet is parsed by the
// browser itself and read back through the CSSOM, so whatever Chromium drops
// (an invalid selector, a declaration it cannot parse, an @import after a rule)
// is gone here too.
//
// Result: { groups, items }
//   groups: one per rule that carries declarations:
//     { domain, ctx: [..], layer, sels, chain: [..], decls: [[name, value, important], ..] }
//     domain  'style' | 'keyframes' | 'page' | 'page-margin' | another at-rule kind
//     ctx     enclosing at-rules and parent style rules, outermost first, in the
//             browser's own serialisation (the owning style rule itself left out)
//     layer   the cascade layer the rule sits in ('' when unlayered)
//     sels    the owning rule's selector list / keyframe selector / page selector
//     chain   selector lists of the enclosing style rules (CSS nesting), outermost first
//   items: at-rules that matter without being declarations, as
//     { kind, text, ordered } (ordered: their relative order is meaningful)
(() => {
  'use strict';

  // The named colours of CSS Color; their rgb() values are asked from the
  // browser below, so a typo here shows up as a failed start, not a wrong value.
  const COLOUR_NAMES = (
    'aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue ' +
    'blueviolet brown burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk ' +
    'crimson cyan darkblue darkcyan darkgoldenrod darkgray darkgreen darkgrey darkkhaki ' +
    'darkmagenta darkolivegreen darkorange darkorchid darkred darksalmon darkseagreen ' +
    'darkslateblue darkslategray darkslategrey darkturquoise darkviolet deeppink deepskyblue ' +
    'dimgray dimgrey dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro ghostwhite ' +
    'gold goldenrod gray green greenyellow grey honeydew hotpink indianred indigo ivory khaki ' +
    'lavender lavenderblush lawngreen lemonchiffon lightblue lightcoral lightcyan ' +
    'lightgoldenrodyellow lightgray lightgreen lightgrey lightpink lightsalmon lightseagreen ' +
    'lightskyblue lightslategray lightslategrey lightsteelblue lightyellow lime limegreen linen ' +
    'magenta maroon mediumaquamarine mediumblue mediumorchid mediumpurple mediumseagreen ' +
    'mediumslateblue mediumspringgreen mediumturquoise mediumvioletred midnightblue mintcream ' +
    'mistyrose moccasin navajowhite navy oldlace olive olivedrab orange orangered orchid ' +
    'palegoldenrod palegreen paleturquoise palevioletred papayawhip peachpuff peru pink plum ' +
    'powderblue purple rebeccapurple red rosybrown royalblue saddlebrown salmon sandybrown ' +
    'seagreen seashell sienna silver skyblue slateblue slategray slategrey snow springgreen ' +
    'steelblue tan teal thistle tomato turquoise violet wheat white whitesmoke yellow ' +
    'yellowgreen transparent'
  ).split(' ');

  const COLOUR_FUNCTIONS = new Set([
    'rgb', 'rgba', 'hsl', 'hsla', 'hwb', 'lab', 'lch', 'oklab', 'oklch', 'color',
  ]);

  // name -> 'rgb(r, g, b)' as the browser serialises a computed colour.
  const colourTable = new Map();
  {
    const probe = document.createElement('div');
    document.body.appendChild(probe);
    for (const name of COLOUR_NAMES) {
      probe.style.color = '';
      probe.style.color = name;
      if (probe.style.color !== name) throw new Error(`colour name not understood: ${name}`);
      colourTable.set(name, getComputedStyle(probe).color);
    }
    probe.remove();
  }
  const detached = document.createElement('div').style;

  // A colour written any way (hex, function) -> the browser's serialisation,
  // with names mapped through the table; null when it is not a colour.
  function canonicalColour(text) {
    detached.color = '';
    detached.color = text;
    const v = detached.color;
    if (!v) return null;
    return colourTable.get(v.toLowerCase()) ?? v;
  }

  // ---- a small CSS tokenizer for text the browser keeps as written -------
  // (custom property values, values with var(), @supports conditions)

  const isIdentStart = (c) => /[A-Za-z_\u0080-\uffff]/.test(c) || c === '\\';
  const isIdentChar = (c) => /[-A-Za-z0-9_\u0080-\uffff]/.test(c);
  const isDigit = (c) => c >= '0' && c <= '9';

  function tokenize(s) {
    const out = [];
    let i = 0;
    const n = s.length;
    // A hex escape swallows one whitespace after it, so '\\0 )' and '\\0)' are
    // the same: hex escapes come out as '\\<lower-case hex> ' whatever was written.
    const readEscape = () => { // at '\\'
      i++;
      if (i < n && /[0-9a-fA-F]/.test(s[i])) {
        let hex = '';
        while (i < n && hex.length < 6 && /[0-9a-fA-F]/.test(s[i])) hex += s[i++];
        if (i < n && /\s/.test(s[i])) i++;
        return `\\${parseInt(hex, 16).toString(16)} `;
      }
      return i < n ? '\\' + s[i++] : '\\';
    };
    const readName = () => {
      let t = '';
      while (i < n) {
        if (s[i] === '\\') t += readEscape();
        else if (isIdentChar(s[i])) t += s[i++];
        else break;
      }
      return t;
    };
    const startsNumber = (j) => {
      const c = s[j];
      if (isDigit(c)) return true;
      if (c === '.') return isDigit(s[j + 1] ?? '');
      if (c === '+' || c === '-') {
        return isDigit(s[j + 1] ?? '') || (s[j + 1] === '.' && isDigit(s[j + 2] ?? ''));
      }
      return false;
    };
    const startsIdent = (j) => {
      const c = s[j];
      if (c === '-') return isIdentStart(s[j + 1] ?? '') || s[j + 1] === '-';
      return isIdentStart(c ?? '');
    };
    while (i < n) {
      const c = s[i];
      if (/\s/.test(c)) {
        while (i < n && /\s/.test(s[i])) i++;
        out.push({ t: 'ws' });
      } else if (c === '/' && s[i + 1] === '*') {
        const e = s.indexOf('*/', i + 2);
        i = e < 0 ? n : e + 2;
      } else if (c === '"' || c === "'") {
        let body = '';
        i++;
        while (i < n && s[i] !== c) {
          if (s[i] === '\\') body += readEscape();
          else body += s[i++];
        }
        i++;
        out.push({ t: 'str', v: body, q: c });
      } else if (startsNumber(i)) {
        let num = '';
        if (s[i] === '+' || s[i] === '-') num += s[i++];
        while (i < n && isDigit(s[i])) num += s[i++];
        if (s[i] === '.' && isDigit(s[i + 1] ?? '')) {
          num += s[i++];
          while (i < n && isDigit(s[i])) num += s[i++];
        }
        if ((s[i] === 'e' || s[i] === 'E') &&
            (isDigit(s[i + 1] ?? '') || ((s[i + 1] === '+' || s[i + 1] === '-') && isDigit(s[i + 2] ?? '')))) {
          num += s[i++];
          if (s[i] === '+' || s[i] === '-') num += s[i++];
          while (i < n && isDigit(s[i])) num += s[i++];
        }
        let unit = '';
        if (s[i] === '%') { unit = '%'; i++; } else if (startsIdent(i)) unit = readName();
        out.push({ t: 'num', v: num, unit });
      } else if (c === '#' && i + 1 < n && (isIdentChar(s[i + 1]) || s[i + 1] === '\\')) {
        i++;
        out.push({ t: 'hash', v: readName() });
      } else if (startsIdent(i)) {
        const name = readName();
        if (s[i] === '(') {
          i++;
          if (name.toLowerCase() === 'url') {
            // unquoted url(...) is one token; a quoted one is a function
            let j = i;
            while (j < n && /\s/.test(s[j])) j++;
            if (s[j] !== '"' && s[j] !== "'") {
              let body = '';
              while (i < n && s[i] !== ')') {
                if (s[i] === '\\') body += readEscape();
                else body += s[i++];
              }
              i++;
              out.push({ t: 'url', v: body.trim() });
              continue;
            }
          }
          out.push({ t: 'fn', v: name });
        } else {
          out.push({ t: 'ident', v: name });
        }
      } else {
        out.push({ t: 'delim', v: c });
        i++;
      }
    }
    return out;
  }

  // Numbers keep whether they were written as integers (1 and 1.0 are not
  // interchangeable everywhere), but lose leading zeros, signs and trailing zeros.
  function canonicalNumber(v) {
    const x = Number(v);
    if (!Number.isFinite(x)) return v;
    let r = String(x === 0 ? 0 : x);
    if (/[.eE]/.test(v) && Number.isInteger(x) && !/[.e]/.test(r)) r += '.0';
    return r;
  }

  const NO_SPACE_AFTER = new Set(['(', ',']);
  // case-insensitive words of @media, @supports and @container conditions
  const KEYWORDS = new Set(['and', 'or', 'not', 'only']);
  const NO_SPACE_BEFORE = new Set([')', ',']);

  // Token list -> text with insignificant differences removed. With
  // lowerKeywords (conditions of @media, @supports, @container), identifiers
  // followed by ':' and and/or/not/only are lower-cased and ':' loses its spaces.
  function render(tokens, opts = {}) {
    const parts = []; // strings; ' ' stands for whitespace
    for (let k = 0; k < tokens.length; k++) {
      const tk = tokens[k];
      switch (tk.t) {
        case 'ws': parts.push(' '); break;
        case 'str': {
          const q = tk.v.includes('"') && !tk.v.includes("'") ? "'" : '"';
          parts.push(q + tk.v + q);
          break;
        }
        case 'url': parts.push(`url("${tk.v}")`); break;
        case 'num': parts.push(canonicalNumber(tk.v) + tk.unit.toLowerCase()); break;
        case 'hash': {
          const col = /^[0-9a-fA-F]{3,8}$/.test(tk.v) ? canonicalColour('#' + tk.v) : null;
          parts.push(col ?? '#' + tk.v);
          break;
        }
        case 'ident': {
          const low = tk.v.toLowerCase();
          if (colourTable.has(low)) parts.push(colourTable.get(low));
          else if (opts.lowerKeywords && KEYWORDS.has(low)) parts.push(low);
          else if (opts.lowerKeywords && nextSignificant(tokens, k)?.v === ':') parts.push(low);
          else parts.push(tk.v);
          break;
        }
        case 'fn': {
          // find the matching ')' and render the arguments on their own
          let depth = 1;
          let j = k + 1;
          for (; j < tokens.length; j++) {
            if (tokens[j].t === 'fn') depth++;
            else if (tokens[j].t === 'delim' && tokens[j].v === '(') depth++;
            else if (tokens[j].t === 'delim' && tokens[j].v === ')' && --depth === 0) break;
          }
          const inner = render(tokens.slice(k + 1, j), opts);
          const text = `${tk.v.toLowerCase()}(${inner})`;
          const col = COLOUR_FUNCTIONS.has(tk.v.toLowerCase()) ? canonicalColour(text) : null;
          parts.push(col ?? text);
          k = j;
          break;
        }
        default:
          parts.push(tk.v);
      }
    }
    const followingText = new Array(parts.length);
    for (let k = parts.length - 1, seen; k >= 0; k--) {
      followingText[k] = seen;
      if (parts[k] !== ' ') seen = parts[k];
    }
    let out = '';
    for (let k = 0; k < parts.length; k++) {
      const p = parts[k];
      if (p === ' ') {
        const prev = out[out.length - 1];
        const next = followingText[k];
        if (out === '' || next === undefined || parts[k - 1] === ' ') continue;
        if (NO_SPACE_AFTER.has(prev)) continue;
        if (NO_SPACE_BEFORE.has(next?.[0])) continue;
        if (opts.lowerKeywords && (prev === ':' || next === ':')) continue;
        out += ' ';
      } else {
        out += p;
      }
    }
    return out;
  }

  function nextSignificant(tokens, k) {
    for (let j = k + 1; j < tokens.length; j++) if (tokens[j].t !== 'ws') return tokens[j];
    return undefined;
  }

  const normaliseRaw = (text, opts) => render(tokenize(text.trim()), opts);
  // "(min-width:40em)" is the test "(width >= 40em)" in the older syntax; the
  // browser keeps each as written.
  const mediaRanges = (text) =>
    text.replace(/\((min|max)-(width|height):([^()\s]+)\)/g,
                 (m, side, feature, value) => `(${feature} ${side === 'min' ? '>=' : '<='} ${value})`);

  // Value of a property the browser parsed: only colour names remain to be
  // mapped, and only where the property accepts a colour in that place.
  const NAME_RE = /(^|[\s(,/])(-?[A-Za-z][-A-Za-z0-9]*)(?=$|[\s),/])/g;
  const FONT_WEIGHTS = { normal: '400', bold: '700' };
  // A zero length is the same length in every unit; the browser keeps the
  // unit it was given ("0em"), so both sides say "0px".
  const ZERO_LENGTH_RE = /(^|[\s(,/])[-+]?0*\.?0+(em|rem|ex|ch|vw|vh|vmin|vmax|cm|mm|in|pt|pc|q)(?=$|[\s),/])/gi;
  // A calculation the browser reduced to one number that is not negative is
  // that number: "calc(0.625em)" and "0.625em" are one length. (A negative
  // one is clamped where the property refuses it, the plain number void.)
  const SINGLE_CALC_RE = /calc\(\s*(\+?(?:\d+\.?\d*|\.\d+)(?:[a-z]+|%)?)\s*\)/gi;
  // An origin's keywords are the offsets they stand for: "left bottom" is
  // "0px 100%", "center" 50%, whichever order the keywords come in.
  const ORIGIN_OFFSETS = { left: '0px', top: '0px', center: '50%', right: '100%', bottom: '100%', '0%': '0px' };
  function normaliseOrigin(value) {
    const parts = value.split(/\s+/);
    if (parts.length === 1) parts.push('center');
    if (parts[0] === 'top' || parts[0] === 'bottom' || parts[1] === 'left' || parts[1] === 'right') {
      [parts[0], parts[1]] = [parts[1], parts[0]];
    }
    return parts.map((p) => ORIGIN_OFFSETS[p] ?? p).join(' ');
  }
  // A transform function is the same transform as its primitive, which it
  // also interpolates as: "translateY(2px)" is "translate3d(0px, 2px, 0px)",
  // "scale(2)" "scale3d(2, 2, 1)", "rotate(9deg)" "rotate3d(0, 0, 1, 9deg)";
  // a zero angle or offset is the same in every unit.
  const TRANSFORM_FN_RE = /\b(translate|translateX|translateY|translateZ|translate3d|scale|scaleX|scaleY|scaleZ|scale3d|rotate|rotateZ|rotate3d|skew)\(([^()]*)\)/g;
  function normaliseTransform(value) {
    const zeroOffset = (a) => (/^[-+]?0*\.?0+(px|%)?$/.test(a) ? '0px' : a);
    const zeroAngle = (a) => (/^[-+]?0*\.?0+(deg|rad|grad|turn)?$/.test(a) ? '0deg' : a);
    return value.replace(TRANSFORM_FN_RE, (m, fn, inner) => {
      const a = inner.split(',').map((x) => x.trim());
      if (a.some((x) => x === '' || /[\s]/.test(x))) return m;
      switch (fn) {
        case 'translate': return `translate3d(${zeroOffset(a[0])}, ${zeroOffset(a[1] ?? '0px')}, 0px)`;
        case 'translateX': return `translate3d(${zeroOffset(a[0])}, 0px, 0px)`;
        case 'translateY': return `translate3d(0px, ${zeroOffset(a[0])}, 0px)`;
        case 'translateZ': return `translate3d(0px, 0px, ${zeroOffset(a[0])})`;
        case 'translate3d': return `translate3d(${a.map(zeroOffset).join(', ')})`;
        case 'scale': return `scale3d(${a[0]}, ${a[1] ?? a[0]}, 1)`;
        case 'scaleX': return `scale3d(${a[0]}, 1, 1)`;
        case 'scaleY': return `scale3d(1, ${a[0]}, 1)`;
        case 'scaleZ': return `scale3d(1, 1, ${a[0]})`;
        case 'scale3d': return `scale3d(${a.join(', ')})`;
        case 'rotate': case 'rotateZ': return `rotate3d(0, 0, 1, ${zeroAngle(a[0])})`;
        case 'rotate3d': return `rotate3d(${a.slice(0, 3).join(', ')}, ${zeroAngle(a[3])})`;
        case 'skew': return `skew(${zeroAngle(a[0])}, ${zeroAngle(a[1] ?? '0deg')})`;
        default: return m;
      }
    });
  }
  function normaliseParsed(prop, value) {
    if (prop === 'font-weight' && FONT_WEIGHTS[value]) return FONT_WEIGHTS[value];
    if (prop === 'transform') value = normaliseTransform(value);
    if (prop === 'transform-origin' || prop === 'perspective-origin') {
      value = normaliseOrigin(value.replace(ZERO_LENGTH_RE, (m, before) => `${before}0px`));
    }
    let v = value.replace(SINGLE_CALC_RE, (m, inner, at, whole) => (insideQuotes(whole, at) ? m : inner));
    v = v.replace(ZERO_LENGTH_RE, (m, before, unit, at, whole) =>
      insideQuotes(whole, at) ? m : `${before}0px`);
    // one name at a time, so a value mixing a colour with a custom-ident keeps the ident
    for (let from = 0; ;) {
      NAME_RE.lastIndex = from;
      const m = NAME_RE.exec(v);
      if (!m) return v;
      const start = m.index + m[1].length;
      const name = m[2].toLowerCase();
      from = start + m[2].length;
      if (!colourTable.has(name) || insideQuotes(v, start)) continue;
      const candidate = v.slice(0, start) + colourTable.get(name) + v.slice(from);
      if (CSS.supports(prop, candidate)) {
        v = candidate;
        from = start + colourTable.get(name).length;
      }
    }
  }
  function insideQuotes(v, pos) {
    let q = null;
    for (let i = 0; i < pos; i++) {
      if (v[i] === '\\') { i++; continue; }
      if (q) { if (v[i] === q) q = null; } else if (v[i] === '"' || v[i] === "'") q = v[i];
    }
    return q !== null;
  }

  // Longhands of a shorthand, asked from the browser once per name.
  const longhandsOf = new Map();
  function longhands(shorthand) {
    if (!longhandsOf.has(shorthand)) {
      const st = document.createElement('div').style;
      st.setProperty(shorthand, 'initial');
      const set = new Set();
      for (let i = 0; i < st.length; i++) set.add(st.item(i));
      longhandsOf.set(shorthand, set);
    }
    return longhandsOf.get(shorthand);
  }

  // Declared names in a declaration block's serialisation (top-level only).
  function declaredNames(cssText) {
    const names = [];
    let depth = 0;
    let q = null;
    let start = 0;
    for (let i = 0; i <= cssText.length; i++) {
      const c = cssText[i];
      if (q) { if (c === '\\') i++; else if (c === q) q = null; continue; }
      if (c === '"' || c === "'") q = c;
      else if (c === '(' || c === '[' || c === '{') depth++;
      else if (c === ')' || c === ']' || c === '}') depth--;
      else if ((c === ';' || c === undefined) && depth <= 0) {
        const part = cssText.slice(start, i);
        const colon = part.indexOf(':');
        if (colon > 0) names.push(part.slice(0, colon).trim());
        start = i + 1;
      }
    }
    return names;
  }

  function readDeclarations(style) {
    const decls = [];
    let shorthands = null;
    for (let i = 0; i < style.length; i++) {
      const name = style.item(i);
      const important = style.getPropertyPriority(name) === 'important';
      let value = style.getPropertyValue(name);
      if (name.startsWith('--')) {
        value = normaliseRaw(value);
      } else if (value === '') {
        // a longhand of a shorthand that holds var(): the browser only knows
        // the shorthand's text until the variables are substituted
        shorthands ??= declaredNames(style.cssText).filter((n) => !n.startsWith('--'));
        const owner = shorthands
          .filter((s) => s !== name && style.getPropertyValue(s) !== '' && longhands(s).has(name))
          .sort((a, b) => longhands(a).size - longhands(b).size)[0];
        value = owner
          ? `${owner}(${normaliseRaw(style.getPropertyValue(owner))})`
          : '<unreadable>';
      } else if (/(?:\b(?:var|env|attr|if|inherit)|(?<![\w-])--[\w-]*)\(/i.test(value)) {
        value = normaliseRaw(value);
      } else {
        value = normaliseParsed(name, value.trim());
      }
      decls.push([name, value, important]);
    }
    return canonicalTransitions(decls);
  }

  // A transition list names each property with its timing; where a property
  // comes twice the later item wins, a name the browser does not know
  // transitions nothing, and a prefixed alias is its unprefixed property. So
  // the transition-* longhands of one list compare as one entry: per
  // property, the timing it ends up with.
  const TRANSITION_PARTS = ['transition-duration', 'transition-timing-function', 'transition-delay', 'transition-behavior'];
  const splitList = (v) => {
    const out = [];
    let depth = 0, start = 0;
    for (let i = 0; i < v.length; i++) {
      if (v[i] === '(') depth++;
      else if (v[i] === ')') depth--;
      else if (v[i] === ',' && depth === 0) { out.push(v.slice(start, i).trim()); start = i + 1; }
    }
    out.push(v.slice(start).trim());
    return out;
  };
  function transitionTarget(name) {
    if (!name.startsWith('-')) return name;
    const probe = document.createElement('div').style;
    probe.setProperty(name, 'initial');
    if (probe.length === 0) return null;  // unknown here: transitions nothing
    return probe.item(0) === name ? name : probe.item(0).replace(/^-[a-z]+-/, '') || name;
  }
  function canonicalTransitions(decls) {
    const at = (n) => decls.findIndex((d) => d[0] === n);
    const p = at('transition-property');
    if (p < 0) return decls;
    const parts = TRANSITION_PARTS.map(at);
    if (parts.slice(0, 3).some((k) => k < 0)) return decls;
    const used = [p, ...parts.filter((k) => k >= 0)];
    if (used.some((k) => decls[k][2] !== decls[p][2] || /[<(]var|<unreadable>/.test(decls[k][1]))) return decls;
    const names = splitList(decls[p][1]);
    if (names.some((n) => n === 'all' || n === 'none' || !/^-?[a-z][-a-z0-9]*$/.test(n))) return decls;
    const lists = parts.map((k) => (k >= 0 ? splitList(decls[k][1]) : ['normal']));
    const timing = new Map();
    names.forEach((n, i) => {
      const target = transitionTarget(n);
      if (target === null) return;
      timing.delete(target);
      timing.set(target, lists.map((l) => l[i % l.length]).join(' '));
    });
    const value = [...timing].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)).map(([n, t]) => `${n} ${t}`).join(', ');
    const rest = decls.filter((d, k) => !used.includes(k));
    rest.push(['transition', value, decls[p][2]]);
    return rest;
  }

  const squash = (s) => s.replace(/\s+/g, ' ').trim();

  function flatten(cssText) {
    const groups = [];
    const items = [];
    const layerOrder = [];
    let anonymous = 0;

    if (/^\uFEFF?@charset "/.test(cssText)) {
      const m = /^\uFEFF?(@charset "[^"]*";)/.exec(cssText);
      items.push({ kind: '@charset', text: m ? m[1] : '@charset (malformed)', ordered: true });
    }

    const style = document.createElement('style');
    style.textContent = cssText;
    document.head.appendChild(style);
    const sheet = style.sheet;

    const noteLayer = (name) => { if (!layerOrder.includes(name)) layerOrder.push(name); };
    const qualify = (layer, name) => (layer ? `${layer}.${name}` : name);

    // ctx: labels; layer: current layer; chain: enclosing style selector lists;
    // owner: nearest style rule {sels, chain, ctx} for nested declarations
    function walk(rules, ctx, layer, chain, owner) {
      for (const rule of rules) {
        const kind = rule.constructor.name;
        switch (kind) {
          case 'CSSStyleRule': {
            const me = { sels: rule.selectorText, chain, ctx };
            if (rule.style.length) {
              groups.push({ domain: 'style', ctx, layer, sels: rule.selectorText, chain, decls: readDeclarations(rule.style) });
            }
            if (rule.cssRules?.length) {
              walk(rule.cssRules, [...ctx, `${rule.selectorText} {}`], layer, [...chain, rule.selectorText], me);
            }
            break;
          }
          case 'CSSNestedDeclarations': {
            if (!rule.style.length) break;
            if (owner) {
              // same element, same specificity as the owning rule: context is
              // everything around the owner plus the at-rules inside it
              const inner = ctx.slice(owner.ctx.length + 1);
              groups.push({ domain: 'style', ctx: [...owner.ctx, ...inner], layer, sels: owner.sels, chain: owner.chain, decls: readDeclarations(rule.style) });
            } else {
              groups.push({ domain: 'style', ctx, layer, sels: ':where(:scope)', chain, decls: readDeclarations(rule.style) });
            }
            break;
          }
          case 'CSSMediaRule':
            // the browser keeps features it does not know as written
            walk(rule.cssRules, [...ctx, `@media ${mediaRanges(normaliseRaw(rule.media.mediaText, { lowerKeywords: true }))}`], layer, chain, owner);
            break;
          case 'CSSSupportsRule':
            walk(rule.cssRules, [...ctx, `@supports ${normaliseRaw(rule.conditionText, { lowerKeywords: true })}`], layer, chain, owner);
            break;
          case 'CSSContainerRule':
            walk(rule.cssRules, [...ctx, `@container ${normaliseRaw(rule.conditionText, { lowerKeywords: true })}`], layer, chain, owner);
            break;
          case 'CSSScopeRule': {
            const label = `@scope${rule.start ? ` (${rule.start})` : ''}${rule.end ? ` to (${rule.end})` : ''}`;
            walk(rule.cssRules, [...ctx, label], layer, chain, owner);
            break;
          }
          case 'CSSStartingStyleRule':
            walk(rule.cssRules, [...ctx, '@starting-style'], layer, chain, owner);
            break;
          case 'CSSLayerBlockRule': {
            const name = qualify(layer, rule.name || `<anonymous #${++anonymous}>`);
            noteLayer(name);
            walk(rule.cssRules, [...ctx, `@layer ${name}`], name, chain, owner);
            break;
          }
          case 'CSSLayerStatementRule':
            for (const n of rule.nameList) noteLayer(qualify(layer, n));
            items.push({ kind: '@layer', text: [...ctx, rule.cssText].join(' » '), ordered: true });
            break;
          case 'CSSKeyframesRule': {
            const label = `@keyframes ${rule.name}`;
            // A name defined again in the same context ("@-webkit-keyframes x"
            // then "@keyframes x") is still one animation: the browser runs one.
            const text = [...ctx, label].join(' » ');
            if (!items.some((it) => it.kind === '@keyframes' && it.text === text)) {
              items.push({ kind: '@keyframes', text, ordered: false });
            }
            for (const kf of rule.cssRules) {
              if (kf.style.length) {
                groups.push({ domain: 'keyframes', ctx: [...ctx, label], layer, sels: kf.keyText, chain: [], decls: readDeclarations(kf.style) });
              }
            }
            break;
          }
          case 'CSSPageRule': {
            const label = `@page${rule.selectorText ? ' ' + rule.selectorText : ''}`;
            if (rule.style.length) {
              groups.push({ domain: 'page', ctx, layer, sels: `@page${rule.selectorText ? ' ' + rule.selectorText : ''}`, chain: [], decls: readDeclarations(rule.style) });
            }
            if (rule.cssRules?.length) walk(rule.cssRules, [...ctx, label], layer, [], null);
            break;
          }
          case 'CSSMarginRule':
            if (rule.style.length) {
              groups.push({ domain: 'page-margin', ctx, layer, sels: `@${rule.name}`, chain: [], decls: readDeclarations(rule.style) });
            }
            break;
          case 'CSSFontFaceRule': {
            const d = readDeclarations(rule.style).map(([n, v]) => `${n}: ${v}`).sort();
            items.push({ kind: '@font-face', text: [...ctx, `@font-face { ${d.join('; ')} }`].join(' » '), ordered: false });
            break;
          }
          case 'CSSImportRule': {
            // supports() and unknown media features come back as written
            const parts = [`@import url("${rule.href}")`];
            if (rule.layerName !== null && rule.layerName !== undefined) parts.push(rule.layerName ? `layer(${rule.layerName})` : 'layer');
            if (rule.supportsText) parts.push(`supports(${normaliseRaw(rule.supportsText, { lowerKeywords: true })})`);
            if (rule.media.mediaText) parts.push(normaliseRaw(rule.media.mediaText, { lowerKeywords: true }));
            items.push({ kind: '@import', text: [...ctx, parts.join(' ')].join(' » '), ordered: true });
            break;
          }
          case 'CSSNamespaceRule':
            items.push({ kind: '@namespace', text: squash(rule.cssText), ordered: true });
            break;
          default: {
            // @property, @counter-style, @font-feature-values, @font-palette-values,
            // @position-try, @view-transition and whatever comes next: compared whole
            if (rule.style && !rule.cssRules) {
              const d = readDeclarations(rule.style).map(([n, v]) => `${n}: ${v}`).sort();
              const head = squash(rule.cssText.split('{')[0]);
              items.push({ kind: head.split(' ')[0], text: [...ctx, `${head} { ${d.join('; ')} }`].join(' » '), ordered: false });
            } else {
              const text = squash(rule.cssText);
              items.push({ kind: text.split(/[\s{]/)[0] || kind, text: [...ctx, text].join(' » '), ordered: false });
            }
          }
        }
      }
    }

    try {
      walk(sheet.cssRules, [], '', [], null);
    } finally {
      style.remove();
    }
    if (layerOrder.length) items.push({ kind: 'layer order', text: `layer order: ${layerOrder.join(', ')}`, ordered: true });
    return { groups, items };
  }

  window.__stylora = { flatten, normaliseRaw, colourCount: colourTable.size };
})();
