// A scripted HTTP side for store tests: every request waits until the test
// answers it, so tests decide the order in which answers arrive.
import { fakePlatform } from '../../test/fakePlatform';

export interface HeldRequest {
  url: string;
  /** Sent with the background mark: fetched ahead, nobody waits for it. */
  background: boolean;
  answer(body: unknown, status?: number, headers?: Record<string, string>): Promise<void>;
}

export function scriptHttp() {
  const held: HeldRequest[] = [];
  fakePlatform.httpHandler = (request) =>
    new Promise<Response>((resolve) => {
      held.push({
        url: request.url,
        background: request.headers.get('X-Driftwell-Background') === '1',
        async answer(body, status = 200, headers = {}) {
          resolve(new Response(JSON.stringify(body), { status, headers }));
          await settle();
        },
      });
    });
  return {
    held,
    /** The open requests whose URL contains the text. */
    waiting: (text: string) => held.filter((r) => r.url.includes(text)),
    count: (text: string) => fakePlatform.requests.filter((r) => r.url.includes(text)).length,
  };
}

/** Lets pending promise chains run to their end. */
export async function settle(rounds = 10): Promise<void> {
  for (let i = 0; i < rounds; i++) await new Promise<void>((r) => setTimeout(r, 0));
}
