// The web build's analytics in headless Chromium: a ClickHouse server of the test's own on
// 127.0.0.1 (as tests/analytics starts one, with add_http_cors_header so that a page may read
// its answers), the shipped schema, and the page's fetch posting the bot's events to it. The
// page's meta tag names the collector, as a studio's build does; a page served from this
// machine also takes ?analytics-collector for an address on this machine, and a page served
// under any other name leaves it out and posts nothing there.
//
//   node tests/web/browser-analytics.mjs PAGE_DIR SCHEMA.sql
//
// Exit code 77 (a skip for CTest) when Chromium, puppeteer-core or clickhouse-server is missing
// and CI is unset.

import { spawn } from 'node:child_process';
import { existsSync, openSync } from 'node:fs';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';

import { CHROMIUM, PAGE_TYPES, checker, chromiumArgs, pageFile, prerequisites } from './harness.mjs';

const [pageDir, schemaPath] = process.argv.slice(2);

const clickhouse = ['/usr/sbin/clickhouse-server', '/usr/bin/clickhouse-server'].find(p => existsSync(p));
const puppeteer = await prerequisites('web analytics test', pageDir,
                                      [[clickhouse, 'clickhouse-server is not installed (scripts/setup installs it)']]);
const { check, failures } = checker();
const sleep = ms => new Promise(r => setTimeout(r, ms));

// Ports the system hands out now, held together so that they differ.
async function freePorts(n) {
  const held = [];
  for (let i = 0; i < n; ++i) {
    const s = createServer();
    await new Promise(resolve => s.listen(0, '127.0.0.1', resolve));
    held.push(s);
  }
  const ports = held.map(s => s.address().port);
  await Promise.all(held.map(s => new Promise(resolve => s.close(resolve))));
  return ports;
}

const work = await mkdtemp(join(tmpdir(), 'ringhop-web-analytics-'));
const [httpPort, tcpPort] = await freePorts(2);
await writeFile(join(work, 'config.xml'), `<?xml version="1.0"?>
<yandex>
    <logger><level>warning</level><log>${work}/server.log</log><errorlog>${work}/error.log</errorlog></logger>
    <listen_host>127.0.0.1</listen_host>
    <http_port>${httpPort}</http_port>
    <tcp_port>${tcpPort}</tcp_port>
    <path>${work}/data/</path>
    <tmp_path>${work}/tmp/</tmp_path>
    <format_schema_path>${work}/format_schemas/</format_schema_path>
    <users_config>users.xml</users_config>
    <default_profile>default</default_profile>
    <default_database>default</default_database>
    <mark_cache_size>268435456</mark_cache_size>
    <timezone>UTC</timezone>
    <remote_servers>
        <ringhop><shard><replica><host>127.0.0.1</host><port>${tcpPort}</port></replica></shard></ringhop>
    </remote_servers>
</yandex>
`);
await writeFile(join(work, 'users.xml'), `<?xml version="1.0"?>
<yandex>
    <profiles><default><add_http_cors_header>1</add_http_cors_header></default></profiles>
    <users><default><password></password><networks><ip>127.0.0.1</ip></networks><profile>default</profile><quota>default</quota></default></users>
    <quotas><default></default></quotas>
</yandex>
`);
const consoleFile = openSync(join(work, 'console.log'), 'w');
const server = spawn(clickhouse, [`--config-file=${join(work, 'config.xml')}`], { stdio: ['ignore', consoleFile, consoleFile] });
let serverExited = false;
server.on('exit', () => { serverExited = true; });

const chUrl = `http://127.0.0.1:${httpPort}/`;
async function sql(text) {
  const r = await fetch(`${chUrl}?output_format_json_quote_64bit_integers=0`, { method: 'POST', body: text });
  const body = await r.text();
  if (!r.ok) throw new Error(`ClickHouse answered ${r.status} to ${text}: ${body}`);
  return body;
}
async function rowsOf(query) {
  return (await sql(`${query} FORMAT JSONEachRow`)).split('\n').filter(l => l).map(l => JSON.parse(l));
}

