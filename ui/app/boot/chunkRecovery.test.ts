import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  CHUNK_RELOAD_FLAG,
  LEAVING_GRACE_MS,
  chunkReloadNavigation,
  installChunkRecovery,
  isChunkLoadError,
  reloadOnceAfterChunkError,
} from './chunkRecovery';

describe('isChunkLoadError', () => {
  it.each([
    ['Failed to fetch dynamically imported module: /assets/ThreadView-x.js', true],
    [new TypeError('error loading dynamically imported module'), true],
    [new TypeError('Importing a module script failed.'), true],
    [{ reason: 'FAILED TO FETCH DYNAMICALLY IMPORTED MODULE' }, true],
    [{ reason: { message: 'Failed to fetch dynamically imported module' } }, true],
    [{ payload: 'Importing a module script failed.' }, true],
    [{ message: 42, reason: new Error('Importing a module script failed.') }, true],
    [new Error('Unable to preload CSS for /assets/x.css'), false],
    [new Error('NetworkError when attempting to fetch resource.'), false],
    [null, false],
    [undefined, false],
    [7, false],
  ])('%o -> %s', (value, expected) => expect(isChunkLoadError(value)).toBe(expected));
});

describe('reload once after a chunk error', () => {
  let replace: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    sessionStorage.clear();
    window.history.replaceState(null, '', '/board/g/thread/1?x=1#p5');
    replace = vi.spyOn(chunkReloadNavigation, 'replace').mockImplementation(() => {});
  });
  afterEach(() => replace.mockRestore());

  it('alternates: reload with the flag set, then no reload with it cleared, then reload again', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1_700_000_000_000);
    reloadOnceAfterChunkError();
    expect(sessionStorage.getItem(CHUNK_RELOAD_FLAG)).toBe('1');
    expect(replace).toHaveBeenCalledTimes(1);
    const url = new URL(replace.mock.calls[0][0] as string);
    expect(url.pathname + url.hash).toBe('/board/g/thread/1#p5');
    expect(url.searchParams.get('x')).toBe('1');
    expect(url.searchParams.get('__dw_reload')).toBe((1_700_000_000_000).toString(36));

    reloadOnceAfterChunkError();
    expect(sessionStorage.getItem(CHUNK_RELOAD_FLAG)).toBeNull();
    expect(replace).toHaveBeenCalledTimes(1);

    reloadOnceAfterChunkError();
    expect(replace).toHaveBeenCalledTimes(2);
    vi.mocked(Date.now).mockRestore();
  });

  it('reloads even when session storage fails', () => {
    const get = vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    reloadOnceAfterChunkError();
    get.mockRestore();
    expect(replace).toHaveBeenCalledTimes(1);
  });

  it('cancels every preload error but reloads only for a chunk-load error', () => {
    const uninstall = installChunkRecovery();
    const fire = (payload: unknown) => {
      const e = Object.assign(new Event('vite:preloadError', { cancelable: true }), { payload });
      window.dispatchEvent(e);
      return e.defaultPrevented;
    };
    expect(fire(new Error('Unable to preload CSS for /assets/a.css'))).toBe(true);
    expect(replace).not.toHaveBeenCalled();
    expect(fire(new TypeError('Importing a module script failed.'))).toBe(true);
    expect(replace).toHaveBeenCalledTimes(1);
    uninstall();
  });

  it('takes over an unhandled chunk-load rejection and leaves any other rejection alone', () => {
    const uninstall = installChunkRecovery();
    const fire = (reason: unknown) => {
      const e = Object.assign(new Event('unhandledrejection', { cancelable: true }), { reason });
      window.dispatchEvent(e);
      return e.defaultPrevented;
    };
    expect(fire(new Error('boom'))).toBe(false);
    expect(replace).not.toHaveBeenCalled();
    expect(fire(new TypeError('Failed to fetch dynamically imported module: /assets/x.js'))).toBe(true);
    expect(replace).toHaveBeenCalledTimes(1);
    uninstall();
  });

  it('leaves a failure alone while the page is being left: the route being opened is not replaced by the old one', () => {
    vi.useFakeTimers();
    try {
      const uninstall = installChunkRecovery();
      const fail = () =>
        window.dispatchEvent(Object.assign(new Event('unhandledrejection', { cancelable: true }), { reason: new TypeError('Importing a module script failed.') }));
      window.dispatchEvent(new Event('pagehide'));
      fail();
      expect(replace).not.toHaveBeenCalled();
      window.dispatchEvent(new Event('pageshow'));
      window.dispatchEvent(new Event('beforeunload'));
      fail();
      expect(replace).not.toHaveBeenCalled();
      // No navigation followed the beforeunload: failures count again.
      vi.advanceTimersByTime(LEAVING_GRACE_MS);
      fail();
      expect(replace).toHaveBeenCalledTimes(1);
      uninstall();
    } finally {
      vi.useRealTimers();
    }
  });
});
