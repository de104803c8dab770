// Starts the real host under WebKitWebDriver with its own HOME and XDG folders,
// so no test touches the user's data. Expects to run under xvfb-run.
//
// Helpers for what a page hands to the desktop:
//   readClipboard()                  the X clipboard's text (xclip), '' when empty
//   openedUrls(home)                 the URLs the app gave the system opener, in order;
//                                    every test HOME registers a recorder as the
//                                    handler of http, https and mailto links, so
//                                    nothing reaches a real browser
//   waitForOpenedUrls(home, n)       the same, once at least n are recorded
//   setInputFiles(session, selector, files)
//                                    hands files ({ name, text, type? }) to a page's
//                                    <input type=file>, as a choice in the file
//                                    chooser would, with the input and change events
//   startNotificationBus()           a private session bus with a recording desktop
//                                    notification service; its env goes to launchApp
import { execFileSync, spawn } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { chmodSync, mkdtempSync, mkdirSync, readFileSync, readdirSync, writeFileSync, existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { WebDriverSession, waitScale } from './webdriver.mjs';
export { waitScale };
import { resolveConfig } from '../../tools/config/resolve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, '..', '..');
export const testBuild = resolve(repoRoot, process.env.DW_TEST_BUILD || 'build/test');
export const hostBinary = process.env.DW_HOST_BINARY || join(testBuild, 'driftwell');
export const shotsDir = join(testBuild, 'e2e-shots');
export const appOrigin = 'driftwell://localhost';

export function freePort() {
  return new Promise((res, rej) => {
    const srv = createServer();
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => res(port));
    });
    srv.on('error', rej);
  });
}

