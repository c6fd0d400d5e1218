// What the page's browser tests share: their prerequisites (a skip for CTest, exit code 77, when
// Chromium or puppeteer-core is missing and CI is unset), their checks, the page's file types,
// and how Chromium is started: headless, WebGL 2 on SwiftShader, no traffic of its own.

import { existsSync } from 'node:fs';
import { join, normalize, sep } from 'node:path';

export const CHROMIUM = '/usr/bin/chromium';

export const PAGE_TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                            '.json': 'application/json', '.webmanifest': 'application/manifest+json',
                            '.png': 'image/png', '.data': 'application/octet-stream' };

export function skipOrFail(test, why) {
  if (process.env.CI) {
    console.error(`${test}: ${why}`);
    process.exit(1);
  }
  console.log(`${test} skipped: ${why}`);
  process.exit(77);
}

// Chromium and puppeteer-core, with each `[present, why]` of `more` before them; then the web
// build in pageDir. Returns puppeteer.
export async function prerequisites(test, pageDir, more = []) {
  if (!existsSync(CHROMIUM)) skipOrFail(test, `Chromium is not installed (${CHROMIUM}); scripts/setup installs Debian's chromium`);
  for (const [present, why] of more) if (!present) skipOrFail(test, why);
  let puppeteer;
  try {
    puppeteer = (await import('puppeteer-core')).default;
  } catch (e) {
    skipOrFail(test, 'puppeteer-core is not installed in tests/web (scripts/setup runs npm ci there)');
  }
  if (!pageDir || !existsSync(join(pageDir, 'index.html'))) {
    console.error(`${test}: no web build in ${pageDir} (make web builds it)`);
    process.exit(1);
  }
  return puppeteer;
}

// One line a check, with the seconds since the test began; the failures are kept for the end.
export function checker() {
  const failures = [];
  const began = Date.now();
  function check(ok, what) {
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${what} [${((Date.now() - began) / 1000).toFixed(1)} s]`);
    if (!ok) failures.push(what);
    return ok;
  }
  return { check, failures };
}

export function chromiumArgs(more = []) {
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
                '--disable-component-update', '--disable-default-apps', '--disable-sync', '--no-first-run',
                '--disable-features=Translate,MediaRouter', '--autoplay-policy=user-gesture-required', ...more];
  // Chromium's sandbox refuses to run as root; anyone else keeps it.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

// The file of the page's folder that a request's path names, or null for a path that would leave
// the folder.
export function pageFile(pageDir, path) {
  const file = normalize(join(pageDir, path === '/' ? 'index.html' : path));
  return file.startsWith(normalize(pageDir) + sep) ? file : null;
}
