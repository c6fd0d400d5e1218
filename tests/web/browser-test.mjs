// The web build in headless Chromium on a phone's screen (412 x 915 CSS pixels, touch, a device
// pixel ratio of 2.625, WebGL 2 on SwiftShader): the menu comes up, a touch starts a level, a
// drag turns the tower, the picture is a real one, the remote settings arrive over fetch, the
// saves outlast a crashed tab, with the server gone the page reloads from its service worker, and
// every file the page loaded comes to at most 0.8 MB gzipped, and a bundle of the desktop game's
// saves zipped with plain `zip` (deflated) is imported on the page.
//
//   node tests/web/browser-test.mjs PAGE_DIR [SCREENSHOT.png [DESKTOP_RINGHOP]]
//
// Exit code 77 (a skip for CTest) when Chromium or puppeteer-core is missing and CI is unset.

import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { gzipSync } from 'node:zlib';
import { extname, join, normalize, sep } from 'node:path';

import { CHROMIUM, PAGE_TYPES, checker, chromiumArgs, pageFile, prerequisites } from './harness.mjs';

const pageDir = process.argv[2];
const screenshotPath = process.argv[3];
const desktopGame = process.argv[4];

const puppeteer = await prerequisites('web browser test', pageDir);
const { check, failures } = checker();

// The page's server: the build, and a remote settings document of the test's own.
const REMOTE = { interTimeLimit: 75 };
const served = [];
const sockets = new Set();
const server = createServer(async (req, res) => {
  const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  served.push(path);
  if (path === '/remote-test.json') {
    res.writeHead(200, { 'Content-Type': 'application/json' });
    return res.end(JSON.stringify(REMOTE));
  }
  const file = pageFile(pageDir, path);
  if (!file) {
    res.writeHead(403);
    return res.end();
  }
  try {
    const body = await readFile(file);
    res.writeHead(200, { 'Content-Type': PAGE_TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
    res.end(body);
  } catch {
    res.writeHead(404);
    res.end();
  }
});
server.on('connection', s => {
  sockets.add(s);
  s.on('close', () => sockets.delete(s));
});
await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const profile = await mkdtemp(join(tmpdir(), 'ringhop-chromium-'));
const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, userDataDir: profile, args: chromiumArgs(),
                                         protocolTimeout: 120000 });

const log = [];
async function openPage() {
  const page = await browser.newPage();
  await page.emulate({ viewport: { width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true },
                       userAgent: await browser.userAgent() });
  page.on('console', m => log.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', e => log.push(`pageerror: ${e.message}`));
  return page;
}

async function waitFor(page, fn, arg, timeout, what) {
  try {
    await page.waitForFunction(fn, { timeout, polling: 100 }, arg);
    return true;
  } catch {
    return check(false, `${what} (waited ${timeout / 1000} s)`);
  }
}

const uiShows = text => window.ringhop && window.ringhop.ui().some(e => e.text === text);

// The page's console is gathered here in node, so a line is waited for on this side.
async function logShows(text, timeout) {
  for (const end = Date.now() + timeout; Date.now() < end; await new Promise(r => setTimeout(r, 100)))
    if (log.some(l => l.includes(text))) return true;
  return log.some(l => l.includes(text));
}

async function started(page, query) {
  const response = await page.goto(`${origin}/${query}`);
  if (!await waitFor(page, () => window.ringhopFirstFrame !== undefined, null, 30000, 'the first frame is drawn')) return null;
  return response;
}

async function summary(page) { return page.evaluate(() => window.ringhop.summary()); }

// The paths IDBFS keeps in the IndexedDB database of one mounted folder.
async function storedPaths(page, folder) {
  return page.evaluate(name => new Promise((resolve, reject) => {
    const open = indexedDB.open(name);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) {
        db.close();
        return resolve([]);
      }
      const keys = db.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
      keys.onsuccess = () => {
        db.close();
        resolve(keys.result.map(String));
      };
      keys.onerror = () => reject(keys.error);
    };
  }), folder);
}

