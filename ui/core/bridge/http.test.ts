import { afterEach, describe, expect, it, vi } from 'vitest';
import { fetch } from './http';
import { installFakeChannel, LastPiece, type ChannelCall, type FakeChannel } from './fakeChannel';

let channel: FakeChannel;
afterEach(() => {
  channel?.uninstall();
  delete window.__DW_BULK__;
});

interface FakeRequest {
  method: string;
  url: string;
  headers: [string, string][];
  body: Uint8Array | null;
}

const enc = new TextEncoder();

// The HTTP service as the host keeps it: requests by id, each answered with a
// head and a body in the given pieces. `hold` keeps fetch_send pending until
// the request is cancelled.
// `markLast` answers the final piece as the last, as the host does.
function httpHost(
  answer: { status?: number; statusText?: string; headers?: [string, string][]; pieces?: string[]; markLast?: boolean } = {},
  hold = false,
) {
  const requests = new Map<number, FakeRequest>();
  const pieces = (answer.pieces ?? ['hello']).map((p) => enc.encode(p));
  const cancelled = new Set<number>();
  let next = 1;
  const rid = (call: ChannelCall) => (call.args as { rid: number }).rid;
  let release: ((reason: Error) => void) | null = null;
  return {
    requests,
    cancelled,
    handlers: {
      'http|fetch': (call: ChannelCall) => {
        let header = call.args as Omit<FakeRequest, 'body'>;
        let body: Uint8Array | null = null;
        if (call.bytes) {
          const nul = call.bytes.indexOf(0);
          header = JSON.parse(new TextDecoder().decode(call.bytes.subarray(0, nul)));
          body = call.bytes.subarray(nul + 1);
        }
        if (header.url.startsWith('https://outside.example'))
          throw new Error(`url not allowed on the configured scope: ${header.url}`);
        const id = next++;
        requests.set(id, { ...header, body });
        return id;
      },
      'http|fetch_send': (call: ChannelCall) => {
        const id = rid(call);
        if (hold) return new Promise((_, reject) => (release = reject));
        return {
          status: answer.status ?? 200,
          statusText: answer.statusText ?? 'OK',
          url: requests.get(id)!.url,
          headers: answer.headers ?? [['content-type', 'text/plain']],
          rid: id,
        };
      },
      'http|fetch_read_body': () => {
        const piece = pieces.shift() ?? new Uint8Array(0);
        return answer.markLast && pieces.length === 0 ? new LastPiece(piece) : piece;
      },
      'http|fetch_cancel': (call: ChannelCall) => {
        cancelled.add(rid(call));
        release?.(new Error('request cancelled'));
        return null;
      },
      'http|fetch_cancel_body': (call: ChannelCall) => void cancelled.add(rid(call)),
    },
  };
}

