import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiConfig } from '../../data/api';
import type { Post } from '../../data/api';
import { proxyBaseUrl } from '../../core/net/proxyEndpoint';
import { siteHost } from '../../core/net/siteHosts';
import { fakePlatform } from '../../test/fakePlatform';
import { useMediaViewerStore, type MediaItem } from '../../data/thread';
import { PostMedia, pointerFraction } from './PostMedia';

const image: Post = { no: 5, resto: 1, tim: 1700000000000, ext: '.jpg', filename: 'cat', w: 800, h: 600, fsize: 1000 };
const video: Post = { ...image, ext: '.webm' };
const lain = siteHost('lainchan').origin;
const relayed: Post = {
  ...image,
  archive_thumb_url: `${lain}/g/thumb/1s.png`,
  archive_file_url: `${lain}/g/src/1.webm`,
  ext: '.webm',
};
const item = (no: number): MediaItem => ({ url: `u${no}`, thumbnailUrl: `t${no}`, type: 'image', post: { no }, boardId: 'g' });
const thumbOf = (p: Post) => apiConfig.thumbnailUrl('g', p.tim!, p.archive_thumb_url);
const fullOf = (p: Post) => apiConfig.fullMediaUrl('g', p.tim!, p.ext!, p.archive_file_url);

let objectUrls = 0;
beforeEach(() => {
  fakePlatform.reset();
  useMediaViewerStore.setState({ isOpen: false, items: [], currentIndex: 0, openOrigin: null });
  vi.stubGlobal('URL', Object.assign(class extends URL {}, { createObjectURL: () => `blob:img/${++objectUrls}`, revokeObjectURL: () => {} }));
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const flush = () =>
  act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });

describe('PostMedia', () => {
  it('draws nothing without a file or for a deleted one', () => {
    const { container, rerender } = render(<PostMedia post={{ no: 1 }} boardId="g" />);
    expect(container.innerHTML).toBe('');
    rerender(<PostMedia post={{ ...image, filedeleted: 1 }} boardId="g" />);
    expect(container.innerHTML).toBe('');
  });

  it.each([
    [1, false, 'SPOILER'],
    [0, true, 'NSFW'],
    [1, true, 'SPOILER'],
  ])('spoiler %i with blur %s is covered as %s; the first click reveals, the second opens', (spoiler, blur, label) => {
    render(<PostMedia post={{ ...image, spoiler }} boardId="g" blur={blur} />);
    const button = screen.getByRole('button');
    expect(button.textContent).toContain(label);
    fireEvent.click(button);
    expect(button.dataset.mediaState).toBe('thumbnail');
    expect(useMediaViewerStore.getState().isOpen).toBe(false);
    fireEvent.click(button);
    expect(useMediaViewerStore.getState().isOpen).toBe(true);
  });

  it('falls back to the full image, then to "No image"; each Retry asks again with the next dw_retry', () => {
    const outer = vi.fn();
    const { container } = render(
      <div onClick={outer}>
        <PostMedia post={image} boardId="g" />
      </div>,
    );
    const img = () => container.querySelector('img')!;
    expect(img().getAttribute('src')).toBe(thumbOf(image));
    fireEvent.error(img());
    expect(img().getAttribute('src')).toBe(fullOf(image));
    expect(img().className).toContain('object-cover');
    fireEvent.error(img());
    expect(screen.getByText('No image')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(outer).not.toHaveBeenCalled();
    expect(img().getAttribute('src')).toBe(`${thumbOf(image)}?dw_retry=1`);
    fireEvent.error(img());
    fireEvent.error(img());
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(img().getAttribute('src')).toBe(`${thumbOf(image)}?dw_retry=2`);
  });

  it('ends a video whose thumbnail failed at "No image" once the file fails as a picture', () => {
    const { container } = render(<PostMedia post={video} boardId="g" />);
    fireEvent.error(container.querySelector('img')!);
    fireEvent.error(container.querySelector('img')!);
    expect(screen.getByText('No image')).toBeTruthy();
  });

  it('shows a failed relayed thumbnail as a failure with Retry, not a placeholder for ever', async () => {
    vi.useFakeTimers();
    fakePlatform.httpHandler = () => new Response(null, { status: 502 });
    const { container } = render(<PostMedia post={{ ...relayed, ext: '.png', archive_file_url: `${lain}/g/src/1.png` }} boardId="g" />);
    expect(container.querySelector('[data-placeholder]')).not.toBeNull();
    for (let i = 0; i < 6; i++) {
      await flush();
      await act(async () => void vi.advanceTimersByTime(6000));
    }
    await flush();
    expect(screen.getByText('No image')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Retry' })).toBeTruthy();
    const relayRequests = fakePlatform.requests.map((r) => r.url).filter((u) => u.startsWith(`${proxyBaseUrl}/img/`));
    expect(relayRequests.some((u) => u.includes('/thumb/'))).toBe(true);
    expect(relayRequests.some((u) => u.includes('/src/'))).toBe(true);
  });

  it('Retry on a failed relayed video asks for the thumbnail again, and only the thumbnail', async () => {
    vi.useFakeTimers();
    let relayUp = false;
    fakePlatform.httpHandler = () => (relayUp ? new Response('bytes', { status: 200 }) : new Response(null, { status: 502 }));
    const { container } = render(<PostMedia post={relayed} boardId="g" />);
    for (let i = 0; i < 6; i++) {
      await flush();
      await act(async () => void vi.advanceTimersByTime(6000));
    }
    await flush();
    expect(screen.getByText('No image')).toBeTruthy();
    relayUp = true;
    const before = fakePlatform.requests.length;
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await flush();
    const asked = fakePlatform.requests.slice(before).map((r) => r.url);
    expect(asked.length).toBeGreaterThan(0);
    expect(asked.every((u) => u.includes('/thumb/'))).toBe(true);
    const button = container.querySelector('button')!;
    expect(button.dataset.mediaState).toBe('thumbnail');
    expect(container.querySelector('img')?.getAttribute('src')).toMatch(/^blob:img\//);
  });

  it('previews a relayed video through the image cache only while the pointer rests on it', async () => {
    fakePlatform.httpHandler = () => new Response('bytes', { status: 200 });
    const { container } = render(<PostMedia post={relayed} boardId="g" />);
    await flush();
    const button = screen.getByRole('button');
    const fullRequests = () => fakePlatform.requests.filter((r) => r.url.includes('/src/')).length;
    expect(fullRequests()).toBe(0);
    fireEvent.mouseEnter(button);
    await flush();
    expect(fullRequests()).toBe(1);
    expect(container.querySelector('video')?.getAttribute('src')).toMatch(/^blob:img\//);
    expect(button.textContent).toContain('SCRUB');
    fireEvent.mouseLeave(button);
    expect(container.querySelector('video')).toBeNull();
    fireEvent.mouseEnter(button);
    await flush();
    expect(fullRequests()).toBe(1);
  });

  it('scrubs by the pointer once the duration is known', () => {
    const { container } = render(<PostMedia post={video} boardId="g" />);
    const button = screen.getByRole('button');
    button.getBoundingClientRect = () => ({ left: 100, top: 0, width: 200, height: 128, right: 300, bottom: 128, x: 100, y: 0, toJSON: () => ({}) });
    fireEvent.mouseEnter(button);
    const v = container.querySelector('video')!;
    expect(v.muted).toBe(true);
    Object.defineProperty(v, 'duration', { configurable: true, value: NaN });
    fireEvent.mouseMove(button, { clientX: 200 });
    expect(v.currentTime).toBe(0);
    Object.defineProperty(v, 'duration', { configurable: true, value: 10 });
    const seen: number[] = [];
    for (const x of [200, 100, 300, 50, 999]) {
      fireEvent.mouseMove(button, { clientX: x });
      seen.push(v.currentTime);
    }
    expect(seen).toEqual([5, 0, 10, 0, 10]);
    expect(pointerFraction(5, 0, 0)).toBe(0);
  });

  it.each<[string, MediaItem[] | undefined, number | undefined, number]>([
    ['the given position', [item(1), item(2)], 1, 1],
    ['its own item when no position is given', [item(1), item(5), item(9)], undefined, 1],
    ['the first item when the post is not in the list', [item(1), item(2)], undefined, 0],
  ])('opens the viewer at %s, from the thumbnail’s rectangle', (_name, allMedia, mediaIndex, index) => {
    render(<PostMedia post={image} boardId="g" allMedia={allMedia} mediaIndex={mediaIndex} />);
    const button = screen.getByRole('button');
    button.getBoundingClientRect = () => ({ left: 1, top: 2, width: 128, height: 128, right: 129, bottom: 130, x: 1, y: 2, toJSON: () => ({}) });
    fireEvent.click(button);
    const s = useMediaViewerStore.getState();
    expect(s.items).toBe(allMedia);
    expect(s.currentIndex).toBe(index);
    expect(s.openOrigin).toEqual({ x: 1, y: 2, width: 128, height: 128, thumbnailUrl: thumbOf(image) });
  });

  it('opens a one-item list without a media list', () => {
    render(<PostMedia post={image} boardId="g" />);
    fireEvent.click(screen.getByRole('button'));
    const s = useMediaViewerStore.getState();
    expect(s.currentIndex).toBe(0);
    expect(s.items).toEqual([
      { url: fullOf(image), thumbnailUrl: thumbOf(image), type: 'image', post: image, boardId: 'g', filename: 'cat', width: 800, height: 600, fileSize: 1000 },
    ]);
  });
});