// The console lines from `from` on that carry `text`, by the console's level.
function loggedAt(from, text) {
  const levels = new Set();
  for (const l of log.slice(from)) {
    const colon = l.indexOf(': ');
    if (l.includes(text)) levels.add(l.slice(0, colon));
  }
  return levels;
}

// Whether the PNG is a picture of the game, not a blank or a single colour: decoded by the page
// itself and counted in coarse colours.
async function pictureFacts(page, png) {
  return page.evaluate(async b64 => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + b64;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const data = context.getImageData(0, 0, image.width, image.height).data;
    const counts = new Map();
    for (let i = 0; i < data.length; i += 4 * 7) {
      const key = (data[i] >> 4) << 8 | (data[i + 1] >> 4) << 4 | data[i + 2] >> 4;
      counts.set(key, (counts.get(key) || 0) + 1);
    }
    const samples = Math.ceil(data.length / 28);
    return { width: image.width, height: image.height, colours: counts.size, largestShare: Math.max(...counts.values()) / samples };
  }, png.toString('base64'));
}

// The desktop game plays three levels into a folder of its own; plain `zip` packs its six saves,
// deflated, and the page's IMPORT SAVES takes the file: the page starts again on those saves.
async function importDeflatedBundle(page) {
  const work = await mkdtemp(join(tmpdir(), 'ringhop-bundle-'));
  try {
    const out = execFileSync(desktopGame, ['--headless', '--autoplay', '--seed', '3', '--runs', '3', '--quiet', '--summary',
                                           '--data-dir', join(work, 'data'), '--config-dir', join(work, 'config')]);
    const desktop = JSON.parse(out.toString().trim().split('\n').pop());
    const names = ['ccs_test_v1.dat', 'lls_test_v1.dat', 'vss_test_v1.dat', 'chlngs_test_v1.dat', 'osi_test_v1.dat', 'at_test_v1.dat'];
    const bundle = join(work, 'saves.zip');
    execFileSync('zip', ['-q', '-j', bundle, ...names.map(n => join(work, 'data', n))]);
    // The central directory's method of each file: 8 is deflate.
    const zip = await readFile(bundle);
    const methods = [];
    for (let at = zip.indexOf(Buffer.from([0x50, 0x4b, 0x01, 0x02])); at >= 0; at = zip.indexOf(Buffer.from([0x50, 0x4b, 0x01, 0x02]), at + 4))
      methods.push(zip.readUInt16LE(at + 10));
    check(methods.length === 6 && methods.every(m => m === 8), `plain zip deflates the six saves (methods ${methods})`);
    check(desktop.levelId !== (await summary(page)).levelId, `the desktop's saves differ from the page's (level index ${desktop.levelId})`);

    const tap = async text => {
      const e = (await page.evaluate(() => window.ringhop.ui())).find(x => x.text === text);
      if (e) await page.touchscreen.tap(e.x + e.width / 2, e.y + e.height / 2);
      return !!e;
    };
    await tap('SETTINGS');
    if (!await waitFor(page, uiShows, 'IMPORT SAVES', 5000, 'the settings panel offers IMPORT SAVES')) return;
    const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 10000 }), tap('IMPORT SAVES')]);
    await chooser.accept([bundle]);
    const installed = await waitFor(page, want => {
      try {
        const s = window.ringhopFirstFrame !== undefined && window.ringhop && window.ringhop.summary();
        return s && s.levelId === want.levelId && s.wallet === want.wallet;
      } catch { return false; }
    }, desktop, 30000, 'the page starts again on the imported saves');
    check(installed, `the deflated bundle is imported: wallet ${desktop.wallet}, level index ${desktop.levelId}`);
    check(!log.some(l => l.includes('the import was refused')), 'the import is not refused');
    if (installed) {
      await waitFor(page, uiShows, 'PLAY', 15000, 'the menu after the import');
      check(await page.evaluate(text => window.ringhop.ui().some(e => e.text === text), `Level ${desktop.levelId + 1}`),
            `after the import the menu shows Level ${desktop.levelId + 1}`);
    }
  } finally {
    await rm(work, { recursive: true, force: true });
  }
}