// A fresh per-test home with the XDG folders the host uses.
export function makeHome(name = 'dw-e2e-') {
  const home = mkdtempSync(join(tmpdir(), name));
  for (const d of ['.local/share', '.cache', '.config', 'Downloads']) mkdirSync(join(home, d), { recursive: true });
  writeFileSync(join(home, '.config', 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
  installUrlRecorder(home);
  return home;
}

const URL_SCHEMES = ['http', 'https', 'mailto'];
const openedLog = (home) => join(home, 'opened-urls.log');

// The home's default handler of web and mail links: a script that appends
// each URL it is given to opened-urls.log (GIO reads mimeapps.list and the
// .desktop file from the home's XDG folders).
function installUrlRecorder(home) {
  const script = join(home, 'record-url.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedLog(home)}'\n`);
  chmodSync(script, 0o755);
  const apps = join(home, '.local/share/applications');
  mkdirSync(apps, { recursive: true });
  writeFileSync(
    join(apps, 'dw-url-recorder.desktop'),
    ['[Desktop Entry]', 'Type=Application', 'Name=URL recorder', `Exec=${script} %u`, 'NoDisplay=true',
      `MimeType=${URL_SCHEMES.map((s) => `x-scheme-handler/${s};`).join('')}`, ''].join('\n'),
  );
  writeFileSync(
    join(home, '.config', 'mimeapps.list'),
    ['[Default Applications]', ...URL_SCHEMES.map((s) => `x-scheme-handler/${s}=dw-url-recorder.desktop`), ''].join('\n'),
  );
}

export function openedUrls(home) {
  return existsSync(openedLog(home)) ? readFileSync(openedLog(home), 'utf8').split('\n').filter(Boolean) : [];
}

export async function waitForOpenedUrls(home, count, timeout = 10000) {
  const end = Date.now() + timeout * waitScale();
  for (;;) {
    const urls = openedUrls(home);
    if (urls.length >= count || Date.now() > end) return urls;
    await new Promise((r) => setTimeout(r, 100));
  }
}

/**
 * Runs an async page function with values from the page's test hooks.
 * `paths` name them from window: "__DW_TEST_LIBRARY__.stores" is that hook's
 * stores, handed over once the hook's ready() has resolved; a bare
 * "__DW_TEST_DATA__" is the hook itself. `args` follow the hook values.
 * Answers the function's value; a failure in the page throws here with the
 * page's stack.
 */
export async function runInPage(session, paths, body, ...args) {
  const roots = [...new Set(paths.map((p) => p.split('.')[0]))];
  const awaited = [...new Set(paths.filter((p) => p.endsWith('.stores')).map((p) => p.split('.')[0]))];
  await session.waitFor(`return ${roots.map((r) => `!!window.${r}`).join(' && ')}`);
  const r = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
    const args = Array.from(arguments).slice(0, -1);
    (async () => {
      for (const root of ${JSON.stringify(awaited)}) await window[root].ready();
      const values = ${JSON.stringify(paths)}.map((p) => p.split('.').reduce((o, k) => o[k], window));
      return await (${body})(...values, ...args);
    })().then((value) => done({ value }), (e) => done({ error: String((e && e.stack) || e) }));`,
    ...args,
  );
  if (r.error) throw new Error(r.error);
  return r.value;
}

// The clipboard of the X display the test runs on.
export function readClipboard() {
  try {
    return execFileSync('xclip', ['-selection', 'clipboard', '-o'], { encoding: 'utf8', timeout: 5000, stdio: ['ignore', 'pipe', 'ignore'] });
  } catch {
    return ''; // nothing owns the clipboard
  }
}

export async function setInputFiles(session, selector, files) {
  const done = await session.execute(
    `const [selector, files] = arguments;
     const input = document.querySelector(selector);
     if (!input || input.type !== 'file') throw new Error('no file input ' + selector);
     const list = new DataTransfer();
     for (const f of files) list.items.add(new File([f.text], f.name, { type: f.type || 'application/octet-stream' }));
     input.files = list.files;
     // Counted before the events: a page may empty the input as it reads.
     const taken = input.files.length;
     input.dispatchEvent(new Event('input', { bubbles: true }));
     input.dispatchEvent(new Event('change', { bubbles: true }));
     return taken;`,
    selector,
    files,
  );
  if (done !== files.length) throw new Error(`${selector} took ${done} of ${files.length} files`);
}

export function homeEnv(home) {
  return {
    HOME: home,
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_CONFIG_HOME: join(home, '.config'),
  };
}

// The test build's data folder, named after the demo profile's identifier.
export const dataFolderName = resolveConfig('demo').identity.identifier;

export function storeFile(home) {
  return join(home, '.local/share', dataFolderName, 'app-data.json');
}

/** A fresh home whose store file already holds these persisted stores: { key: state }. */
export function homeWithStores(entries) {
  const home = makeHome();
  const file = storeFile(home);
  mkdirSync(dirname(file), { recursive: true });
  const records = Object.entries(entries).map(([key, state]) => [key, JSON.stringify({ state, version: 0 })]);
  writeFileSync(file, JSON.stringify(Object.fromEntries(records)));
  return home;
}

/** A fresh home whose store file already holds these settings (the `state` of their envelope). */
export function homeWithSettings(settings) {
  return homeWithStores({ 'driftwell-settings-v1': settings });
}

/** The state a persisted store last wrote under `key` in the home's store file, or undefined. */
export function storedState(home, key) {
  const text = JSON.parse(readFileSync(storeFile(home), 'utf8'))[key];
  return text === undefined ? undefined : JSON.parse(text).state;
}

/**
 * Runs an async page function with the personal and library stores of a test
 * build (one object, by store name) once they have loaded; answers its value.
 */
export async function withStores(session, body) {
  await session.waitFor('return !!window.__DW_TEST__ && !!window.__DW_TEST_LIBRARY__');
  const result = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    (async () => {
      await window.__DW_TEST__.ready();
      await window.__DW_TEST_LIBRARY__.ready();
      return await (${body})({ ...window.__DW_TEST__.stores, ...window.__DW_TEST_LIBRARY__.stores });
    })().then((value) => done({ value }), (e) => done({ error: String((e && e.stack) || e) }));
  `);
  if (result.error !== undefined) throw new Error(`page function failed: ${result.error}`);
  return result.value;
}

async function waitForDriver(base, child, timeout = 15000) {
  const end = Date.now() + timeout * waitScale();
  while (Date.now() < end) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
    try {
      const r = await fetch(`${base}/status`);
      if (r.ok) return;
    } catch {}
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('WebKitWebDriver did not start');
}

// Opens the app. Returns { session, home, close }.
export async function launchApp({ home = makeHome(), env = {}, binary = hostBinary, waitForPage = true } = {}) {
  if (!existsSync(binary)) throw new Error(`host not built: ${binary}`);
  const port = await freePort();
  const childEnv = {
    ...process.env,
    ...homeEnv(home),
    NO_AT_BRIDGE: '1',
    GTK_A11Y: 'none',
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
    LIBGL_ALWAYS_SOFTWARE: '1',
    ...env,
  };
  const log = [];
  // Its own process group, so closing ends the driver and the app it started.
  const child = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: childEnv,
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  });
  const killGroup = (signal) => {
    try {
      process.kill(-child.pid, signal);
    } catch {}
  };
  child.stdout.on('data', (d) => log.push(String(d)));
  child.stderr.on('data', (d) => log.push(String(d)));
  const base = `http://127.0.0.1:${port}`;
  let session;
  try {
    await waitForDriver(base, child);
    session = await WebDriverSession.create(base, {
      'webkitgtk:browserOptions': { binary, args: ['--automation'] },
    });
    if (waitForPage) await session.waitFor('return !!document.querySelector("#root") && document.querySelector("#root").children.length > 0');
  } catch (e) {
    killGroup('SIGKILL');
    throw new Error(`${e.message}\n--- driver log ---\n${log.join('').slice(-4000)}`);
  }
  return {
    session,
    home,
    log,
    // The driver's process group: the app and its web processes are in it.
    group: child.pid,
    async close() {
      // Close the window as a user would and let the app end by itself: it
      // saves what the page still writes before it quits.
      await closeAppWindow(session, child.pid);
      // A command still pending in the driver (a stalled screenshot) can hold
      // the session's end; don't wait for it for long.
      await Promise.race([session.close(), new Promise((r) => setTimeout(r, 3000))]);
      killGroup('SIGTERM');
      const exited = new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
      const timer = setTimeout(() => killGroup('SIGKILL'), 3000);
      await exited;
      clearTimeout(timer);
      await new Promise((r) => setTimeout(r, 200));
    },
  };
}

// The processes whose parent is `pid` (the app that WebKitWebDriver started).
function childPids(pid) {
  const out = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) out.push(Number(entry));
    } catch {}
  }
  return out;
}

