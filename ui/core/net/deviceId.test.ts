import { afterEach, describe, expect, it, vi } from 'vitest';
import { DEVICE_ID_KEY, detectPlatform, getDeviceId } from './deviceId';
import { randomUuid, uuidFromBytes } from './randomUuid';

const V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('randomUuid', () => {
  it('builds a version-4 UUID from getRandomValues when randomUUID is missing', () => {
    const getRandomValues = <T extends ArrayBufferView | null>(a: T): T => {
      crypto.getRandomValues(a as unknown as Uint8Array<ArrayBuffer>);
      return a;
    };
    const id = randomUuid({ getRandomValues });
    expect(id).toMatch(V4);
  });

  it('sets the version and variant bits whatever the random bytes', () => {
    expect(uuidFromBytes(new Uint8Array(16).fill(0xff))).toBe('ffffffff-ffff-4fff-bfff-ffffffffffff');
    expect(uuidFromBytes(new Uint8Array(16))).toBe('00000000-0000-4000-8000-000000000000');
  });

  it('gives null without any random generator', () => {
    expect(randomUuid({})).toBeNull();
  });
});

describe('getDeviceId', () => {
  it('creates one id and keeps it', () => {
    const id = getDeviceId();
    expect(id).toMatch(V4);
    expect(localStorage.getItem(DEVICE_ID_KEY)).toBe(id);
    expect(getDeviceId()).toBe(id);
  });

  it('makes a new session id on every call when storage is unavailable', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    const a = getDeviceId();
    const b = getDeviceId();
    expect(a).toMatch(/^session-/);
    expect(a).not.toBe(b);
  });

  it('falls back to the time where the system has no random generator', () => {
    vi.stubGlobal('crypto', undefined);
    vi.spyOn(Date, 'now').mockReturnValue(1234);
    expect(getDeviceId()).toBe('session-1234');
    expect(localStorage.getItem(DEVICE_ID_KEY)).toBeNull();
  });
});

describe('detectPlatform', () => {
  const cases: [string | undefined, string][] = [
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'windows'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', 'macos'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', 'linux'],
    ['Mozilla/5.0 (X11; FreeBSD amd64)', 'desktop'],
    ['', 'desktop'],
  ];
  it.each(cases)('%s -> %s', (ua, platform) => {
    expect(detectPlatform(ua)).toBe(platform);
  });
});
