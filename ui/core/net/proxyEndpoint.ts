// The API proxy: its origin comes from the build configuration; every data
// request goes under "<origin>/api", relayed media under "<origin>/api/img/".
import { siteHost } from './siteHosts';

const proxy = siteHost('proxy');

/** The proxy's origin, without a trailing slash. */
export const proxyOrigin = proxy.origin;
/** The path every proxy request lies under. */
export const proxyApiPath = '/api';
/** The base of every data request. */
export const apiBaseUrl = `${proxyOrigin}${proxyApiPath}`;
/** The same text: marks a URL as a proxy URL, and with "/img/" a relay URL. */
export const proxyBaseUrl = apiBaseUrl;

/**
 * Whether a URL is a request to the proxy: its parsed origin is the proxy's
 * and its path lies under the API path. A URL that merely starts with the
 * same text (another port, a user-info trick) is not.
 */
export function isProxyUrl(url: string | URL): boolean {
  let parsed: URL;
  try {
    parsed = typeof url === 'string' ? new URL(url) : url;
  } catch {
    return false;
  }
  if (parsed.origin !== proxyOrigin) return false;
  return parsed.pathname === proxyApiPath || parsed.pathname.startsWith(`${proxyApiPath}/`);
}