describe('fetch over the HTTP service', () => {
  it('answers a real Response with status, final URL, headers and the streamed body', async () => {
    const host = httpHost({ pieces: ['hel', 'lo ', 'world'], headers: [['content-type', 'text/plain'], ['x-n', '1']] });
    channel = installFakeChannel(host.handlers);
    const response = await fetch('https://a.example/thread/1.json', {
      headers: { 'X-App-Token': 't', Referer: 'https://boards.example/', 'User-Agent': 'Mozilla/5.0' },
    });
    expect(response).toBeInstanceOf(Response);
    expect([response.status, response.ok, response.statusText, response.url]).toEqual([200, true, 'OK', 'https://a.example/thread/1.json']);
    expect(response.headers.get('x-n')).toBe('1');
    expect(await response.text()).toBe('hello world');
    const sent = host.requests.get(1)!;
    expect(sent.method).toBe('GET');
    // Headers go out as the caller gave them, Referer and User-Agent included.
    expect(sent.headers).toEqual([
      ['referer', 'https://boards.example/'],
      ['user-agent', 'Mozilla/5.0'],
      ['x-app-token', 't'],
    ]);
  });

  it('ends the body at the piece the host marks last, with no closing read', async () => {
    for (const pieces of [['one ', 'two'], ['whole'], ['']]) {
      channel?.uninstall();
      channel = installFakeChannel(httpHost({ pieces, markLast: true }).handlers);
      const response = await fetch('https://a.example/x');
      expect(await response.text()).toBe(pieces.join(''));
      expect(channel.commands().filter((c) => c === 'http|fetch_read_body')).toHaveLength(pieces.length);
    }
  });

  it('resolves a 404 with ok false', async () => {
    channel = installFakeChannel(httpHost({ status: 404, statusText: 'Not Found', pieces: ['nope'] }).handlers);
    const response = await fetch('https://a.example/missing');
    expect([response.status, response.ok]).toEqual([404, false]);
    expect(await response.text()).toBe('nope');
  });

  it('sends a body as raw bytes after the JSON part, with the content type fetch gives it', async () => {
    const host = httpHost();
    channel = installFakeChannel(host.handlers);
    await fetch('https://a.example/auth/token', { method: 'POST', body: '{"deviceId":"d"}' });
    expect(channel.calls[0].kind).toBe('bytes');
    const sent = host.requests.get(1)!;
    expect(sent.method).toBe('POST');
    expect(sent.headers).toEqual([['content-type', 'text/plain;charset=UTF-8']]);
    expect(new TextDecoder().decode(sent.body!)).toBe('{"deviceId":"d"}');
    const binary = new Uint8Array([0, 0, 7, 255]);
    await fetch('https://a.example/up', { method: 'PUT', body: binary, headers: { 'Content-Type': 'application/x-bin' } });
    expect([...host.requests.get(2)!.body!]).toEqual([0, 0, 7, 255]);
    expect(host.requests.get(2)!.headers).toEqual([['content-type', 'application/x-bin']]);
  });

  it('streams the body piece by piece into an ArrayBuffer', async () => {
    const big = 'x'.repeat(70000);
    channel = installFakeChannel(httpHost({ pieces: [big, 'y', big] }).handlers);
    const response = await fetch('https://a.example/media');
    const reader = response.body!.getReader();
    const sizes: number[] = [];
    for (let r = await reader.read(); !r.done; r = await reader.read()) sizes.push(r.value.byteLength);
    expect(sizes).toEqual([70000, 1, 70000]);

    channel.uninstall();
    channel = installFakeChannel(httpHost({ pieces: [big, 'y', big] }).handlers);
    const whole = await (await fetch('https://a.example/media')).arrayBuffer();
    expect(whole.byteLength).toBe(140001);
    expect(new Uint8Array(whole)[70000]).toBe('y'.charCodeAt(0));
  });

  it('gathers a whole body with each standard reader, once, and uses the body up', async () => {
    const readers: [string, (r: Response) => Promise<unknown>, unknown][] = [
      ['arrayBuffer', async (r) => new TextDecoder().decode(await r.arrayBuffer()), '{"a":[1,2]}'],
      ['text', (r) => r.text(), '{"a":[1,2]}'],
      ['json', (r) => r.json(), { a: [1, 2] }],
      ['blob', async (r) => { const b = await r.blob(); return [b.type, await b.text()]; }, ['application/json', '{"a":[1,2]}']],
    ];
    for (const [name, read, expected] of readers) {
      channel?.uninstall();
      channel = installFakeChannel(httpHost({ pieces: ['{"a":', '[1,2]}'], headers: [['content-type', 'application/json']] }).handlers);
      const response = await fetch('https://a.example/x.json');
      expect(await read(response), name).toEqual(expected);
      expect(response.bodyUsed, name).toBe(true);
      await expect(response.text(), name).rejects.toThrow(TypeError);
    }
    // A body a caller has started to stream is not gathered behind its back.
    channel.uninstall();
    channel = installFakeChannel(httpHost({ pieces: ['a', 'b'] }).handlers);
    const streamed = await fetch('https://a.example/x');
    streamed.body!.getReader();
    await expect(streamed.arrayBuffer()).rejects.toThrow(TypeError);
  });

  it('rejects with the service text when the URL is outside the scope', async () => {
    channel = installFakeChannel(httpHost().handlers);
    await expect(fetch('https://outside.example/')).rejects.toThrow('url not allowed on the configured scope: https://outside.example/');
    expect(channel.commands()).toEqual(['http|fetch']);
  });

  it('does nothing for a signal aborted before the call', async () => {
    channel = installFakeChannel(httpHost().handlers);
    const controller = new AbortController();
    controller.abort();
    await expect(fetch('https://a.example/', { signal: controller.signal })).rejects.toMatchObject({ name: 'AbortError' });
    expect(channel.calls).toHaveLength(0);
  });

  it('cancels the request when the signal aborts while the answer is awaited', async () => {
    const host = httpHost({}, true);
    channel = installFakeChannel(host.handlers);
    const controller = new AbortController();
    const pending = fetch('https://a.example/slow', { signal: controller.signal });
    await new Promise((r) => setTimeout(r, 10));
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
    expect(channel.commands()).toContain('http|fetch_cancel');
    expect(host.cancelled.has(1)).toBe(true);
  });

  it('cancels the body when the signal aborts while it streams, and when the reader cancels', async () => {
    const host = httpHost({ pieces: ['a', 'b', 'c'] });
    channel = installFakeChannel(host.handlers);
    const controller = new AbortController();
    const response = await fetch('https://a.example/media', { signal: controller.signal });
    const reader = response.body!.getReader();
    await reader.read();
    controller.abort();
    await expect(reader.read()).rejects.toMatchObject({ name: 'AbortError' });
    expect(channel.commands()).toContain('http|fetch_cancel_body');

    const second = await fetch('https://a.example/media2');
    await second.body!.cancel();
    expect(host.cancelled.has(2)).toBe(true);
  });

  it('gives a 204 no body and frees it at once', async () => {
    const host = httpHost({ status: 204, statusText: 'No Content' });
    channel = installFakeChannel(host.handlers);
    const response = await fetch('https://a.example/none');
    expect(response.body).toBeNull();
    expect(host.cancelled.has(1)).toBe(true);
    expect(channel.commands()).not.toContain('http|fetch_read_body');
  });
});