// Closes the app's window through WebDriver and waits (bounded) until the app
// process has ended. A window already closed, or a driver that does not
// answer, only shortens the wait.
export async function closeAppWindow(session, driverPid, timeout = 8000) {
  const apps = childPids(driverPid);
  await Promise.race([session.closeWindow().catch(() => {}), new Promise((r) => setTimeout(r, 3000))]);
  const end = Date.now() + timeout * waitScale();
  const alive = (pid) => {
    try {
      return !readFileSync(`/proc/${pid}/stat`, 'utf8').includes(') Z ');
    } catch {
      return false;
    }
  };
  while (apps.some(alive) && Date.now() < end) {
    await new Promise((r) => setTimeout(r, 50));
  }
}

// The sidebar's board list draws only the rows in view: this scrolls it from
// the top to the end, a page at a time, and answers the link of every row in
// list order, then scrolls it back to the top.
const SIDEBAR_BOARD_LINKS = `
  const done = arguments[arguments.length - 1];
  const area = document.querySelector('[data-testid=sidebar-boards]');
  if (!area) return done([]);
  const seen = new Map();
  const frames = (n, f) => (n === 0 ? f() : requestAnimationFrame(() => frames(n - 1, f)));
  let pages = 0;
  const step = () => {
    for (const li of area.querySelectorAll('li[data-index]')) {
      const a = li.querySelector('a');
      if (a) seen.set(Number(li.dataset.index), a.getAttribute('href'));
    }
    if (area.scrollTop + area.clientHeight >= area.scrollHeight - 1 || ++pages > 500) {
      area.scrollTop = 0;
      return done([...seen].sort((x, y) => x[0] - y[0]).map(([, href]) => href));
    }
    area.scrollTop += Math.max(1, area.clientHeight - 20);
    frames(2, step);
  };
  area.scrollTop = 0;
  frames(2, step);
`;
export const sidebarBoardLinks = (session) => session.executeAsync(SIDEBAR_BOARD_LINKS);

/** Brings the window to its smallest size (800 by 600) and waits until the page has that viewport. */
export async function atSmallestWindow(session) {
  await session.setWindowRect({ width: 800, height: 600 });
  await session.waitFor('return innerWidth <= 800 && innerHeight <= 600 && innerHeight > 500');
}

// Saves a screenshot of the page. WebKitWebDriver's own screenshot can wait
// for ever once the page has settled under Xvfb, so after a few seconds the
// X screen is captured instead (ImageMagick's import).
export async function saveShot(session, name) {
  mkdirSync(shotsDir, { recursive: true });
  const file = join(shotsDir, `${name}.png`);
  const shot = await Promise.race([
    session.screenshot().catch(() => null),
    new Promise((r) => setTimeout(() => r(null), 4000)),
  ]);
  if (shot) writeFileSync(file, shot);
  else {
    const r = await session.windowRect().catch(() => null);
    const crop = r ? ['-crop', `${r.width}x${r.height}+${Math.max(0, r.x)}+${Math.max(0, r.y)}`, '+repage'] : [];
    execFileSync('import', ['-window', 'root', ...crop, file]);
  }
  return file;
}

// Every port the test build talks to must be answered by the fixture of this
// run: another checkout testing on the same machine would otherwise serve our
// app (or ours its app) without anyone noticing.
export async function checkFixtureRun(runId, ports = Object.values(resolveConfig('demo').hosts).map((h) => h.port)) {
  for (const port of ports) {
    let answer;
    try {
      answer = await (await fetch(`http://127.0.0.1:${port}/__run`)).json();
    } catch (e) {
      throw new Error(`port ${port} of the test build: no fixture answers (${e.message})`);
    }
    if (answer?.runId !== runId) {
      throw new Error(`port ${port} of the test build is answered by another fixture (run ${answer?.runId ?? 'unknown'}, ours ${runId})`);
    }
  }
}

