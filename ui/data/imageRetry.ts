/**
 * The URL with the retry counter "dw_retry=<n>", so that neither the web view
 * nor the relayed-image cache answers from an earlier failure. No URL, or n
 * of 0 or less, leaves the URL as it is.
 */
export function withRetryParam(url: string, n: number): string;
export function withRetryParam(url: string | null | undefined, n: number): string | null | undefined;
export function withRetryParam(url: string | null | undefined, n: number): string | null | undefined {
  if (!url || !(n > 0)) return url;
  return `${url}${url.includes('?') ? '&' : '?'}dw_retry=${n}`;
}
