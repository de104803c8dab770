import { Profiler } from 'react';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useDownloadsStore } from '../../data/downloads/downloadsStore';
import { useCollectionsStore } from '../../data/library';
import { forgetPreloaded } from '../../data/cache';
import { fakePlatform } from '../../test/fakePlatform';
import { proxyBaseUrl } from '../../core/net/proxyEndpoint';
import { MediaViewer } from './MediaViewer';
import { useMediaViewerStore, type MediaItem } from '../../data/thread';
import { PDF_NOT_A_PDF } from './pdfFrameSource';

// Image elements load and decode only when the test says so. The viewer's full image is the element
// "media-full"; off-screen ones (the neighbour preload) are found by the address they were given.
const offscreen = new Map<string, HTMLImageElement[]>();
const decodes = new Map<HTMLImageElement, { src: string; done: () => void; failed: () => void }>();
const srcSetter = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, 'src')!.set!;
function fakeImageLoading() {
  offscreen.clear();
  decodes.clear();
  vi.spyOn(HTMLImageElement.prototype, 'src', 'set').mockImplementation(function (this: HTMLImageElement, url: string) {
    offscreen.set(url, [...(offscreen.get(url) ?? []), this]);
    srcSetter.call(this, url);
  });
  // A thenable, so that the test finishes a decode inside its own act().
  Object.defineProperty(HTMLImageElement.prototype, 'decode', {
    configurable: true,
    value(this: HTMLImageElement) {
      return {
        then: (done: () => void, failed: () => void) => void decodes.set(this, { src: this.getAttribute('src')!, done, failed }),
      };
    },
  });
}
const fullElement = () => screen.getByTestId('media-full') as HTMLImageElement;
/** The full image element's load of `url` ends; with `ok`, the element's decode of it ends too. */
const settle = (url: string, ok: boolean) => {
  loadFull(url, ok);
  if (ok) decodeOf(fullElement(), url).done();
};
const loadFull = (url: string, ok = true) => {
  const el = fullElement();
  expect(el.getAttribute('src')).toBe(url);
  act(() => void (ok ? fireEvent.load(el) : fireEvent.error(el)));
};
const decodeOf = (el: HTMLImageElement, url: string) => {
  const d = decodes.get(el);
  expect(d?.src).toBe(url);
  decodes.delete(el);
  return { done: () => act(() => d!.done()), failed: () => act(() => d!.failed()) };
};
const hidden = (el: HTMLElement) => el.style.visibility === 'hidden';

const item = (no: number, type: MediaItem['type'] = 'image', ext = '.jpg'): MediaItem => ({
  url: `http://img.test/src/${no}${ext}`,
  thumbnailUrl: `http://img.test/thumb/${no}s.jpg`,
  type,
  post: { no, resto: 100, ext },
  boardId: 'g',
  filename: `file${no}`,
});
const list = (n: number) => Array.from({ length: n }, (_, i) => item(i + 1));
const open = (items: MediaItem[], index = 0) => act(() => useMediaViewerStore.getState().openMedia(items, index));
const key = (k: string, init: KeyboardEventInit = {}, target: EventTarget = window) =>
  act(() => {
    target.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...init }));
  });
const index = () => useMediaViewerStore.getState().currentIndex;
const quality = () => screen.getByTestId('media-quality').textContent;

const realCollections = useCollectionsStore.getState();
const realDownloads = useDownloadsStore.getState();

beforeEach(() => {
  fakePlatform.reset();
  useDownloadsStore.setState(realDownloads, true);
  forgetPreloaded();
  fakeImageLoading();
  useMediaViewerStore.setState({ isOpen: false, items: [], currentIndex: 0, openOrigin: null });
  useCollectionsStore.setState({ ...realCollections, collections: [], lastUsedCollectionId: null }, true);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  delete (HTMLImageElement.prototype as { decode?: unknown }).decode;
  vi.useRealTimers();
});

