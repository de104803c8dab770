// 4chan's image host refuses pictures asked for with another site's Referer,
// so the page's image elements load its files with no Referer at all. Files
// relayed through the proxy are fetched by the host and need nothing.
import { httpAuthority, isHostOrSubdomain, siteHost } from '../../core/net/siteHosts';

const imageHost = siteHost('fourchanImage').authority;

/** The referrer policy of an element that loads this address: "no-referrer" for 4chan's image host, else none. */
export function mediaReferrerPolicy(url: string | null | undefined): 'no-referrer' | undefined {
  if (!url) return undefined;
  const authority = httpAuthority(url);
  return authority !== null && isHostOrSubdomain(authority, imageHost) ? 'no-referrer' : undefined;
}