let page;
try {
  // A fresh profile: no saves yet. The first visit fetches the test's remote settings.
  page = await openPage();
  const t0 = Date.now();
  if (await started(page, '?seed=1&verbose&remote-config=remote-test.json')) {
    console.log(`     first frame ${Math.round(await page.evaluate(() => window.ringhopFirstFrame))} ms after navigation`);
    check(await waitFor(page, uiShows, 'PLAY', 15000, 'the menu shows PLAY'), 'the menu shows PLAY');
    check(await page.evaluate(() => window.ringhop.ui().some(e => e.text === 'Level 1')), 'a fresh profile starts at Level 1');
    const size = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
    check(size[0] === Math.round(412 * 2.625) && size[1] === Math.round(915 * 2.625),
          `the canvas is drawn in device pixels (${size[0]} x ${size[1]})`);

    // A touch on PLAY starts the level.
    const play = (await page.evaluate(() => window.ringhop.ui())).find(e => e.text === 'PLAY');
    await page.touchscreen.tap(play.x + play.width / 2, play.y + play.height / 2);
    check(await waitFor(page, text => !window.ringhop.ui().some(e => e.text === text), 'PLAY', 5000, 'the touch starts the run'),
          'a touch on PLAY starts the run');

    // A drag across half the screen turns the tower by about half of 250 degrees.
    const before = await page.evaluate(() => window.ringhop.yaw('Cylinder'));
    await page.touchscreen.touchStart(100, 600);
    for (let x = 100; x <= 306; x += 16) {
      await page.touchscreen.touchMove(x, 600);
      await new Promise(r => setTimeout(r, 16));
    }
    await new Promise(r => setTimeout(r, 100));
    const during = await page.evaluate(() => window.ringhop.yaw('Cylinder'));
    await page.touchscreen.touchEnd();
    const turned = ((before - during) % 360 + 360) % 360;
    check(turned > 100 && turned < 150, `the drag turns the tower (${before.toFixed(1)} -> ${during.toFixed(1)} degrees)`);

    const png = await page.screenshot({ type: 'png' });
    if (screenshotPath) await writeFile(screenshotPath, png);
    const facts = await pictureFacts(page, png);
    check(facts.width === Math.round(412 * 2.625) && facts.height === Math.round(915 * 2.625),
          `the screenshot has the phone's pixels (${facts.width} x ${facts.height})`);
    check(facts.colours >= 40 && facts.largestShare < 0.6,
          `the screenshot is a real picture (${facts.colours} colours, the commonest ${(facts.largestShare * 100).toFixed(0)}%)`);

    check(served.includes('/remote-test.json'), 'the remote settings are fetched from the page\'s server');
    check(await logShows('Fetch completed successfully!', 10000), 'the remote settings fetch completes');
    // ?verbose puts the information lines at the console's default level. The scene is drawn
    // multisampled into a buffer of the renderer's own, within its budget of pixels, and scaled
    // up to the canvas.
    const drawn = log.find(l => l.includes('renderer: the scene is drawn'));
    check(loggedAt(0, 'renderer: the scene is drawn').has('log'), `with ?verbose the log's information lines are shown (${drawn})`);
    const scene = /with (\d+) samples a pixel.* at (\d+)x(\d+), scaled up to (\d+)x(\d+)/.exec(drawn || '');
    check(scene && Number(scene[1]) > 1 && Number(scene[2]) * Number(scene[3]) <= 540 * 960 &&
          Number(scene[4]) === Math.round(412 * 2.625) && Number(scene[5]) === Math.round(915 * 2.625),
          'the scene is drawn multisampled within 540 x 960 pixels and scaled up to the canvas');
    check(!log.some(l => l.includes('no bold face')), 'the page has the bold face as well as the regular one');
    check(log.some(l => /text: the glyph atlas was baked in \d+ ms, to be kept in \/cache/.test(l)),
          'a first visit bakes the glyph atlas and keeps it');
    console.log(`     first visit took ${((Date.now() - t0) / 1000).toFixed(1)} s`);
  }

  // The bot climbs level 1; its coins and the next level are saved.
  const secondVisit = log.length;
  if (await started(page, '?autoplay&seed=1&ads=nofill')) {
    const levels = loggedAt(secondVisit, 'renderer: the scene is drawn');
    check(levels.size === 1 && levels.has('debug'), `without ?verbose the information lines are at the console's verbose level (${[...levels]})`);
    check(loggedAt(secondVisit, 'text: the glyph atlas came from the cache').size === 1,
          'a later visit takes the glyph atlas from the browser\'s storage instead of baking it');
    const climbed = await waitFor(page, () => {
      const s = window.ringhop.summary();
      return s.levelId >= 1 && s.currentCoin === 0;
    }, null, 90000, 'the bot finishes level 1');
    check(climbed, 'the bot finishes level 1');
    // The wallet counts up for a moment after the run; it is read once it holds still.
    let kept = await summary(page);
    for (let i = 0; i < 20; ++i) {
      await new Promise(r => setTimeout(r, 250));
      const s = await summary(page);
      if (s.wallet === kept.wallet && s.levelId === kept.levelId) break;
      kept = s;
    }
    check(kept.wallet > 0 && kept.levelId >= 1, `progress to keep: wallet ${kept.wallet}, level index ${kept.levelId}`);
    // A second for the saves to reach IndexedDB, then the tab dies without any goodbye.
    await new Promise(r => setTimeout(r, 1000));
    // The log stays on the console: the saves' folder holds the saves and no log file.
    const stored = await storedPaths(page, '/saves');
    check(stored.some(p => p.endsWith('/lls_test_v1.dat')) && !stored.some(p => p.includes('ringhop.log')),
          `IndexedDB holds the saves and no log file (${stored.filter(p => p.includes('.')).join(', ')})`);
    const cdp = await page.createCDPSession();
    const crashed = new Promise(resolve => page.once('error', resolve));
    cdp.send('Page.crash').catch(() => {});  // answers never: the page is gone
    await Promise.race([crashed, new Promise(r => setTimeout(r, 5000))]);

    page = await openPage();
    if (await started(page, '?seed=1')) {
      await waitFor(page, uiShows, 'PLAY', 15000, 'the menu comes back');
      const back = await summary(page);
      check(back.wallet === kept.wallet, `the wallet outlasts the crashed tab (${back.wallet})`);
      check(back.levelId === kept.levelId, `the level outlasts the crashed tab (index ${back.levelId})`);
      check(await page.evaluate(text => window.ringhop.ui().some(e => e.text === text), `Level ${kept.levelId + 1}`),
            `the menu shows Level ${kept.levelId + 1}`);
      // The banner comes up a few seconds after the start and lifts the menu and its panels
      // above its strip; the taps below wait for it, so that nothing moves under a finger.
      check(await waitFor(page, uiShows, 'AD', 15000, 'the banner shows'), 'the banner shows');
      // The settings panel offers the saves as a file, as a browser can.
      const tapText = async text => {
        const e = (await page.evaluate(() => window.ringhop.ui())).find(x => x.text === text);
        if (e) await page.touchscreen.tap(e.x + e.width / 2, e.y + e.height / 2);
        return !!e;
      };
      await tapText('SETTINGS');
      check(await waitFor(page, uiShows, 'EXPORT SAVES', 5000, 'the settings panel offers EXPORT SAVES') &&
            await page.evaluate(text => window.ringhop.ui().some(e => e.text === text), 'IMPORT SAVES'),
            'the settings panel offers the export and import of the saves');
      // The taps were gestures, so the browser lets the sound start: on the menu the music
      // plays and the ball's bounces sound. With SOUND off no effect sounds while the music goes
      // on; with MUSIC off too the speakers fall silent; the music comes back when it is on again.
      const sound = () => page.evaluate(() => window.ringhop.sound());
      const soundIs = (fn, what) => waitFor(page, `(${fn})(window.ringhop.sound())`, null, 10000, what);
      check(await soundIs(s => s.music > 0, 'the music plays') && await soundIs(s => s.effects > 0, 'the bounces sound'),
            'after a tap the menu\'s music and sounds play');
      await tapText('SOUND: ON');
      let effectsAfter = -1, musicAfter = 0;
      if (await soundIs(s => s.effects === 0, 'the effects stop')) {
        // Longer than the time between two bounces.
        for (let i = 0; i < 15; ++i) {
          const s = await sound();
          effectsAfter = Math.max(effectsAfter, s.effects);
          musicAfter = Math.max(musicAfter, s.music);
          await new Promise(r => setTimeout(r, 100));
        }
      }
      check(effectsAfter === 0 && musicAfter > 0, `with SOUND off no effect sounds and the music plays on (${effectsAfter}, ${musicAfter})`);
      await tapText('MUSIC: ON');
      check(await soundIs(s => s.music === 0 && s.peak === 0, 'silence'), 'with MUSIC off as well the speakers fall silent');
      await tapText('MUSIC: OFF');
      check(await soundIs(s => s.music > 0 && s.peak > 0, 'the music again'), 'with MUSIC on again the music comes back');
      await tapText('SOUND: OFF');
      await tapText('CLOSE');
      check(await page.evaluate(() => navigator.serviceWorker.ready.then(() => !!navigator.serviceWorker.controller)),
            'the service worker controls the page');

      // The server goes; the page reloads from the service worker's cache.
      await new Promise(resolve => {
        server.close(resolve);
        for (const s of sockets) s.destroy();
      });
      const response = await page.reload();
      check(response && response.fromServiceWorker(), 'offline, the page comes from the service worker');
      if (await waitFor(page, () => window.ringhopFirstFrame !== undefined, null, 30000, 'offline, the first frame is drawn')) {
        await waitFor(page, uiShows, 'PLAY', 15000, 'offline, the menu comes up');
        check((await summary(page)).wallet === kept.wallet, 'offline, the wallet is there');
        if (desktopGame) await importDeflatedBundle(page);
      }
    }
  }
} catch (e) {
  check(false, `the test ran through (${e && e.stack ? e.stack : e})`);
} finally {
  await browser.close().catch(() => {});
  server.close();
  await rm(profile, { recursive: true, force: true });
}