describe('MediaViewer keys', () => {
  it('steps, jumps to the ends and closes, but not from a text field or with a modifier', () => {
    render(<MediaViewer />);
    open(list(3));
    key('ArrowRight');
    expect(index()).toBe(1);
    key('ArrowRight', { ctrlKey: true });
    expect(index()).toBe(1);
    const input = document.body.appendChild(document.createElement('input'));
    key('ArrowRight', {}, input);
    key('Escape', {}, input);
    expect(useMediaViewerStore.getState()).toMatchObject({ currentIndex: 1, isOpen: true });
    input.remove();
    key('End');
    expect(index()).toBe(2);
    key('ArrowRight');
    expect(index()).toBe(2);
    key('Home');
    expect(index()).toBe(0);
    key('Escape', { altKey: true });
    expect(useMediaViewerStore.getState().isOpen).toBe(false);
    key('ArrowRight');
    expect(index()).toBe(0);
  });

  it.each([
    ['an empty list', [], 0],
    ['an index past the end', list(2), 5],
    ['index -1', list(2), -1],
  ])('with %s draws nothing and takes no keys', (_name, items, at) => {
    render(<MediaViewer />);
    open(items, at);
    expect(screen.queryByRole('dialog')).toBeNull();
    for (const k of ['ArrowRight', 'ArrowLeft', 'Home', ' ']) {
      const e = new KeyboardEvent('keydown', { key: k, cancelable: true });
      act(() => void window.dispatchEvent(e));
      expect(e.defaultPrevented).toBe(false);
    }
    expect(index()).toBe(at);
  });

  it('zooms within its limits and resets on another item', () => {
    render(<MediaViewer />);
    open(list(2));
    const zoom = () => screen.getByTestId('media-zoom').textContent;
    expect(zoom()).toBe('100%');
    for (let i = 0; i < 8; i++) key('+');
    expect(zoom()).toBe('1000%');
    key('0');
    for (let i = 0; i < 4; i++) key('-');
    expect(zoom()).toBe('50%');
    key('ArrowRight');
    expect(zoom()).toBe('100%');
  });

  it('zooms on the wheel through a listener that keeps the page from scrolling', () => {
    render(<MediaViewer />);
    open(list(1));
    const wheel = new WheelEvent('wheel', { deltaY: -100, cancelable: true, bubbles: true });
    act(() => void screen.getByTestId('media-stage').dispatchEvent(wheel));
    expect(wheel.defaultPrevented).toBe(true);
    expect(screen.getByTestId('media-zoom').textContent).toBe('110%');
  });
});

