// The per-installation device id sent with the proxy's token request, kept
// in the web view's local storage. Where storage or random UUIDs are not
// available, every call makes a new "session-" id and nothing is stored.
import { randomUuid } from './randomUuid';

export const DEVICE_ID_KEY = 'driftwell_device_id';

function sessionId(): string {
  return `session-${randomUuid() ?? String(Date.now())}`;
}

export function getDeviceId(): string {
  try {
    const storage = globalThis.localStorage;
    const stored = storage.getItem(DEVICE_ID_KEY);
    if (stored) return stored;
    const id = randomUuid();
    if (!id) return sessionId();
    storage.setItem(DEVICE_ID_KEY, id);
    return id;
  } catch {
    return sessionId();
  }
}

/** The platform word of the token request, from the user-agent text. */
export function detectPlatform(userAgent: string | undefined = globalThis.navigator?.userAgent): string {
  const ua = (userAgent ?? '').toLowerCase();
  if (ua.includes('windows')) return 'windows';
  if (ua.includes('mac os')) return 'macos';
  if (ua.includes('linux')) return 'linux';
  return 'desktop';
}
