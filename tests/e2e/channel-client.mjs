// Scripts run inside the page that speak the command channel directly, the
// way the page's bridge does, and record the host's events.

// An async WebDriver script: calls one command, answers {ok, value|bytes|message}.
export const CALL = `
  const [command, args, done] = arguments;
  const url = 'ipc://localhost/' + encodeURIComponent(command) + '?key=' + encodeURIComponent(window.__DW_IPC_KEY__) + '&kind=json';
  fetch(url, { method: 'POST', body: JSON.stringify(args ?? {}) })
    .then(async (r) => {
      const type = r.headers.get('Content-Type') || '';
      if (r.status !== 200) return done({ ok: false, message: await r.text() });
      if (type.startsWith('application/json')) return done({ ok: true, value: await r.json() });
      const bytes = new Uint8Array(await r.arrayBuffer());
      done({ ok: true, bytes: bytes.length });
    })
    .catch((e) => done({ ok: false, message: String(e) }));
`;

// Sync script: starts recording every host event in window.__dwEvents. The
// recorder stays in front of whatever handler the page installs later (the
// bridge installs its own on each new subscription).
export const RECORD_EVENTS = `
  if (!window.__dwEvents) {
    window.__dwEvents = [];
    let inner = window.__DW_IPC_EVENT__;
    const record = (name, payload) => {
      window.__dwEvents.push({ name, payload });
      if (inner) inner(name, payload);
    };
    Object.defineProperty(window, '__DW_IPC_EVENT__', {
      configurable: true,
      get: () => record,
      set: (next) => {
        if (next !== record) inner = next;
      },
    });
  }
  return true;
`;

export async function callCommand(session, command, args) {
  return session.executeAsync(CALL, command, args);
}
