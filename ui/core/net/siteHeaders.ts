// Per-site request headers: the imageboards' own hosts expect a Referer of
// their own site, and most of them a browser User-Agent.
import { httpAuthority, isHostOrSubdomain, siteHost, type HostKey } from './siteHosts';

export const BROWSER_USER_AGENT =
  'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/121.0.0.0 Safari/537.36';

interface SiteRule {
  /** Hosts of the site; their sub-domains count too. */
  hosts: string[];
  referer: string;
  userAgent: boolean;
}

function site(keys: HostKey[], refererKey: HostKey, userAgent: boolean): SiteRule {
  return {
    hosts: keys.map((k) => siteHost(k).authority),
    referer: `${siteHost(refererKey).origin}/`,
    userAgent,
  };
}

/** In this order; the first site whose host matches gives the Referer. */
const siteRules: readonly SiteRule[] = [
  site(['eightkun', 'eightkunMedia'], 'eightkun', true),
  site(['lainchan'], 'lainchan', true),
  site(['endchan'], 'endchan', false),
  site(['kohlchan'], 'kohlchan', true),
  site(['twochanMay', 'twochanImg', 'twochanDat'], 'twochanMay', true),
];

/** The caller's headers: init's, else those of a request object. */
export function callerHeaders(input: RequestInfo | URL | undefined, init: RequestInit | undefined): Headers {
  if (init?.headers !== undefined) return new Headers(init.headers);
  if (typeof Request !== 'undefined' && input instanceof Request) return new Headers(input.headers);
  return new Headers();
}

/**
 * init with the site's Referer and User-Agent added where the caller set
 * none; init itself, untouched, for any other host or an unparsable URL.
 */
export function withSiteHeaders(url: string, init?: RequestInit, input?: RequestInfo | URL): RequestInit | undefined {
  const authority = httpAuthority(url);
  if (authority === null) return init;
  const rule = siteRules.find((r) => r.hosts.some((h) => isHostOrSubdomain(authority, h)));
  if (!rule) return init;
  const headers = callerHeaders(input, init);
  let changed = false;
  if (!headers.has('referer')) {
    headers.set('Referer', rule.referer);
    changed = true;
  }
  if (rule.userAgent && !headers.has('user-agent')) {
    headers.set('User-Agent', BROWSER_USER_AGENT);
    changed = true;
  }
  return changed ? { ...init, headers } : init;
}
