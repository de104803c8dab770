import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { siteHost } from '../../core/net/siteHosts';
import { decodeImage, forgetPreloaded, isDecoded, isPreloaded, noteDecoded, preloadImage } from './imagePreload';

// Off-screen elements load and decode when the test says so.
const elements = new Map<string, HTMLImageElement>();
const decodes = new Map<string, { done: () => void; failed: () => void }>();
beforeEach(() => {
  forgetPreloaded();
  elements.clear();
  decodes.clear();
  const setter = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, 'src')!.set!;
  vi.spyOn(HTMLImageElement.prototype, 'src', 'set').mockImplementation(function (this: HTMLImageElement, url: string) {
    elements.set(url, this);
    setter.call(this, url);
  });
  Object.defineProperty(HTMLImageElement.prototype, 'decode', {
    configurable: true,
    value(this: HTMLImageElement) {
      return new Promise<void>((done, failed) => decodes.set(this.getAttribute('src')!, { done, failed: () => failed(new Error('no')) }));
    },
  });
});
afterEach(() => {
  vi.restoreAllMocks();
  delete (HTMLImageElement.prototype as { decode?: unknown }).decode;
});

describe('decodeImage', () => {
  it.each([
    ['decoded', true, true],
    ['whose decode fails: loaded, not decoded', false, false],
  ])('an image %s', async (_name, decodes_, decoded) => {
    const job = decodeImage('http://img.test/a.jpg');
    expect(decodeImage('http://img.test/a.jpg')).toBe(job);
    elements.get('http://img.test/a.jpg')!.onload?.(new Event('load'));
    expect(isPreloaded('http://img.test/a.jpg')).toBe(true);
    expect(isDecoded('http://img.test/a.jpg')).toBe(false);
    const d = decodes.get('http://img.test/a.jpg')!;
    if (decodes_) d.done();
    else d.failed();
    await job;
    expect(isDecoded('http://img.test/a.jpg')).toBe(decoded);
  });

  it('counts only the last eight images decoded as decoded; one decoded again is the last', () => {
    for (let i = 0; i < 10; i++) noteDecoded(`u${i}`);
    noteDecoded('u3');
    // u2 is now the oldest, so u10 pushes it out, not u3.
    noteDecoded('u10');
    expect(Array.from({ length: 11 }, (_, i) => isDecoded(`u${i}`))).toEqual([false, false, false, true, true, true, true, true, true, true, true]);
  });
});

describe('the off-screen element of a preload', () => {
  const image = siteHost('fourchanImage').origin;
  it.each([
    [`${image}/g/1s.jpg`, 'no-referrer'],
    ['http://img.test/a.jpg', null],
  ])('%s: referrer policy %j', (url, policy) => {
    void preloadImage(url);
    expect(elements.get(url)!.getAttribute('referrerpolicy')).toBe(policy);
  });
});
