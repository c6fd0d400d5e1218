// The web build's figures in headless Chromium (SwiftShader WebGL 2) on a phone's screen of
// 412 x 915 CSS pixels at a device pixel ratio of 2.625: the time from navigation to the first
// drawn frame (a fresh profile, best of three loads from a local server; and a later visit in the
// same profile, best of three), and from the page's
// HTML received to that frame (a fresh browser takes its own time to start the tab), frames per second
// while the bot climbs with the median, 99th percentile and worst time between two frames, and
// every file the page loaded with its size raw and gzipped (level 9). Prints one JSON object.
//
//   node tests/web/bench-web.mjs PAGE_DIR [SECONDS]

import { readFile } from 'node:fs/promises';
import { gzipSync } from 'node:zlib';
import { createServer } from 'node:http';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';
import puppeteer from 'puppeteer-core';

const pageDir = process.argv[2];
const seconds = Number(process.argv[3] || 20);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
                '.webmanifest': 'application/manifest+json', '.data': 'application/octet-stream' };
const loaded = new Set();
const server = createServer(async (req, res) => {
  const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  loaded.add(path === '/' ? '/index.html' : path);
  const file = normalize(join(pageDir, path === '/' ? 'index.html' : path));
  if (!file.startsWith(normalize(pageDir) + sep)) return res.writeHead(403).end();
  try {
    const body = await readFile(file);
    res.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' }).end(body);
  } catch {
    res.writeHead(404).end();
  }
});
await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;
const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
              '--disable-component-update', '--no-first-run', '--mute-audio'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');

async function withBrowser(run, extra = []) {
  const profile = await mkdtemp(join(tmpdir(), 'ringhop-bench-'));
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, userDataDir: profile,
                                           args: args.concat(extra) });
  try {
    const page = await browser.newPage();
    // The time between two animation frames, which the game's loop runs on: a slow frame of the
    // game's delays the next of these by as much.
    await page.evaluateOnNewDocument(() => {
      window.benchFrameGaps = [];
      let last = 0;
      const tick = now => {
        if (last) window.benchFrameGaps.push(now - last);
        last = now;
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    await page.emulate({ viewport: { width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true },
                         userAgent: await browser.userAgent() });
    return await run(page);
  } finally {
    await browser.close();
    await rm(profile, { recursive: true, force: true });
  }
}

const firstFrames = [];
for (let i = 0; i < 3; ++i) {
  firstFrames.push(await withBrowser(async page => {
    await page.goto(`${origin}/?seed=1`);
    await page.waitForFunction(() => window.ringhopFirstFrame !== undefined, { timeout: 30000 });
    return page.evaluate(() => [window.ringhopFirstFrame, window.ringhopFirstFrame - performance.getEntriesByType('navigation')[0].responseEnd]);
  }));
}

// A later visit in the same profile: what the first one kept in the browser's storage (the saves,
// the baked glyph atlas) is read back instead of made again.
const laterFrames = [];
for (let i = 0; i < 3; ++i) {
  laterFrames.push(await withBrowser(async page => {
    await page.goto(`${origin}/?seed=1`);
    await page.waitForFunction(() => window.ringhopFirstFrame !== undefined, { timeout: 30000 });
    await new Promise(r => setTimeout(r, 1500));  // the storage's copy runs four times a second
    await page.goto(`${origin}/?seed=1`);
    await page.waitForFunction(() => window.ringhopFirstFrame !== undefined, { timeout: 30000 });
    return page.evaluate(() => window.ringhopFirstFrame);
  }));
}

async function climbed(page) {
  await page.goto(`${origin}/?autoplay&seed=1&ads=nofill`);
  await page.waitForFunction(() => window.ringhopFirstFrame !== undefined, { timeout: 30000 });
  await new Promise(r => setTimeout(r, 3000));  // past the menu, into the climb
  const before = await page.evaluate(() => { window.benchFrameGaps.length = 0; return window.ringhop.summary(); });
  const t0 = Date.now();
  await new Promise(r => setTimeout(r, seconds * 1000));
  const after = await page.evaluate(() => window.ringhop.summary());
  const wall = (Date.now() - t0) / 1000;
  const gaps = (await page.evaluate(() => window.benchFrameGaps.slice())).sort((a, b) => a - b);
  const at = q => gaps.length ? Number(gaps[Math.min(gaps.length - 1, Math.floor(q * gaps.length))].toFixed(1)) : 0;
  return { frames: after.frames - before.frames, wall, gameSeconds: after.seconds - before.seconds,
           medianMs: at(0.5), p99Ms: at(0.99), worstMs: at(1) };
}
// As a phone shows it, at the display's 60 Hz; and without the frame limit, to see how much
// headroom the page has.
const climb = await withBrowser(climbed);
const unlimited = await withBrowser(climbed, ['--disable-frame-rate-limit', '--disable-gpu-vsync']);
server.close();

const files = {};
let gzipTotal = 0;
for (const path of [...loaded].sort()) {
  try {
    const body = await readFile(join(pageDir, path));
    const gz = gzipSync(body, { level: 9 }).length;
    files[path.slice(1)] = { raw: body.length, gzip: gz };
    gzipTotal += gz;
  } catch {}
}

console.log(JSON.stringify({
  gzipTotal,
  files,
  firstFrameMs: Math.round(Math.min(...firstFrames.map(f => f[0]))),
  firstFrameMsAll: firstFrames.map(f => Math.round(f[0])),
  // From the page's own HTML in hand: what is left once the browser has started the tab.
  firstFrameAfterHtmlMs: Math.round(Math.min(...firstFrames.map(f => f[1]))),
  firstFrameLaterVisitMs: Math.round(Math.min(...laterFrames)),
  firstFrameLaterVisitMsAll: laterFrames.map(f => Math.round(f)),
  fps: Number((climb.frames / climb.wall).toFixed(1)),
  medianMs: climb.medianMs, p99Ms: climb.p99Ms, worstMs: climb.worstMs,
  fpsUnlimited: Number((unlimited.frames / unlimited.wall).toFixed(1)),
  unlimitedMedianMs: unlimited.medianMs, unlimitedP99Ms: unlimited.p99Ms, unlimitedWorstMs: unlimited.worstMs,
  frames: climb.frames,
  wallSeconds: Number(climb.wall.toFixed(2)),
  gameSeconds: Number(climb.gameSeconds.toFixed(2)),
}));
