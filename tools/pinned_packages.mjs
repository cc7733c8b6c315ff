// What the data generators share: their command-line options and the
// installation of their pinned npm packages into a cache outside the
// repository.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// The value after `name` on the command line, or `fallback`.
export function option(args, name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}

// The cache folder of one generator: --cache DIR, else
// $XDG_CACHE_HOME/stylora-tools/NAME (~/.cache when unset).
export function cacheFolder(args, name) {
  return option(args, '--cache',
                path.join(process.env.XDG_CACHE_HOME || path.join(os.homedir(), '.cache'), 'stylora-tools', name));
}

// Installs the `pinned` packages ({name: version}) into `cache` unless it
// already holds exactly them.
export function installPinned(cache, pinned) {
  fs.mkdirSync(cache, { recursive: true });
  const installed = (name) => {
    try {
      return JSON.parse(fs.readFileSync(path.join(cache, 'node_modules', name, 'package.json'), 'utf8')).version;
    } catch {
      return null;
    }
  };
  if (Object.entries(pinned).every(([n, v]) => installed(n) === v)) return;
  if (!fs.existsSync(path.join(cache, 'package.json'))) {
    fs.writeFileSync(path.join(cache, 'package.json'), '{"private":true}\n');
  }
  execFileSync('npm', ['install', '--no-audit', '--no-fund', '--ignore-scripts', '--save-exact',
                       ...Object.entries(pinned).map(([n, v]) => `${n}@${v}`)],
               { cwd: cache, stdio: ['ignore', 'inherit', 'inherit'] });
  for (const [n, v] of Object.entries(pinned)) {
    if (installed(n) !== v) throw new Error(`${n} ${v} did not install into ${cache}`);
  }
}

// The last line of every generated data file: the program takes a file
// whose header says it was generated and that lacks this line for one cut
// short (src/definitions/folders.h).
export const END_LINE = '; end of data';