describe('fetch over the bulk path', () => {
  // The extension's API as the page sees it: pieces by resource id.
  function installBulk(pieces: Map<number, (string | Error)[]>) {
    const reads: number[] = [];
    window.__DW_BULK__ = {
      readBody(rid, done) {
        reads.push(rid);
        const queue = pieces.get(rid) ?? [];
        const next = queue.shift() ?? '';
        setTimeout(() => (next instanceof Error ? done(next.message) : done(null, enc.encode(next), queue.length === 0)));
      },
    };
    return reads;
  }

  it('asks for a bulk body and reads every piece over it, none over the scheme', async () => {
    const host = httpHost();
    channel = installFakeChannel(host.handlers);
    const reads = installBulk(new Map([[1, ['big ', 'body']]]));
    const response = await fetch('https://a.example/media');
    expect(await response.text()).toBe('big body');
    expect(reads).toEqual([1, 1]);
    expect(channel.calls.find((c) => c.command === 'http|fetch_send')!.args).toEqual({ rid: 1, bulk: true });
    expect(channel.commands()).not.toContain('http|fetch_read_body');
  });

  it('fails the body with the host\'s text when a bulk read fails', async () => {
    channel = installFakeChannel(httpHost().handlers);
    installBulk(new Map([[1, ['part', new Error('resource id 1 is invalid')]]]));
    const response = await fetch('https://a.example/media');
    await expect(response.arrayBuffer()).rejects.toThrow('resource id 1 is invalid');
  });

  it('reads over the scheme without the API, and says so once', async () => {
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    vi.resetModules();
    const fresh = await import('./http');
    const freshChannel = await import('./fakeChannel');
    channel = freshChannel.installFakeChannel(httpHost({ pieces: ['plain'] }).handlers);
    expect(await (await fresh.fetch('https://a.example/1')).text()).toBe('plain');
    channel.uninstall();
    channel = freshChannel.installFakeChannel(httpHost({ pieces: ['again'] }).handlers);
    expect(await (await fresh.fetch('https://a.example/2')).text()).toBe('again');
    expect(channel.calls.find((c) => c.command === 'http|fetch_send')!.args).toEqual({ rid: 1 });
    expect(info).toHaveBeenCalledTimes(1);
    info.mockRestore();
  });
});

