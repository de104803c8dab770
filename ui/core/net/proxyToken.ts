// The proxy's short-lived access token. One token request at a time is
// shared by every caller that waits; a token is used until 120 s before the
// end the proxy announced, and always for at least 60 s after it arrived,
// unless the proxy refuses it first (it restarted or revoked it).
import { detectPlatform } from './deviceId';
import { proxyBaseUrl } from './proxyEndpoint';
import type { FetchFunction } from './fetchFunction';

export const TOKEN_PATH = '/auth/token';
const EARLY_RENEW_SECONDS = 120;
const MIN_USE_SECONDS = 60;

export interface ProxyTokenRequest {
  deviceId: string;
  platform: string;
  appVersion: string;
}

export interface ProxyTokenCache {
  token: string | null;
  expiresAt: number;
  pending: Promise<string> | null;
}

export interface ProxyTokenClient {
  /** The cached token while valid, else the shared result of one token request. */
  getProxyToken(deviceId: string): Promise<string>;
  /**
   * Forgets the cached token when it is still `refused` (the proxy answered
   * 401 to it); a token another caller has renewed meanwhile stays.
   */
  dropToken(refused: string): void;
  /** One POST to the proxy's token path; fills the cache. */
  requestProxyToken(deviceId: string): Promise<string>;
  /** The cache as it stands (for the settings' diagnostics and the tests). */
  readonly cache: Readonly<ProxyTokenCache>;
}

export interface ProxyTokenOptions {
  now?: () => number;
  platform?: () => string;
}

/** How long a token may be used, in ms, from its announced lifetime; 0 when the lifetime is no number. */
export function tokenUseMs(expiresIn: unknown): number {
  if (typeof expiresIn !== 'number' || !Number.isFinite(expiresIn)) return 0;
  return Math.max(expiresIn - EARLY_RENEW_SECONDS, MIN_USE_SECONDS) * 1000;
}

export function createProxyTokenClient(serviceFetch: FetchFunction, options: ProxyTokenOptions = {}): ProxyTokenClient {
  const now = options.now ?? Date.now;
  const platform = options.platform ?? (() => detectPlatform());
  const cache: ProxyTokenCache = { token: null, expiresAt: 0, pending: null };

  async function requestProxyToken(deviceId: string): Promise<string> {
    const body: ProxyTokenRequest = { deviceId, platform: platform(), appVersion: 'desktop' };
    const response = await serviceFetch(`${proxyBaseUrl}${TOKEN_PATH}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`Token request failed: ${response.status}`);
    const answer = (await response.json()) as { token?: unknown; expiresIn?: unknown } | null;
    const token = typeof answer?.token === 'string' ? answer.token : '';
    const useMs = tokenUseMs(answer?.expiresIn);
    cache.token = token;
    cache.expiresAt = useMs > 0 ? now() + useMs : 0;
    return token;
  }

  function getProxyToken(deviceId: string): Promise<string> {
    if (cache.token && now() < cache.expiresAt) return Promise.resolve(cache.token);
    if (cache.pending) return cache.pending;
    const pending = requestProxyToken(deviceId).finally(() => {
      if (cache.pending === pending) cache.pending = null;
    });
    cache.pending = pending;
    return pending;
  }

  function dropToken(refused: string): void {
    if (cache.token !== refused) return;
    cache.token = null;
    cache.expiresAt = 0;
  }

  return { getProxyToken, dropToken, requestProxyToken, cache };
}
