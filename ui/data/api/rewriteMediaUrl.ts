// Media addresses of the sources other than 4chan are loaded through the
// proxy's relay: "<proxyBaseUrl>/img/<site>/<path and query of the source>".
import { proxyBaseUrl } from '../../core/net/proxyEndpoint';
import { siteHost, type HostKey } from '../../core/net/siteHosts';

interface RelayRule {
  site: string;
  pattern: RegExp;
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

function rule(key: HostKey, site: string): RelayRule {
  const { authority } = siteHost(key);
  return { site, pattern: new RegExp(`^https?://${escapeRegExp(authority)}/`, 'i') };
}

/** Tried in this order; the first whose host starts the address wins. */
export const relayRules: readonly RelayRule[] = [
  rule('eightkunMedia', '8kun'),
  rule('eightkun', '8kun'),
  rule('lainchan', 'lainchan'),
  rule('endchan', 'endchan'),
  rule('kohlchan', 'kohlchan'),
  rule('twochanMay', '2chan'),
  rule('twochanImg', '2chan'),
  rule('twochanDat', '2chan'),
];

/** Whether a relative path (with its query) holds a "." or ".." segment, plain or percent-encoded. */
function hasDotSegment(rest: string): boolean {
  const end = rest.search(/[?#]/);
  const path = end < 0 ? rest : rest.slice(0, end);
  return path
    .replace(/[\t\n\r]/g, '')
    .split(/[/\\]/)
    .some((segment) => {
      const plain = segment.replace(/%2e/gi, '.');
      return plain === '.' || plain === '..';
    });
}

/** The relay URL still lies under "/img/<site>/" once parsed the way the request will be. */
function staysUnderSite(relayUrl: string, site: string): boolean {
  try {
    const base = new URL(proxyBaseUrl);
    const parsed = new URL(relayUrl);
    return parsed.origin === base.origin && parsed.pathname.startsWith(`${base.pathname}/img/${site}/`);
  } catch {
    return false;
  }
}

/**
 * The address the page loads for a media address the proxy supplied: a relay
 * URL for the hosts of the other sources, any other http(s) address as it is,
 * and null for no address, a non-http(s) address or a path that would leave
 * the relay's site folder.
 */
export function rewriteMediaUrl(url: string | null | undefined): string | null {
  if (!url) return null;
  const address = url.startsWith('//') ? `https:${url}` : url;
  if (!/^https?:\/\//i.test(address)) return null;
  for (const { site, pattern } of relayRules) {
    const match = pattern.exec(address);
    if (!match) continue;
    const rest = address.slice(match[0].length);
    if (hasDotSegment(rest)) return null;
    const relayed = `${proxyBaseUrl}/img/${site}/${rest}`;
    return staysUnderSite(relayed, site) ? relayed : null;
  }
  return address;
}