describe('fetch in one bulk message', () => {
  // The extension's API with its one-message fetch: `answers` gives each
  // request's head and pieces by URL; `hold` leaves the answer pending.
  function installFoldedBulk(pieces: string[], hold = false) {
    const sent: { method: string; url: string; headers: [string, string][] }[] = [];
    const cancelled: number[] = [];
    const reads: number[] = [];
    let late: (() => void) | null = null;
    const queue = pieces.map((p) => enc.encode(p));
    window.__DW_BULK__ = {
      readBody(rid, done) {
        reads.push(rid);
        const next = queue.shift() ?? new Uint8Array(0);
        setTimeout(() => done(null, next, queue.length === 0));
      },
      fetch(request, done) {
        const parsed = JSON.parse(request);
        sent.push(parsed);
        const head = JSON.stringify({ status: 200, statusText: 'OK', url: parsed.url, headers: [['content-type', 'text/plain']], rid: 7 });
        const answer = () => {
          const firstPiece = queue.shift() ?? new Uint8Array(0);
          done(null, head, firstPiece, queue.length === 0);
        };
        if (hold) late = answer;
        else setTimeout(answer);
        return sent.length;
      },
      cancel(tag) {
        cancelled.push(tag);
      },
    };
    return { sent, cancelled, reads, answerLate: () => late?.() };
  }

  it('sends a request without a body in one message and reads the rest of the body over the bulk path', async () => {
    channel = installFakeChannel(httpHost().handlers);
    const bulk = installFoldedBulk(['one ', 'two']);
    const response = await fetch('https://a.example/thread.json', { headers: { accept: 'application/json' } });
    expect(response.status).toBe(200);
    expect(response.url).toBe('https://a.example/thread.json');
    expect(await response.text()).toBe('one two');
    expect(bulk.sent).toEqual([{ method: 'GET', url: 'https://a.example/thread.json', headers: [['accept', 'application/json']] }]);
    expect(bulk.reads).toEqual([7]);
    expect(channel.calls).toHaveLength(0);
  });

  it('sends a request with a body over the scheme and still reads the body over the bulk path', async () => {
    const host = httpHost();
    channel = installFakeChannel(host.handlers);
    const bulk = installFoldedBulk(['done']);
    const response = await fetch('https://a.example/post', { method: 'POST', body: 'x=1' });
    expect(await response.text()).toBe('done');
    expect(bulk.sent).toHaveLength(0);
    expect(channel.commands()).toEqual(['http|fetch', 'http|fetch_send']);
  });

  // As the extension answers a body of announced length: the first piece is
  // the start of a buffer made for the whole body, and each later piece is
  // written into the room the page passes, when it fits.
  function installRoomBulk(pieces: string[], announced: number) {
    const seen = { rooms: [] as (Uint8Array | undefined)[], firstBuffer: null as ArrayBufferLike | null };
    const queue = pieces.map((p) => enc.encode(p));
    window.__DW_BULK__ = {
      readBody(_rid, done, room) {
        seen.rooms.push(room);
        const next = queue.shift()!;
        const into = room && room.length >= next.length ? room.subarray(0, next.length) : new Uint8Array(next.length);
        into.set(next);
        setTimeout(() => done(null, into, queue.length === 0));
      },
      fetch(request, done) {
        const head = JSON.stringify({ status: 200, statusText: 'OK', url: JSON.parse(request).url, headers: [], rid: 7 });
        const first = queue.shift()!;
        const whole = new Uint8Array(Math.max(announced, first.length));
        whole.set(first);
        seen.firstBuffer = whole.buffer;
        setTimeout(() => done(null, head, whole.subarray(0, first.length), queue.length === 0));
        return 1;
      },
      cancel() {},
    };
    return seen;
  }

  it.each([
    { name: 'pieces that fill the announced length are read whole as the buffer they were written into', pieces: ['abc', 'de', 'f'], announced: 6, same: true },
    { name: 'a body shorter than announced is read whole without the unused room', pieces: ['abc', 'de'], announced: 9, same: false },
    { name: 'a piece too large for the room comes in its own array and is joined', pieces: ['abc', 'defgh'], announced: 6, same: false },
  ])('$name', async ({ pieces, announced, same }) => {
    channel = installFakeChannel(httpHost().handlers);
    const seen = installRoomBulk(pieces, announced);
    const whole = await (await fetch('https://a.example/video.webm')).arrayBuffer();
    expect(new TextDecoder().decode(whole)).toBe(pieces.join(''));
    expect(whole.byteLength).toBe(pieces.join('').length);
    expect(whole === seen.firstBuffer).toBe(same);
    // The second read was offered the room right behind the first piece.
    expect(seen.rooms[0]!.buffer).toBe(seen.firstBuffer);
    expect(seen.rooms[0]!.byteOffset).toBe(3);
  });

  it('cancels by tag when aborted before the answer, and frees a body that answers late', async () => {
    channel = installFakeChannel(httpHost().handlers);
    const bulk = installFoldedBulk(['part', 'rest'], true);
    const controller = new AbortController();
    const pending = fetch('https://a.example/slow', { signal: controller.signal });
    await new Promise((r) => setTimeout(r, 0));
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
    expect(bulk.cancelled).toEqual([1]);
    bulk.answerLate();
    await new Promise((r) => setTimeout(r, 0));
    expect(channel.calls.map((c) => [c.command, c.args])).toEqual([['http|fetch_cancel_body', { rid: 7 }]]);
  });
});