// What a player downloads: every file of the page the server handed out (the service worker
// fetched the rest of the page for offline play), gzipped as a server would send them.
const MAX_PAGE_GZIP = 800000;
{
  const sizes = [];
  for (const path of new Set(served.map(p => (p === '/' ? '/index.html' : p)))) {
    const file = join(pageDir, path);
    if (existsSync(file)) sizes.push([path.slice(1), gzipSync(await readFile(file), { level: 9 }).length]);
  }
  const total = sizes.reduce((sum, [, n]) => sum + n, 0);
  check(sizes.some(([f]) => f === 'ringhop.data') && sizes.some(([f]) => f === 'ringhop.wasm') && total <= MAX_PAGE_GZIP,
        `the page's files come to ${total} bytes gzipped, at most ${MAX_PAGE_GZIP} (${sizes.map(([f, n]) => `${f} ${n}`).join(', ')})`);
}

// A shader WebGL refuses, or any other drawing fault, is a logged error of the renderer's.
const errors = log.filter(l => l.startsWith('pageerror') || l.includes('Aborted') || l.startsWith('error: renderer'));
check(errors.length === 0, `no script errors in the page${errors.length ? ': ' + errors.join(' | ') : ''}`);
if (failures.length) {
  console.log('--- the page\'s console ---');
  for (const l of log.slice(-80)) console.log(l);
  process.exit(1);
}
console.log('web browser test passed');