describe('MediaViewer full image', () => {
  it('layers the full image once it has loaded and says "HD ready"', () => {
    render(<MediaViewer />);
    open(list(1));
    expect(quality()).toBe('HD loading');
    settle('http://img.test/src/1.jpg', true);
    expect(quality()).toBe('HD ready');
    expect(screen.getByTestId('media-full').getAttribute('src')).toBe('http://img.test/src/1.jpg');
  });

  it('keeps the preview and says "Preview" when the full image fails', () => {
    render(<MediaViewer />);
    open(list(1));
    settle('http://img.test/src/1.jpg', false);
    expect(quality()).toBe('Preview');
    expect(screen.queryByTestId('media-full')).toBeNull();
    expect(screen.getByTestId('media-base').getAttribute('src')).toBe('http://img.test/thumb/1s.jpg');
  });

  it('shows the full image only once the element itself has loaded and decoded it', () => {
    render(<MediaViewer />);
    open(list(1));
    expect(hidden(fullElement())).toBe(true);
    loadFull('http://img.test/src/1.jpg');
    expect(quality()).toBe('HD loading');
    expect(hidden(fullElement())).toBe(true);
    expect(screen.getByTestId('media-base').getAttribute('src')).toBe('http://img.test/thumb/1s.jpg');
    decodeOf(fullElement(), 'http://img.test/src/1.jpg').done();
    expect(quality()).toBe('HD ready');
    expect(hidden(fullElement())).toBe(false);
  });

  it('keeps one full image element across steps, hidden over the thumbnail while the next picture loads', () => {
    render(<MediaViewer />);
    open(list(3));
    settle('http://img.test/src/1.jpg', true);
    const el = fullElement();
    for (const [step, no] of [
      ['ArrowRight', 2],
      ['ArrowRight', 3],
      ['Home', 1],
    ] as const) {
      key(step);
      expect(fullElement()).toBe(el);
      if (no !== 1) {
        expect(hidden(el)).toBe(true);
        expect(screen.getByTestId('media-base').getAttribute('src')).toBe(`http://img.test/thumb/${no}s.jpg`);
        settle(`http://img.test/src/${no}.jpg`, true);
      }
      expect(hidden(el)).toBe(false);
      expect(el.getAttribute('src')).toBe(`http://img.test/src/${no}.jpg`);
      expect(screen.queryByTestId('media-base')).toBeNull();
    }
  });

  it('ignores a load or decode of an earlier item that finishes after a step', () => {
    render(<MediaViewer />);
    open(list(2));
    loadFull('http://img.test/src/1.jpg');
    const firstDecode = decodeOf(fullElement(), 'http://img.test/src/1.jpg');
    key('ArrowRight');
    firstDecode.done();
    expect(quality()).toBe('HD loading');
    expect(hidden(fullElement())).toBe(true);
    // A load event for the element while it holds the new address counts for the new one only.
    settle('http://img.test/src/2.jpg', true);
    expect(quality()).toBe('HD ready');
  });

  it('shows a picture whose decode fails once it has loaded (it is decoded when drawn)', () => {
    render(<MediaViewer />);
    open(list(1));
    loadFull('http://img.test/src/1.jpg');
    decodeOf(fullElement(), 'http://img.test/src/1.jpg').failed();
    expect(quality()).toBe('HD ready');
    expect(hidden(fullElement())).toBe(false);
  });

  it('preloads the neighbours once the current picture has loaded (not before, nor only once decoded), and shows one decoded at once, alone', () => {
    render(<MediaViewer />);
    open(list(3));
    expect(offscreen.has('http://img.test/src/2.jpg')).toBe(false);
    loadFull('http://img.test/src/1.jpg');
    expect(quality()).toBe('HD loading');
    expect(offscreen.has('http://img.test/src/2.jpg')).toBe(true);
    decodeOf(fullElement(), 'http://img.test/src/1.jpg').done();
    expect(offscreen.get('http://img.test/src/2.jpg')).toHaveLength(1);
    const [neighbour] = offscreen.get('http://img.test/src/2.jpg')!;
    act(() => {
      neighbour.onload?.(new Event('load'));
    });
    decodeOf(neighbour, 'http://img.test/src/2.jpg').done();
    key('ArrowRight');
    expect(quality()).toBe('HD ready');
    expect(hidden(fullElement())).toBe(false);
    expect(fullElement().getAttribute('src')).toBe('http://img.test/src/2.jpg');
    expect(fullElement().className).not.toContain('viewer-full-in');
    expect(screen.queryByTestId('media-base')).toBeNull();
  });

  it('a step to a picture loaded before shows it alone, at once, in the same element, without its thumbnail or a fade', () => {
    render(<MediaViewer />);
    open(list(2));
    settle('http://img.test/src/1.jpg', true);
    expect(screen.getByTestId('media-full').className).toContain('viewer-full-in');
    key('ArrowRight');
    settle('http://img.test/src/2.jpg', true);
    const fullImage = screen.getByTestId('media-full');
    expect(fullImage.className).not.toContain('viewer-full-in');
    key('ArrowLeft');
    expect(quality()).toBe('HD ready');
    expect(screen.getByTestId('media-full')).toBe(fullImage);
    expect(fullImage.getAttribute('src')).toBe('http://img.test/src/1.jpg');
    expect(screen.queryByTestId('media-base')).toBeNull();
  });

  it('commits a step once, with the new item\'s view already reset', () => {
    let commits = 0;
    render(
      <Profiler id="viewer" onRender={() => void commits++}>
        <MediaViewer />
      </Profiler>,
    );
    open(list(3));
    settle('http://img.test/src/1.jpg', true);
    key('ArrowRight');
    settle('http://img.test/src/2.jpg', true);
    key('i');
    key('+');
    key('r');
    expect(screen.getByText('File Info')).toBeTruthy();
    for (const [step, shown] of [
      ['ArrowLeft', 'http://img.test/src/1.jpg'],
      ['ArrowRight', 'http://img.test/src/2.jpg'],
    ]) {
      commits = 0;
      key(step);
      expect(commits).toBe(1);
      expect(screen.getByTestId('media-zoom').textContent).toBe('100%');
      expect(screen.queryByText('File Info')).toBeNull();
      expect(screen.getByTestId('media-full').getAttribute('src')).toBe(shown);
      expect(screen.getByTestId('media-full').style.transform).toContain('rotate(0deg)');
    }
  });

  it('asks for the strip\'s thumbnails once the opened item\'s full image has settled, and keeps them while stepping', () => {
    render(<MediaViewer />);
    open(list(3));
    const stripPictures = () => screen.getByTestId('media-strip').querySelectorAll('img').length;
    expect(stripPictures()).toBe(0);
    settle('http://img.test/src/1.jpg', false);
    expect(stripPictures()).toBe(3);
    key('ArrowRight');
    expect(quality()).toBe('HD loading');
    expect(stripPictures()).toBe(3);
    act(() => useMediaViewerStore.getState().closeMedia());
    open(list(3), 2);
    expect(stripPictures()).toBe(0);
  });

  it('without a thumbnail shows the full source at once as "HD ready"', () => {
    render(<MediaViewer />);
    open([{ ...item(1), thumbnailUrl: '' }]);
    expect(quality()).toBe('HD ready');
    expect(screen.getByTestId('media-base').getAttribute('src')).toBe('http://img.test/src/1.jpg');
  });
});

