/**
 * The URL when it is an http(s) address, else null. Board text only ever
 * becomes an anchor's target through this check.
 */
export function httpUrl(url: string): string | null {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  return parsed.protocol === 'http:' || parsed.protocol === 'https:' ? url : null;
}