function checkRunHeader(response, runId) {
  const answered = response.headers.get('x-fixture-run');
  if (answered !== runId) throw new Error(`the fixture's control port is answered by another fixture (run ${answered}, ours ${runId})`);
  return response;
}

// Starts the loopback fixture on the demo profile's fixed ports (the test
// build of the host is compiled against them), under a fresh run id that
// every port is checked to answer. Returns { control, stop }.
export async function startFixture(extraArgs = []) {
  const runId = randomUUID();
  const child = spawn(process.execPath, [join(repoRoot, 'tests/fixtures/server.mjs'), '--run-id', runId, ...extraArgs], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const err = [];
  child.stderr.on('data', (d) => err.push(String(d)));
  const ready = await new Promise((res, rej) => {
    let out = '';
    const timer = setTimeout(() => rej(new Error(`fixture did not start: ${err.join('')}`)), 20000);
    child.stdout.on('data', (d) => {
      out += String(d);
      const line = out.split('\n').find((l) => l.startsWith('fixture ready'));
      if (line) {
        clearTimeout(timer);
        res(JSON.parse(line.slice('fixture ready'.length).trim()));
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      rej(new Error(`fixture exited with ${code}: ${err.join('')}`));
    });
  });
  const control = `http://127.0.0.1:${ready.control}/__control`;
  try {
    await checkFixtureRun(runId);
  } catch (e) {
    child.kill('SIGTERM');
    throw e;
  }
  return {
    ports: ready.ports,
    control,
    runId,
    async counts() {
      return checkRunHeader(await fetch(`${control}/counts`), runId).json();
    },
    async post(path, body) {
      const r = await fetch(`${control}/${path}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(body ?? {}),
      });
      return checkRunHeader(r, runId).json().catch(() => ({}));
    },
    // Releases stalled downloads once they have stalled: a request still on
    // its way to the fixture is waited for (bounded), not missed.
    async releaseStalled({ path = '', count = 1 } = {}, timeout = 15000) {
      const end = Date.now() + timeout;
      let released = 0;
      while (released < count) {
        released += (await this.post('release', { path, count: count - released })).released ?? 0;
        if (released >= count || Date.now() > end) break;
        await new Promise((r) => setTimeout(r, 100));
      }
      return released;
    },
    async stop() {
      child.kill('SIGTERM');
      await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
    },
  };
}

// A private session bus (its own dbus-daemon, no services to start) with the
// test build's recording notification service on it. Give `env` to
// launchApp; `notifications()` lists what the service was sent, in order
// ({ app, icon, summary, body, actions, hints: [hint names] }).
export async function startNotificationBus() {
  const dir = mkdtempSync(join(tmpdir(), 'dw-bus-'));
  const config = join(dir, 'bus.conf');
  writeFileSync(
    config,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=${dir}</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>\n`,
  );
  const firstLine = (child, what, match) =>
    new Promise((res, rej) => {
      let out = '';
      const err = [];
      const timer = setTimeout(() => rej(new Error(`${what} did not start: ${err.join('')}`)), 10000);
      child.stderr.on('data', (d) => err.push(String(d)));
      child.stdout.on('data', (d) => {
        out += String(d);
        const line = out.split('\n').find(match);
        if (line) {
          clearTimeout(timer);
          res(line.trim());
        }
      });
      child.on('exit', (code) => {
        clearTimeout(timer);
        rej(new Error(`${what} exited with ${code}: ${err.join('')}`));
      });
    });
  const daemon = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const stops = [daemon];
  const stop = async () => {
    for (const child of stops.reverse()) {
      if (child.exitCode !== null) continue;
      child.kill('SIGTERM');
      await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
    }
  };
  try {
    const address = await firstLine(daemon, 'dbus-daemon', (l) => l.startsWith('unix:'));
    const log = join(dir, 'notifications.jsonl');
    const recorder = spawn(join(testBuild, 'dw-notification-recorder'), [log], {
      env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    stops.push(recorder);
    await firstLine(recorder, 'the notification recorder', (l) => l === 'ready');
    const notifications = () =>
      existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)) : [];
    return {
      env: { DBUS_SESSION_BUS_ADDRESS: address },
      notifications,
      async waitForNotifications(count, timeout = 10000) {
        const end = Date.now() + timeout * waitScale();
        for (;;) {
          const list = notifications();
          if (list.length >= count || Date.now() > end) return list;
          await new Promise((r) => setTimeout(r, 100));
        }
      },
      stop,
    };
  } catch (e) {
    await stop();
    throw e;
  }
}