describe('MediaViewer display', () => {
  it('mounted closed, lays out its layer once, hidden, fetching nothing, and leaves only its host in the page', () => {
    const laidOut: string[] = [];
    const height = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'offsetHeight')!;
    vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockImplementation(function (this: HTMLElement) {
      if (this.querySelector('[data-testid=media-file-line]')) laidOut.push(this.style.visibility);
      return height.get!.call(this);
    });
    const { container } = render(<MediaViewer />);
    expect(laidOut).toEqual(['hidden']);
    expect(container.innerHTML).toBe('<div class="contents" data-viewer-host=""></div>');
    expect([...offscreen.keys()]).toEqual([]);
    open(list(2));
    expect(screen.getByRole('dialog').style.visibility).toBe('');
    expect(laidOut).toHaveLength(1);
  });

  it('plays ".MP4" as a video and shows a PDF in a frame', () => {
    render(<MediaViewer />);
    open([item(1, 'video', '.MP4'), item(2, 'pdf', '.pdf')]);
    expect(document.querySelector('video')?.getAttribute('src')).toBe('http://img.test/src/1.MP4');
    key('ArrowRight');
    expect(screen.getByTitle('PDF').getAttribute('src')).toBe('http://img.test/src/2.pdf');
    expect(screen.queryByTitle('Reverse image search')).toBeNull();
  });

  it('loops a video by starting it again when it ends, not by the element\'s own loop', () => {
    const play = vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue();
    render(<MediaViewer />);
    open([item(1, 'video', '.webm')]);
    const video = document.querySelector('video')!;
    expect(video.loop).toBe(false);
    video.currentTime = 3;
    fireEvent.ended(video);
    expect(video.currentTime).toBe(0);
    expect(play).toHaveBeenCalled();
  });

  it('frames a relayed PDF from its bytes as a data: URL, and refuses relayed bytes that are not a PDF', async () => {
    let objectUrls = 0;
    vi.stubGlobal('URL', Object.assign(class extends URL {}, { createObjectURL: () => `blob:pdf/${++objectUrls}`, revokeObjectURL: () => {} }));
    const relay = (name: string) => `${proxyBaseUrl}/img/8kun/file_store/${name}`;
    const bodies: Record<string, string> = { '1.pdf': '%PDF-1.4\n%%EOF\n', '2.pdf': '<script>parent.postMessage(1, "*")</script>' };
    fakePlatform.httpHandler = (request) => {
      const body = bodies[new URL(request.url).pathname.split('/').pop()!];
      return new Response(body ?? null, { status: body ? 200 : 404 });
    };
    const relayed = (no: number): MediaItem => ({ ...item(no, 'pdf', '.pdf'), url: relay(`${no}.pdf`), thumbnailUrl: relay(`${no}s.jpg`) });
    render(<MediaViewer />);
    open([relayed(1), relayed(2)]);
    await vi.waitFor(() => expect(screen.getByTitle('PDF').getAttribute('src')).toBe(`data:application/pdf;base64,${btoa(bodies['1.pdf'])}`));
    key('ArrowRight');
    await vi.waitFor(() => expect(screen.getByRole('alert').textContent).toBe(PDF_NOT_A_PDF));
    expect(screen.queryByTitle('PDF')).toBeNull();
  });

  it('draws only the strip thumbnails near the view of a long thread', () => {
    render(<MediaViewer />);
    open(list(900));
    const thumbs = screen.getByTestId('media-strip').querySelectorAll('button');
    expect(thumbs.length).toBeGreaterThan(5);
    expect(thumbs.length).toBeLessThan(60);
    fireEvent.click(thumbs[3]);
    expect(index()).toBe(3);
  });

  it('cycles the compare target past the current item', () => {
    render(<MediaViewer />);
    open(list(3));
    key('c');
    expect(screen.getByText('Compare mode')).toBeTruthy();
    expect([...document.querySelectorAll('img')].some((i) => i.getAttribute('src') === 'http://img.test/src/2.jpg')).toBe(true);
    key('ArrowRight');
    expect(screen.queryByText('Compare mode')).toBeNull();
  });

  it('closes on a click on the bare layer, but first only closes an open menu', () => {
    render(<MediaViewer />);
    open(list(2));
    fireEvent.click(screen.getByTitle('Save to collection'));
    expect(screen.getByRole('menu').textContent).toContain('No collections yet.');
    fireEvent.click(screen.getByRole('dialog'));
    expect(screen.queryByRole('menu')).toBeNull();
    expect(useMediaViewerStore.getState().isOpen).toBe(true);
    fireEvent.click(screen.getByRole('dialog'));
    expect(useMediaViewerStore.getState().isOpen).toBe(false);
  });
});

