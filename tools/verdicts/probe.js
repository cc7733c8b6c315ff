// Runs inside a blank browser page (verdicts.mjs evaluates it there once).
// Defines window.__verdicts.probe(probes): each probe is put alone into a
// fresh constructed style sheet and read back through the CSSOM, so the answer
// is the browser's own parser with its own error recovery.
//
// A probe is [kind, open, text, close, name]:
//   decl       open + text + close, e.g. 'a{' 'color: red' '}'; kept when the
//              innermost rule (depth = number of '{' in open) still holds a
//              declaration; rules without a declaration block of their own
//              (@counter-style, @font-feature-values …) are read from their
//              serialisation
//   whole      text is a complete at-rule; kept when it survives and its
//              serialisation still names `name`
//   atrule     open + text + close, text an at-rule with an empty block (or
//              its whole body where that decides); kept when it survives
//   selector   open + text + '{}' + close; kept when the rule survives
//   media      '@media ' + text + '{}'; kept unless it turned into "not all"
//              or one of its features is unknown to the browser (kept as
//              written, never matching)
//   supports   '@supports ' + text + '{}'; kept when the rule survives
//   container  '@container ' + text + '{}'; kept when the rule survives
// Result: one entry per probe, true (kept), false (dropped) or a string
// (the probe itself failed, e.g. replaceSync threw).
(() => {
  'use strict';

  function sheetOf(text) {
    const sheet = new CSSStyleSheet();
    sheet.replaceSync(text);
    return sheet;
  }

  // First rule at depth `depth` (1 = the sheet's first rule), or null.
  function ruleAt(sheet, depth) {
    let rules = sheet.cssRules;
    let rule = null;
    for (let d = 0; d < depth; d++) {
      if (!rules || rules.length === 0) return null;
      rule = rules[0];
      rules = rule.cssRules;
    }
    return rule;
  }

  // Whether a serialised rule still declares `name` inside its braces.
  function declares(cssText, name) {
    const body = cssText.slice(cssText.indexOf('{') + 1);
    const esc = name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    return new RegExp(`(^|[{;\\s])${esc}\\s*:`, 'i').test(body);
  }

  // A feature the browser does not know, or a value it cannot read, stays in
  // the query as written and is "unknown": neither it nor its negation matches.
  const known = (feature) => matchMedia(feature).matches || matchMedia(`not ${feature}`).matches;

  // The innermost parenthesised features of a query, not function arguments.
  function leafFeatures(text) {
    const leaves = [];
    const open = [];
    let quote = null;
    for (let i = 0; i < text.length; i++) {
      const c = text[i];
      if (quote) {
        if (c === '\\') i++;
        else if (c === quote) quote = null;
      } else if (c === '"' || c === "'") {
        quote = c;
      } else if (c === '(') {
        const fn = i > 0 && /[\w-]/.test(text[i - 1]);
        open.push({ at: i, fn, leaf: true });
      } else if (c === ')' && open.length) {
        const g = open.pop();
        if (!g.fn && g.leaf) leaves.push(text.slice(g.at, i + 1));
        // a group holding a feature group is a condition, not a feature
        if (!g.fn && open.length) open[open.length - 1].leaf = false;
      }
    }
    return leaves;
  }

  const depthOf = (open) => (open.match(/\{/g) || []).length;

  function one([kind, open, text, close, name]) {
    switch (kind) {
      case 'decl': {
        const depth = depthOf(open);
        const sheet = sheetOf(open + text + close);
        const rule = ruleAt(sheet, depth);
        if (rule) return rule.style ? rule.style.length > 0 : declares(rule.cssText, name);
        // blocks that are no rules of their own in the CSSOM (@font-feature-values
        // @swash, margin boxes where unsupported): the deepest rule says it
        for (let d = depth - 1; d >= 1; d--) {
          const outer = ruleAt(sheet, d);
          if (outer) return declares(outer.cssText, name);
        }
        return false;
      }
      case 'whole': {
        const rule = ruleAt(sheetOf(text), 1);
        return !!rule && declares(rule.cssText, name);
      }
      case 'atrule':
        return ruleAt(sheetOf(open + text + close), depthOf(open) + 1) !== null;
      case 'selector': {
        const depth = depthOf(open) + 1;
        return ruleAt(sheetOf(`${open}${text}{}${close}`), depth) !== null;
      }
      case 'media': {
        const rule = ruleAt(sheetOf(`@media ${text}{}`), 1);
        if (!rule || !rule.media) return false;
        if (rule.media.mediaText === 'not all' && !/^\s*not\s+all\s*$/i.test(text)) return false;
        return leafFeatures(text).every(known);
      }
      case 'supports':
        return ruleAt(sheetOf(`@supports ${text}{}`), 1) !== null;
      case 'container':
        return ruleAt(sheetOf(`@container ${text}{}`), 1) !== null;
      default:
        return `unknown probe kind ${kind}`;
    }
  }

  function probe(probes) {
    return probes.map((p) => {
      try {
        return one(p);
      } catch (e) {
        return `probe failed: ${e && e.message ? e.message : e}`;
      }
    });
  }

  window.__verdicts = { probe };
})();
