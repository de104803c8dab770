// A small W3C WebDriver client over fetch: just what our end-to-end tests use.
import { availableParallelism, loadavg } from 'node:os';

// Waits stretch on a machine busier than its cores (other builds and tests
// running beside this one): a wait that runs out there says the machine is
// slow, not that the app is wrong. DW_E2E_TIME_SCALE sets the factor outright.
export function waitScale() {
  const fixed = Number(process.env.DW_E2E_TIME_SCALE);
  if (fixed > 0) return fixed;
  return Math.min(4, Math.max(1, loadavg()[0] / availableParallelism()));
}
export class WebDriverSession {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  static async create(base, capabilities) {
    const res = await call(base, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } });
    return new WebDriverSession(base, (res.value && res.value.sessionId) || res.sessionId);
  }

  cmd(method, path, body) {
    return call(this.base, method, `/session/${this.id}${path}`, body).then((r) => r.value);
  }

  get(url) { return this.cmd('POST', '/url', { url }); }
  url() { return this.cmd('GET', '/url'); }
  title() { return this.cmd('GET', '/title'); }
  refresh() { return this.cmd('POST', '/refresh', {}); }
  execute(script, ...args) { return this.cmd('POST', '/execute/sync', { script, args }); }
  executeAsync(script, ...args) { return this.cmd('POST', '/execute/async', { script, args }); }
  screenshot() { return this.cmd('GET', '/screenshot').then((b64) => Buffer.from(b64, 'base64')); }
  windowRect() { return this.cmd('GET', '/window/rect'); }
  setWindowRect(rect) { return this.cmd('POST', '/window/rect', rect); }
  closeWindow() { return this.cmd('DELETE', '/window'); }
  async find(css) {
    const r = await this.cmd('POST', '/element', { using: 'css selector', value: css });
    return Object.values(r)[0];
  }
  async findAll(css) {
    const r = await this.cmd('POST', '/elements', { using: 'css selector', value: css });
    return r.map((e) => Object.values(e)[0]);
  }
  click(el) { return this.cmd('POST', `/element/${el}/click`, {}); }
  text(el) { return this.cmd('GET', `/element/${el}/text`); }
  sendKeysTo(el, text) { return this.cmd('POST', `/element/${el}/value`, { text }); }
  actions(actions) { return this.cmd('POST', '/actions', { actions }); }
  // Runs pointer steps (pointerMove, pointerDown, ...) with the mouse.
  mouse(steps) { return this.actions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: steps }]); }
  releaseActions() { return this.cmd('DELETE', '/actions'); }
  close() { return call(this.base, 'DELETE', `/session/${this.id}`).catch(() => {}); }
  // Switches into the frame of the element found by css (W3C: the element reference as found).
  async switchToFrame(css) {
    const ref = await this.cmd('POST', '/element', { using: 'css selector', value: css });
    return this.cmd('POST', '/frame', { id: ref });
  }
  switchToParentFrame() { return this.cmd('POST', '/frame/parent', {}); }

  // Presses keys with modifiers, e.g. pressKeys(['\uE009', 'k']) for Ctrl+K.
  async pressKeys(keys) {
    const down = keys.map((k) => ({ type: 'keyDown', value: k }));
    const up = [...keys].reverse().map((k) => ({ type: 'keyUp', value: k }));
    await this.actions([{ type: 'key', id: 'keyboard', actions: [...down, ...up] }]);
  }

  // Polls fn (a script returning a truthy value) until it holds.
  async waitFor(script, { timeout = 15000, interval = 100, args = [] } = {}) {
    const end = Date.now() + timeout * waitScale();
    let last;
    while (Date.now() < end) {
      try {
        last = await this.execute(script, ...args);
        if (last) return last;
      } catch (e) {
        last = e;
      }
      await new Promise((r) => setTimeout(r, interval));
    }
    throw new Error(`timed out waiting for: ${script} (last: ${last})`);
  }
}

export const Keys = { CONTROL: '\uE009', SHIFT: '\uE008', ENTER: '\uE007', ESCAPE: '\uE00C', ALT: '\uE00A' };

async function call(base, method, path, body) {
  const res = await fetch(base + path, {
    method,
    headers: body ? { 'Content-Type': 'application/json' } : undefined,
    body: body ? JSON.stringify(body) : undefined,
  });
  const json = await res.json().catch(() => ({}));
  if (!res.ok || (json.value && json.value.error)) {
    const v = json.value || {};
    throw new Error(`WebDriver ${method} ${path}: ${v.error || res.status} ${v.message || ''}`);
  }
  return json;
}