describe('MediaViewer actions', () => {
  it('queues the download under its save name and kind, once per click', async () => {
    const enqueue = vi.fn(() => Promise.resolve());
    useDownloadsStore.setState({ enqueue });
    render(<MediaViewer />);
    open([item(7, 'gif', '.gif')]);
    fireEvent.click(screen.getByTitle('Download'));
    await act(async () => fireEvent.click(screen.getByTitle('Added to Downloads')));
    expect(enqueue).toHaveBeenCalledTimes(2);
    expect(enqueue).toHaveBeenCalledWith({ url: 'http://img.test/src/7.gif', filename: 'driftwell_g_100_7_file7.gif', kindHint: 'image' });
  });

  it('returns the download button to idle at once when the queue refuses', async () => {
    useDownloadsStore.setState({ enqueue: vi.fn(() => Promise.reject(new Error('no folder'))) });
    render(<MediaViewer />);
    open([item(1)]);
    await act(async () => fireEvent.click(screen.getByTitle('Download')));
    expect(screen.getByTitle('Download')).toBeTruthy();
  });

  it('copies the address and opens a reverse search with it encoded', async () => {
    const copyText = vi.spyOn(fakePlatform, 'copyText').mockResolvedValue();
    const openUrl = vi.spyOn(fakePlatform, 'openUrl').mockResolvedValue();
    render(<MediaViewer />);
    open([item(1)]);
    await act(async () => fireEvent.click(screen.getByTitle('Copy URL')));
    expect(copyText).toHaveBeenCalledWith('http://img.test/src/1.jpg');
    expect(screen.getByTitle('Copied!')).toBeTruthy();
    fireEvent.click(screen.getByTitle('Reverse image search'));
    fireEvent.click(screen.getByText('IQDB'));
    expect(openUrl).toHaveBeenCalledWith('https://iqdb.org/?url=http%3A%2F%2Fimg.test%2Fsrc%2F1.jpg');
  });
  it('quick-saves into the last used collection, else the first; "s" does the same', () => {
    const addItem = vi.fn();
    const setLastUsedCollection = vi.fn();
    const c = (id: string) => ({ id, name: id, createdAt: 0, updatedAt: 0, items: [] });
    useCollectionsStore.setState({ collections: [c('a'), c('b')], lastUsedCollectionId: 'gone', addItem, setLastUsedCollection });
    render(<MediaViewer />);
    open([item(5)]);
    key('s');
    expect(addItem).toHaveBeenLastCalledWith('a', expect.objectContaining({ boardId: 'g', threadNo: 100, postNo: 5, type: 'image' }));
    expect(setLastUsedCollection).toHaveBeenLastCalledWith('a');
    expect(screen.getByTitle('Saved!')).toBeTruthy();
    // A persisted store's setState answers its write's promise: inside act it
    // would open an async act that is never awaited and hold up later renders.
    act(() => {
      useCollectionsStore.setState({ lastUsedCollectionId: 'b' });
    });
    fireEvent.click(screen.getByTitle('Quick save to last collection (S)'));
    expect(addItem).toHaveBeenLastCalledWith('b', expect.anything());
  });

  it('creates a collection from the viewer and saves the item into it, with no collections or beside the others', () => {
    render(<MediaViewer />);
    open([item(5), item(6)]);
    const saveButton = screen.getByRole('button', { name: 'Save to collection' });
    expect(saveButton.textContent).not.toBe('+');
    expect(saveButton.querySelector('svg')).not.toBeNull();
    fireEvent.click(saveButton);
    const name = screen.getByPlaceholderText('New collection name');
    expect(document.activeElement).toBe(name);
    // Typing in the menu neither closes it nor reaches the viewer's keys.
    fireEvent.click(name);
    fireEvent.change(name, { target: { value: '  Cats ' } });
    key('s', {}, name);
    expect(screen.getByRole('menu')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Create and save' }));
    const [cats] = useCollectionsStore.getState().collections;
    expect(cats.name).toBe('Cats');
    expect(cats.items.map((i) => i.postNo)).toEqual([5]);
    expect(useCollectionsStore.getState().lastUsedCollectionId).toBe(cats.id);
    expect(screen.queryByRole('menu')).toBeNull();
    expect(screen.getByTitle('Saved!')).toBeTruthy();

    key('ArrowRight');
    fireEvent.click(screen.getByRole('button', { name: 'Save to collection' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'New collection…' }));
    fireEvent.keyDown(screen.getByPlaceholderText('New collection name'), { key: 'Enter' });
    const all = useCollectionsStore.getState().collections;
    expect(all.map((c) => c.name)).toEqual(['Cats', 'Collection 2']);
    expect(all[1].items.map((i) => i.postNo)).toEqual([6]);
  });

});
