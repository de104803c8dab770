// The benchmark's stand-in for platformService: the real proxyAwareFetch over
// an in-memory HTTP service that answers with prepared bytes.
import { createProxyAwareFetch } from '../../ui/core/net/proxyAwareFetch';

export const answers = new Map<string, Uint8Array>();

async function service(input: RequestInfo | URL): Promise<Response> {
  const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
  if (url.endsWith('/auth/token')) return new Response(JSON.stringify({ token: 'bench', expiresIn: 86400 }));
  const path = new URL(url).pathname;
  const body = answers.get(path);
  return body ? new Response(body) : new Response('not found', { status: 404 });
}

export const platformService = { fetch: createProxyAwareFetch(service) };
