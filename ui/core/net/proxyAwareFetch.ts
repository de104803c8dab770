// The request function behind platformService.fetch. Every request of the
// page goes to the shell's HTTP service, never to the web view's own fetch:
// requests to the proxy carry "X-App-Token", requests to the imageboards'
// hosts their site headers.
import { getDeviceId } from './deviceId';
import type { FetchFunction } from './fetchFunction';
import { isProxyUrl } from './proxyEndpoint';
import { createProxyTokenClient, type ProxyTokenClient, type ProxyTokenOptions } from './proxyToken';
import { callerHeaders, withSiteHeaders } from './siteHeaders';

export type { FetchFunction } from './fetchFunction';

export const TOKEN_HEADER = 'X-App-Token';

/** The URL text of a fetch input: a text as it is, a URL's text form, a request's URL. */
export function inputUrl(input: RequestInfo | URL): string {
  if (typeof input === 'string') return input;
  if (input instanceof URL) return input.href;
  return input.url;
}

/** Only a GET (or HEAD) is sent again: its body, if any, is not read twice. */
function isRetryable(input: RequestInfo | URL, init?: RequestInit): boolean {
  const method = (init?.method ?? (typeof input === 'object' && 'method' in input ? input.method : 'GET')).toUpperCase();
  return method === 'GET' || method === 'HEAD';
}

export interface ProxyAwareFetchOptions extends ProxyTokenOptions {
  deviceId?: () => string;
  /** A token client of the caller's (shared with another fetch); one of its own otherwise. */
  tokens?: ProxyTokenClient;
}

export type ProxyAwareFetch = FetchFunction & { readonly tokens: ProxyTokenClient };

export function createProxyAwareFetch(serviceFetch: FetchFunction, options: ProxyAwareFetchOptions = {}): ProxyAwareFetch {
  const tokens = options.tokens ?? createProxyTokenClient(serviceFetch, options);
  const deviceId = options.deviceId ?? getDeviceId;

  const proxyAwareFetch = async (input: RequestInfo | URL, init?: RequestInit): Promise<Response> => {
    const url = inputUrl(input);
    if (!isProxyUrl(url)) return serviceFetch(input, withSiteHeaders(url, init, input));
    const headers = callerHeaders(input, init);
    // A token the caller set is theirs: it is neither replaced nor renewed.
    if (headers.has(TOKEN_HEADER)) return serviceFetch(input, { ...init, headers });
    const send = async () => {
      const token = await tokens.getProxyToken(deviceId());
      const sent = new Headers(headers);
      if (token) sent.set(TOKEN_HEADER, token);
      return { token, response: await serviceFetch(input, { ...init, headers: sent }) };
    };
    const first = await send();
    // A refused token (the proxy restarted or revoked it) is dropped and a GET
    // is tried once more with a new one; a second refusal is the answer.
    if (first.response.status !== 401 || !isRetryable(input, init)) return first.response;
    tokens.dropToken(first.token);
    return (await send()).response;
  };
  return Object.assign(proxyAwareFetch, { tokens });
}
