import { beforeEach, describe, expect, it } from 'vitest';
import { currentMediaItem, mediaTypeFromExt, useMediaViewerStore, type MediaItem } from './mediaViewerStore';

const item = (no: number): MediaItem => ({ url: `u${no}`, thumbnailUrl: `t${no}`, type: 'image', post: { no }, boardId: 'g' });

beforeEach(() => useMediaViewerStore.setState({ isOpen: false, items: [], currentIndex: 0, openOrigin: null }));

describe('mediaViewerStore', () => {
  it.each([
    ['.webm', 'video'],
    ['.mp4', 'video'],
    ['.mov', 'video'],
    ['.gif', 'gif'],
    ['.pdf', 'pdf'],
    ['.jpg', 'image'],
    ['.WEBM', 'video'],
    ['.MP4', 'video'],
    ['.Gif', 'gif'],
    ['.PDF', 'pdf'],
    ['', 'image'],
    [undefined, 'image'],
  ])('mediaTypeFromExt(%j) is %s', (ext, type) => {
    expect(mediaTypeFromExt(ext)).toBe(type);
  });

  it('opens on the list as given, steps within it without wrapping, and keeps it after closing', () => {
    const items = [item(1), item(2), item(3)];
    const origin = { x: 1, y: 2, width: 3, height: 4 };
    const s = useMediaViewerStore.getState();
    s.openMedia(items, 2, origin);
    expect(useMediaViewerStore.getState()).toMatchObject({ isOpen: true, currentIndex: 2, openOrigin: origin });
    expect(useMediaViewerStore.getState().items).toBe(items);
    s.next();
    expect(useMediaViewerStore.getState().currentIndex).toBe(2);
    s.goTo(0);
    s.prev();
    expect(useMediaViewerStore.getState().currentIndex).toBe(0);
    s.goTo(-1);
    expect(useMediaViewerStore.getState().currentIndex).toBe(-1);
    s.goTo(1);
    s.clearOpenOrigin();
    expect(useMediaViewerStore.getState().openOrigin).toBeNull();
    s.openMedia(items, 1, origin);
    s.closeMedia();
    expect(useMediaViewerStore.getState()).toMatchObject({ isOpen: false, currentIndex: 1, openOrigin: null });
    expect(useMediaViewerStore.getState().items).toBe(items);
  });

  it('opens on an empty list with index 0 and no origin by default', () => {
    useMediaViewerStore.getState().openMedia([]);
    expect(useMediaViewerStore.getState()).toMatchObject({ isOpen: true, items: [], currentIndex: 0, openOrigin: null });
  });
});

describe('currentMediaItem', () => {
  const items = [item(1), item(2)];
  it.each([
    [0, 1],
    [1, 2],
    [2, null],
    [-1, null],
    [0.5, null],
    [Number.NaN, null],
  ])('at index %s shows post %s', (currentIndex, no) => {
    expect(currentMediaItem({ items, currentIndex })?.post.no ?? null).toBe(no);
  });
  it('shows nothing for an empty list', () => {
    expect(currentMediaItem({ items: [], currentIndex: 0 })).toBeNull();
  });
});
