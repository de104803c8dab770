const RETRY_KEY = 'dw_retry';

/**
 * The URL with the retry counter "dw_retry=<n>", so that neither the web view
 * nor the relayed-image cache answers from an earlier failure. The counter is
 * set, not added: a counter already in the URL (a manual retry on top of an
 * automatic one) is replaced, so the key is never sent twice. No URL, or n of
 * 0 or less, leaves the URL as it is.
 */
export function withRetryParam(url: string, n: number): string;
export function withRetryParam(url: string | null | undefined, n: number): string | null | undefined;
export function withRetryParam(url: string | null | undefined, n: number): string | null | undefined {
  if (!url || !(n > 0)) return url;
  const hashAt = url.indexOf('#');
  const fragment = hashAt >= 0 ? url.slice(hashAt) : '';
  const beforeHash = hashAt >= 0 ? url.slice(0, hashAt) : url;
  const queryAt = beforeHash.indexOf('?');
  const base = queryAt >= 0 ? beforeHash.slice(0, queryAt) : beforeHash;
  const params = queryAt >= 0 ? beforeHash.slice(queryAt + 1).split('&') : [];
  const kept = params.filter((p) => p !== '' && p.split('=', 1)[0] !== RETRY_KEY);
  kept.push(`${RETRY_KEY}=${n}`);
  return `${base}?${kept.join('&')}${fragment}`;
}
