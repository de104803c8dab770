// Native events. The host calls window.__DW_IPC_EVENT__(name, payload) in
// every window's page; the payload goes to each listener of that name.
import { invoke } from './ipc';

type Handler = (payload: unknown) => void;

const listeners = new Map<string, Map<number, Handler>>();
let nextId = 1;

function dispatch(event: string, payload: unknown): void {
  const byId = listeners.get(event);
  if (!byId) return;
  for (const handler of [...byId.values()]) {
    try {
      handler(payload);
    } catch (error) {
      // One listener's failure must not keep the event from the others.
      setTimeout(() => {
        throw error;
      });
    }
  }
}

function install(): void {
  if (typeof window !== 'undefined' && window.__DW_IPC_EVENT__ !== dispatch) window.__DW_IPC_EVENT__ = dispatch;
}
install();

/**
 * Listens to a native event ("downloads://progress", ...). Resolves, once the
 * host has registered the listener, with the function that removes it.
 */
export async function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<() => void> {
  install();
  const id = nextId++;
  let byId = listeners.get(event);
  if (!byId) {
    byId = new Map();
    listeners.set(event, byId);
  }
  byId.set(id, handler as Handler);
  try {
    await invoke('event|listen', { event, handler: id });
  } catch (error) {
    byId.delete(id);
    throw error;
  }
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    const current = listeners.get(event);
    current?.delete(id);
    if (current?.size === 0) listeners.delete(event);
    invoke('event|unlisten', { event, eventId: id }).catch(() => {});
  };
}
