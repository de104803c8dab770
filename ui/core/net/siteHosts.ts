// The hosts the page talks to, from the build configuration. Every value is
// an origin ("https://i.4cdn.org", or "http://127.0.0.1:47102" in the demo
// build), so hosts are compared by scheme-less authority (host and port),
// never by a hard-coded name.
import { buildConfig } from '../buildConfig';

export type HostKey =
  | 'fourchanApi'
  | 'fourchanImage'
  | 'fourchanStatic'
  | 'fourchanBoards'
  | 'eightkun'
  | 'eightkunMedia'
  | 'lainchan'
  | 'endchan'
  | 'kohlchan'
  | 'twochanMay'
  | 'twochanImg'
  | 'twochanDat'
  | 'proxy'
  | 'videoThumb'
  | 'translate'
  | 'updates';

export interface SiteHost {
  /** "https://i.4cdn.org": scheme, host and port when it is not the default. */
  origin: string;
  /** "i.4cdn.org" or "127.0.0.1:47102": host name in lower case, with a non-default port. */
  authority: string;
}

function parseHost(key: HostKey, origin: string | undefined): SiteHost {
  if (!origin) throw new Error(`build configuration names no host for ${key}`);
  const url = new URL(origin);
  return { origin: url.origin, authority: url.host.toLowerCase() };
}

const hosts = buildConfig.hosts;

/** The configured host of a kind. */
export function siteHost(key: HostKey): SiteHost {
  return parseHost(key, hosts[key]);
}

/** The authority ("host[:port]") of a URL in lower case, or null when it is no http(s) URL. */
export function httpAuthority(url: string): string | null {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') return null;
  return parsed.host.toLowerCase();
}

/** Whether an authority is the given host or a sub-domain of it (same port). */
export function isHostOrSubdomain(authority: string, host: string): boolean {
  return authority === host || authority.endsWith(`.${host}`);
}
