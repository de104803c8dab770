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

// Sync script: starts recording every host event in window.__dwEvents.
export const RECORD_EVENTS = `
  if (!window.__dwEvents) {
    window.__dwEvents = [];
    const previous = window.__DW_IPC_EVENT__;
    window.__DW_IPC_EVENT__ = (name, payload) => {
      window.__dwEvents.push({ name, payload });
      if (previous) previous(name, payload);
    };
  }
  return true;
`;

export async function callCommand(session, command, args) {
  return session.executeAsync(CALL, command, args);
}