async function serverUp() {
  for (const end = Date.now() + 30000; Date.now() < end; await sleep(100)) {
    if (serverExited) return false;
    try {
      if ((await fetch(`${chUrl}ping`)).ok) return true;
    } catch {}
  }
  return false;
}

// The page's server, reached as 127.0.0.1 and, through Chromium's resolver, as ringhop.test:
// the same files under a name that is not this machine's. Its index.html names, in the meta
// tag a build writes, the collector of `published` for the name it was asked under.
const requests = [];
const published = {};
const sockets = new Set();
const attribute = text => text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const pages = createServer(async (req, res) => {
  const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const file = pageFile(pageDir, path);
  if (!file) {
    res.writeHead(403);
    return res.end();
  }
  try {
    let body = await readFile(file);
    const name = (req.headers.host || '').replace(/:\d+$/, '');
    if (file.endsWith('index.html') && published[name] !== undefined)
      body = body.toString().replace(/(<meta name="ringhop-analytics-collector" content=")[^"]*"/, `$1${attribute(published[name])}"`);
    res.writeHead(200, { 'Content-Type': PAGE_TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
    res.end(body);
  } catch {
    res.writeHead(404);
    res.end();
  }
});
// An address on this machine that must hear nothing: it takes whatever comes, as a collector
// would, so that a post that should not have been made is counted rather than refused.
const decoyHits = [];
const decoy = createServer((req, res) => {
  decoyHits.push(req.url);
  req.resume();
  res.writeHead(200, { 'Access-Control-Allow-Origin': '*' });
  res.end();
});
pages.on('connection', s => {
  sockets.add(s);
  s.on('close', () => sockets.delete(s));
});

let browser;
const log = [];
try {
  if (!check(await serverUp(), 'clickhouse-server answers on 127.0.0.1')) {
    console.log(await readFile(join(work, 'console.log'), 'utf8').catch(() => ''));
    console.log(await readFile(join(work, 'error.log'), 'utf8').catch(() => ''));
    throw new Error('no server');
  }
  const schema = (await readFile(schemaPath, 'utf8')).split('\n').map(l => l.replace(/--.*$/, '')).join('\n');
  for (const statement of schema.split(';')) if (statement.trim()) await sql(statement);

  await new Promise(resolve => pages.listen(0, '127.0.0.1', resolve));
  const port = pages.address().port;
  // Every name but this machine's goes nowhere; ringhop.test is the page's server.
  const args = chromiumArgs(['--host-resolver-rules=MAP ringhop.test 127.0.0.1, MAP * ~NOTFOUND, EXCLUDE 127.0.0.1']);
  browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, userDataDir: join(work, 'profile'), args,
                                     protocolTimeout: 120000 });
  async function openPage() {
    const page = await browser.newPage();
    await page.emulate({ viewport: { width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true },
                         userAgent: await browser.userAgent() });
    page.on('console', m => log.push(`${m.type()}: ${m.text()}`));
    page.on('pageerror', e => log.push(`pageerror: ${e.message}`));
    page.on('request', r => requests.push(r.url()));
    return page;
  }
  async function waitFor(page, fn, timeout, what) {
    try {
      await page.waitForFunction(fn, { timeout, polling: 100 });
      return true;
    } catch {
      return check(false, `${what} (waited ${timeout / 1000} s)`);
    }
  }
  const finishedLevel1 = () => window.ringhop && window.ringhop.summary().levelId >= 1;
  const collector = `${chUrl}?query=${encodeURIComponent('INSERT INTO ringhop.events_buffer FORMAT JSONEachRow')}`;
  await new Promise(resolve => decoy.listen(0, '127.0.0.1', resolve));
  const decoyUrl = `http://127.0.0.1:${decoy.address().port}/`;
  const played = '?autoplay&seed=1&ads=nofill&analytics-collector=';

  // Plays level 1 on a fresh page (each name has storage of its own, so an install of its own)
  // and gives its events a moment beyond the first retry, which a post whose answer the page
  // could not read would bring; the console lines of the visit.
  async function visit(url) {
    const page = await openPage();
    const from = log.length;
    await page.goto(url);
    const done = await waitFor(page, finishedLevel1, 90000, `the bot finishes level 1 at ${new URL(url).host}`);
    await sleep(2500);
    await page.close();
    return done ? log.slice(from) : null;
  }

  // A published page: its meta tag's collector is the one used, and the query string's address,
  // though on this machine, is left out with a warning.
  published['ringhop.test'] = collector;
  const away = await visit(`http://ringhop.test:${port}/${played}${encodeURIComponent(decoyUrl)}`);
  if (away)
    check(away.some(l => l.includes('?analytics-collector is taken only')), 'a page under another name says why it leaves ?analytics-collector out');
  // A page served from this machine takes the query string's address over its meta tag's.
  published['127.0.0.1'] = decoyUrl;
  const here = await visit(`http://127.0.0.1:${port}/${played}${encodeURIComponent(collector)}`);
  check(decoyHits.length === 0 && !requests.some(u => u.startsWith(decoyUrl)),
        `nothing is posted to the address that was not to be taken (${decoyHits.length} posts)`);

  if (away && here) {
    // The buffer would write its rows out within a minute; the test asks for it now.
    await sql('OPTIMIZE TABLE ringhop.events_buffer');
    const rows = await rowsOf("SELECT event, platform, toString(install_id) AS install, toString(session_id) AS session, seq, " +
                              "version, visitParamExtractString(params, 'level_id') AS level FROM ringhop.events ORDER BY install, seq");
    const installs = new Map();
    for (const r of rows) installs.set(r.install, [...(installs.get(r.install) || []), r]);
    check(installs.size === 2, `both pages' rows arrive, each page an install of its own (${installs.size} installs, ${rows.length} rows)`);
    check(rows.length > 0 && rows.every(r => r.platform === 'web' && r.version !== ''), 'every row from platform "web", with the version');
    for (const [install, own] of installs) {
      check(own.some(r => r.event === 'Level_Completed' && r.level === '1') && new Set(own.map(r => r.session)).size === 1,
            `install ${install.slice(0, 8)}: one session, level 1 completed`);
      // Every event once, from 1: a post the page could not read the answer to would be sent again.
      check(own.every((r, i) => r.seq === i + 1), `install ${install.slice(0, 8)}: each event once, none missing (seq ${own.map(r => r.seq).join(',')})`);
    }
    check(!log.some(l => /CORS|analytics:/.test(l)), 'the pages read the server\'s answers (no CORS or analytics error)');
  }
} catch (e) {
  check(false, `the test ran through (${e && e.stack ? e.stack : e})`);
} finally {
  if (browser) await browser.close().catch(() => {});
  pages.close();
  decoy.close();
  for (const s of sockets) s.destroy();
  if (!serverExited) {
    const gone = new Promise(resolve => server.once('exit', resolve));
    server.kill('SIGTERM');
    const timer = setTimeout(() => server.kill('SIGKILL'), 10000);
    await gone;
    clearTimeout(timer);
  }
  if (failures.length) console.log(`the server's logs are kept in ${work}`);
  else await rm(work, { recursive: true, force: true });
}

const errors = log.filter(l => l.startsWith('pageerror') || l.includes('Aborted'));
check(errors.length === 0, `no script errors in the page${errors.length ? ': ' + errors.join(' | ') : ''}`);
if (failures.length) {
  console.log('--- the page\'s console ---');
  for (const l of log.slice(-60)) console.log(l);
  process.exit(1);
}
console.log('web analytics test passed');
