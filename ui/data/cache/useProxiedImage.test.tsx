import { act, render, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform } from '../../test/fakePlatform';
import { proxyBaseUrl } from '../../core/net/proxyEndpoint';

const relay = (name: string) => `${proxyBaseUrl}/img/lainchan/${name}`;
let objectUrls = 0;

async function freshHook() {
  vi.resetModules();
  const hook = await import('./useProxiedImage');
  const cache = await import('./proxiedImageCache');
  return { ...hook, ...cache };
}

/** Answers every relay request with the given status, the rest with 404. */
function answerRelay(status: (url: string) => number) {
  fakePlatform.httpHandler = (request) => new Response(status(request.url) === 200 ? 'img' : null, { status: status(request.url) });
}

const flush = () => act(async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
});

beforeEach(() => {
  fakePlatform.reset();
  objectUrls = 0;
  vi.stubGlobal('URL', Object.assign(class extends URL {}, { createObjectURL: () => `blob:img/${++objectUrls}`, revokeObjectURL: () => {} }));
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('useProxiedImage', () => {
  it('hands direct addresses through at once, without loading', async () => {
    const { useProxiedImage } = await freshHook();
    const { result } = renderHook(() => useProxiedImage('https://i.4cdn.org/g/1s.jpg'));
    expect(result.current).toMatchObject({ src: 'https://i.4cdn.org/g/1s.jpg', isLoading: false, fromCache: false });
    expect(fakePlatform.requests).toHaveLength(0);
  });

  it('two images with the same uncached relay URL cause one request and show the same object URL', async () => {
    const { useProxiedImage } = await freshHook();
    answerRelay(() => 200);
    const seen: (string | null)[] = [];
    function Img({ id }: { id: number }) {
      const { src, isLoading } = useProxiedImage(relay('a.png'));
      seen[id] = src;
      return <i data-loading={String(isLoading)} />;
    }
    render(
      <>
        <Img id={0} />
        <Img id={1} />
      </>,
    );
    expect(seen).toEqual([null, null]);
    await flush();
    expect(seen).toEqual(['blob:img/1', 'blob:img/1']);
    expect(fakePlatform.requests).toHaveLength(1);
  });

  it('shows a cached relay image on the first render', async () => {
    const { useProxiedImage, loadProxiedImage } = await freshHook();
    answerRelay(() => 200);
    await loadProxiedImage(relay('a.png'));
    const { result } = renderHook(() => useProxiedImage(relay('a.png')));
    expect(result.current).toMatchObject({ src: 'blob:img/1', isLoading: false, fromCache: true });
  });

  it('retries a failed relay load with dw_retry, and a later success shows the image', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const { useProxiedImage, RELAY_RETRY_DELAYS_MS } = await freshHook();
    answerRelay((url) => (url.includes('dw_retry=1') ? 200 : 503));
    const { result } = renderHook(() => useProxiedImage(relay('t.jpg')));
    await flush();
    expect(result.current).toMatchObject({ src: null, isLoading: true, failed: false });
    await act(() => vi.advanceTimersByTimeAsync(RELAY_RETRY_DELAYS_MS[0]));
    await flush();
    expect(result.current).toMatchObject({ src: 'blob:img/1', isLoading: false, failed: false });
    expect(fakePlatform.requests.map((r) => r.url)).toEqual([relay('t.jpg'), `${relay('t.jpg')}?dw_retry=1`]);
  });

  it('a URL that already carries dw_retry (a manual retry) sends the key once on every automatic retry', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const { useProxiedImage } = await freshHook();
    answerRelay(() => 503);
    renderHook(() => useProxiedImage(`${relay('t.jpg')}?dw_retry=1`));
    await flush();
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    await flush();
    const urls = fakePlatform.requests.map((r) => r.url);
    expect(urls).toEqual([`${relay('t.jpg')}?dw_retry=1`, `${relay('t.jpg')}?dw_retry=1`, `${relay('t.jpg')}?dw_retry=2`]);
  });

  it('after every attempt fails it reports the failure, and retry starts a new round with new counters', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const { useProxiedImage } = await freshHook();
    let up = false;
    answerRelay(() => (up ? 200 : 403));
    const { result } = renderHook(() => useProxiedImage(relay('t.jpg')));
    await flush();
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    await flush();
    expect(result.current).toMatchObject({ src: null, isLoading: false, failed: true });
    expect(fakePlatform.requests).toHaveLength(3);
    up = true;
    act(() => result.current.retry());
    await flush();
    expect(result.current).toMatchObject({ src: 'blob:img/1', failed: false });
    expect(fakePlatform.requests.at(-1)!.url).toBe(`${relay('t.jpg')}?dw_retry=3`);
  });

  it.each([
    [true, 'blob:img/1'],
    [false, null],
  ])('keepPrevious %s: what shows while the next relay URL loads', async (keepPrevious, shown) => {
    const { useProxiedImage } = await freshHook();
    let release: () => void = () => {};
    fakePlatform.httpHandler = (request) =>
      request.url.includes('b.png')
        ? new Promise((resolve) => (release = () => resolve(new Response('b'))))
        : new Response('a');
    const { result, rerender } = renderHook(({ url }) => useProxiedImage(url, { keepPrevious }), {
      initialProps: { url: relay('a.png') },
    });
    await flush();
    expect(result.current.src).toBe('blob:img/1');
    rerender({ url: relay('b.png') });
    await flush();
    expect(result.current).toMatchObject({ src: shown, isLoading: true });
    release();
    await flush();
    expect(result.current).toMatchObject({ src: 'blob:img/2', isLoading: false });
  });

  it('ignores a result that arrives after the component is gone, but keeps it cached', async () => {
    const { useProxiedImage, proxiedImageCache } = await freshHook();
    answerRelay(() => 200);
    const { unmount } = renderHook(() => useProxiedImage(relay('gone.png')));
    unmount();
    await flush();
    expect(proxiedImageCache.get(relay('gone.png'))).toBe('blob:img/1');
  });
});
