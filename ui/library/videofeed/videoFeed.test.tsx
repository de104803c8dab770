import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Post } from '../../data/api';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import { formatClock, loadVideoFeed, shuffleInPlace, slideIndexAt } from './videoFeed';

const SETTINGS = 'driftwell-settings-v1';
let catalogs: Record<string, Post[] | number>;
/** Boards whose catalog answers wait until the test releases them. */
let holds: Map<string, { release(): void; gate: Promise<void> }>;
function hold(board: string) {
  let release = () => {};
  const gate = new Promise<void>((r) => (release = r));
  holds.set(board, { release, gate });
}

const video = (no: number, extra: Partial<Post> = {}): Post => ({ no, tim: 1700000000000 + no, ext: '.webm', sub: `Clip ${no}`, ...extra });

function serve() {
  fakePlatform.httpHandler = (request) => {
    const url = new URL(request.url);
    if (url.pathname.endsWith('/boards.json')) return Response.json({ boards: [] });
    const board = url.pathname.endsWith('/catalog.json') ? url.pathname.split('/').at(-2)! : url.searchParams.get('board')!;
    const answer = catalogs[board] ?? 404;
    const held = holds.get(board);
    if (held) {
      return held.gate.then(() => Response.json([{ page: 1, threads: answer }]));
    }
    return typeof answer === 'number' ? new Response('down', { status: answer }) : Response.json([{ page: 1, threads: answer }]);
  };
}
const requestedBoards = () =>
  fakePlatform.requests.map((r) => new URL(r.url)).filter((u) => u.pathname.endsWith('/catalog.json')).map((u) => u.pathname.split('/').at(-2));

beforeEach(() => {
  fakePlatform.reset();
  catalogs = {};
  holds = new Map();
  serve();
});

describe('building the video feed', () => {
  it('keeps opening posts with a video file, as written, with a media id', async () => {
    catalogs.wsg = [
      video(1), video(2, { ext: '.mp4' }), video(3, { ext: '.mov' }), video(4, { ext: '.gif' }), video(5, { ext: '.WEBM' }),
      video(6, { ext: '.MP4' }), video(7, { tim: undefined }), video(8, { tim: 0 }), video(9, { ext: undefined }),
    ];
    const items = await loadVideoFeed(['wsg'], false, '4chan', new Map(), () => 0.999);
    expect(items.map((i) => i.id).sort()).toEqual(['wsg-1', 'wsg-2', 'wsg-3']);
    const one = items.find((i) => i.id === 'wsg-1')!;
    expect(one).toMatchObject({ boardId: 'wsg', threadNo: 1, isWebM: true });
    expect(one.videoUrl).toMatch(/\/wsg\/1700000000001\.webm$/);
    expect(one.thumbnailUrl).toMatch(/\/wsg\/1700000000001s\.jpg$/);
  });

  it('drops NSFW boards unless shown: "gif" by its record or by its id', async () => {
    for (const b of ['wsg', 'gif', 'v', 'vg', 'sp', 'ck', 'wg']) catalogs[b] = [video(1)];
    await loadVideoFeed(['wsg', 'gif', 'v', 'vg', 'sp', 'ck', 'wg'], false, '4chan', new Map());
    expect(requestedBoards()).toEqual(['wsg', 'v', 'vg', 'sp', 'ck', 'wg']);
    fakePlatform.requests.length = 0;
    const records = new Map([['gif', { board: 'gif', title: 'Adult GIF', ws_board: 0 }], ['v', { board: 'v', title: 'v', ws_board: 0 }]]);
    await loadVideoFeed(['gif', 'v', 'ck'], false, '4chan', records);
    expect(requestedBoards()).toEqual(['ck']);
    fakePlatform.requests.length = 0;
    await loadVideoFeed(['wsg', 'gif'], true, '4chan', records);
    expect(requestedBoards()).toEqual(['wsg', 'gif']);
  });

  it('fails with the first failure when every catalog fails; one that answers is a build that worked', async () => {
    catalogs.wsg = 503;
    catalogs.ck = 500;
    await expect(loadVideoFeed(['wsg', 'ck'], false, '4chan', new Map())).rejects.toThrow(/503/);
    catalogs.ck = [];
    expect(await loadVideoFeed(['wsg', 'ck'], false, '4chan', new Map())).toEqual([]);
  });

  it('requests nothing without boards, skips failed catalogs, and gives one slide per thread', async () => {
    expect(await loadVideoFeed([], false, '4chan', new Map())).toEqual([]);
    expect(fakePlatform.requests).toHaveLength(0);
    catalogs.wsg = 500;
    catalogs.ck = [video(1), video(2)];
    // The same board twice (and in another spelling) is fetched and shown once.
    const items = await loadVideoFeed(['wsg', 'ck', 'ck', '/CK/'], false, '4chan', new Map());
    expect(items.map((i) => i.id).sort()).toEqual(['ck-1', 'ck-2']);
    expect(requestedBoards()).toEqual(['wsg', 'ck']);
    expect(fakePlatform.requests.every((r) => r.headers.get('X-Driftwell-Background') === '1')).toBe(true);
  });

  it('shuffles uniformly and cuts 350 videos to 200, differently on each build', async () => {
    catalogs.wsg = Array.from({ length: 200 }, (_, i) => video(i + 1));
    catalogs.ck = Array.from({ length: 150 }, (_, i) => video(i + 1000));
    const a = await loadVideoFeed(['wsg', 'ck'], false, '4chan', new Map());
    const b = await loadVideoFeed(['wsg', 'ck'], false, '4chan', new Map());
    expect(a).toHaveLength(200);
    expect(new Set(a.map((i) => i.id)).size).toBe(200);
    expect(a.map((i) => i.id)).not.toEqual(b.map((i) => i.id));
    // j = floor(r * (i + 1)): r = 0 rotates the first item to the end.
    expect(shuffleInPlace([1, 2, 3, 4], () => 0)).toEqual([2, 3, 4, 1]);
    expect(shuffleInPlace([1, 2, 3, 4], () => 0.999)).toEqual([1, 2, 3, 4]);
  });

  it.each([
    [0, 500, 0], [249, 500, 0], [250, 500, 1], [760, 500, 2], [100, 0, 0],
  ])('puts scroll offset %i of slides %i high at slide %i', (top, height, index) => {
    expect(slideIndexAt(top, height)).toBe(index);
  });

  it.each([
    [0, '0:00'], [7, '0:07'], [92, '1:32'], [3700, '61:40'], [Number.NaN, '0:00'],
  ])('shows %s seconds as %s', (s, text) => expect(formatClock(s)).toBe(text));
});

describe('video feed view', { timeout: 20_000 }, () => {
  let played: HTMLMediaElement[];
  beforeAll(async () => {
    await import('./VideoFeedView');
  }, 60_000);
  beforeEach(() => {
    played = [];
    vi.spyOn(HTMLMediaElement.prototype, 'play').mockImplementation(function (this: HTMLMediaElement) {
      played.push(this);
      return Promise.resolve();
    });
    vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => {});
  });
  afterEach(() => vi.restoreAllMocks());

  async function mount(settings: Record<string, unknown> = {}) {
    vi.resetModules();
    fakePlatform.seed(SETTINGS, JSON.stringify({ state: { favoriteBoards: [], ...settings }, version: 0 }));
    const { VideoFeedView } = await import('./VideoFeedView');
    const stores = { settings: (await import('../../core/settings/settingsStore')).useSettingsStore };
    render(
      <MemoryRouter>
        <VideoFeedView />
      </MemoryRouter>,
    );
    await act(() => flushPlatform());
    return stores;
  }
  const slides = () => [...document.querySelectorAll('[data-slide]')];
  const players = () => slides().filter((s) => s.querySelector('video')).map((s) => Number(s.getAttribute('data-slide')));
  const scrollTo = async (index: number) => {
    const scroller = screen.getByTestId('video-feed-scroller');
    Object.defineProperty(scroller, 'clientHeight', { configurable: true, value: 600 });
    scroller.scrollTop = index * 600;
    fireEvent.scroll(scroller);
    await act(() => flushPlatform(2));
  };

  it('holds players on the current slide and its neighbours only, and leaves a video playing when scrolled past', async () => {
    catalogs.wsg = Array.from({ length: 6 }, (_, i) => video(i + 1));
    await mount();
    expect(screen.getByTestId('video-feed-count').textContent).toBe('6 videos');
    expect(players()).toEqual([0, 1]);
    expect(slides()[2].querySelector('img, div')).toBeTruthy();
    fireEvent.click(slides()[0].querySelector('[data-feed-player]')!);
    expect(played).toHaveLength(1);
    await scrollTo(1);
    expect(players()).toEqual([0, 1, 2]);
    expect(HTMLMediaElement.prototype.pause).not.toHaveBeenCalled();
    await scrollTo(2);
    expect(players()).toEqual([1, 2, 3]);
    expect(document.querySelectorAll('video').length).toBeLessThanOrEqual(3);
  });

  it('draws its controls with line icons, never with emoji a machine may lack', async () => {
    catalogs.wsg = [video(1)];
    await mount();
    const player = slides()[0].querySelector('[data-feed-player]')!;
    const controls = [...player.querySelectorAll('button')];
    expect(controls.length).toBeGreaterThanOrEqual(3);
    for (const button of controls) {
      expect(button.querySelector('svg')).toBeTruthy();
      expect(button.textContent).toBe('');
    }
    fireEvent.click(player.querySelector('button[aria-label="Play"]')!);
    fireEvent.click(player.querySelector('button[aria-label="Unmute"]')!);
    for (const button of player.querySelectorAll('button')) expect(button.textContent).toBe('');
  });

  it('starts paused with the play symbol unless autoplay is on, and follows the audio setting over a manual mute', async () => {
    catalogs.wsg = [video(1), video(2)];
    const stores = await mount();
    const first = () => slides()[0];
    expect(first().querySelector('[data-feed-player]')!.getAttribute('data-playing')).toBe('false');
    expect(first().querySelector('button[aria-label="Play"]')).toBeTruthy();
    const v = first().querySelector('video')!;
    expect(v.muted).toBe(true);
    fireEvent.click(first().querySelector('button[aria-label="Mute"], button[aria-label="Unmute"]')!);
    expect(v.muted).toBe(false);
    fireEvent.click(first().querySelector('button[aria-label="Unmute"], button[aria-label="Mute"]')!);
    expect(v.muted).toBe(true);
    await act(async () => void stores.settings.getState().setPlayVideoWithAudio(true));
    expect(v.muted).toBe(false);
    expect(slides()[1].querySelector('video')!.muted).toBe(false);

    cleanup();
    await mount({ autoplayVideos: true, defaultsRevision: 2 });
    const again = slides()[0].querySelector('[data-feed-player]')!;
    expect(again.getAttribute('data-playing')).toBe('true');
    expect(again.querySelector('button[aria-label="Play"]')).toBeNull();
    expect(again.querySelector('video')!.autoplay).toBe(true);
    expect(slides()[1].querySelector('video')!.autoplay).toBe(false);
  });

  it('seeks by the progress bar only once a duration is known, and shows the time', async () => {
    catalogs.wsg = [video(1)];
    await mount();
    const v = slides()[0].querySelector('video')!;
    const bar = slides()[0].querySelector('[role="progressbar"]') as HTMLElement;
    bar.getBoundingClientRect = () => ({ left: 100, width: 200, top: 0, height: 6, right: 300, bottom: 6, x: 100, y: 0, toJSON: () => ({}) });
    fireEvent.click(bar, { clientX: 150 });
    expect(v.currentTime).toBe(0);
    Object.defineProperty(v, 'duration', { configurable: true, value: 92 });
    fireEvent.loadedMetadata(v);
    fireEvent.click(bar, { clientX: 150 });
    expect(v.currentTime).toBe(23);
    v.currentTime = 7;
    fireEvent.timeUpdate(v);
    expect(slides()[0].querySelector('[data-testid="feed-time"]')!.textContent).toBe('0:07 / 1:32');
    expect(played).toHaveLength(0); // a click on the controls never toggles the player
  });

  it('offers Picture-in-Picture only where the web view has it', async () => {
    catalogs.wsg = [video(1)];
    await mount();
    expect(screen.queryByTitle('Picture in Picture')).toBeNull();
    const doc = document as unknown as Record<string, unknown>;
    const proto = HTMLVideoElement.prototype as unknown as Record<string, unknown>;
    const requested: unknown[] = [];
    Object.assign(doc, { pictureInPictureEnabled: true, exitPictureInPicture: () => Promise.resolve() });
    proto.requestPictureInPicture = function (this: unknown) {
      requested.push(this);
      return Promise.reject(new Error('refused'));
    };
    try {
      await mount();
      fireEvent.click(screen.getByTitle('Picture in Picture'));
      expect(requested).toHaveLength(1);
    } finally {
      delete doc.pictureInPictureEnabled;
      delete doc.exitPictureInPicture;
      delete proto.requestPictureInPicture;
    }
  });

  it('blurs and labels slides of NSFW boards whatever blurNsfw says, and links board and thread', async () => {
    catalogs.gif = [video(5, { sub: 'x'.repeat(61) })];
    await mount({ showNsfw: true, blurNsfw: false, favoriteBoards: ['gif'] });
    fireEvent.click(screen.getByRole('button', { name: 'Favorites' }));
    await act(() => flushPlatform());
    expect(slides()).toHaveLength(1);
    expect(slides()[0].textContent).toContain('NSFW');
    expect(slides()[0].querySelector('video')!.className).toContain('blur-[16px]');
    expect(screen.getByText('/gif/').getAttribute('href')).toBe('/board/gif');
    expect(screen.getByText('View Thread').getAttribute('href')).toBe('/board/gif/thread/5');
    expect(screen.getByText(`${'x'.repeat(59)}…`)).toBeTruthy();
  });

  it('shows the empty states and text-only mode', async () => {
    for (const b of ['wsg', 'gif', 'v', 'vg', 'sp', 'ck', 'wg']) catalogs[b] = [];
    await mount();
    expect(screen.getByText('No videos found')).toBeTruthy();
    expect(screen.getByText('Try enabling NSFW content or switching source.')).toBeTruthy();
    expect(screen.getByTestId('video-feed-count').textContent).toBe('0 videos');
    fakePlatform.requests.length = 0;
    fireEvent.click(screen.getByRole('button', { name: 'Favorites' }));
    await act(() => flushPlatform());
    expect(screen.getByText('No videos in your favorite boards yet. Star boards from Home.')).toBeTruthy();
    expect(requestedBoards()).toEqual([]);
    cleanup();
    await mount({ textOnlyMode: true });
    expect(screen.getAllByText('Text-only mode enabled').length).toBeGreaterThan(0);
    expect(screen.queryByRole('button', { name: 'Favorites' })).toBeNull();
  });

  it('says the feed could not be loaded when every catalog fails, with the cause and Retry', async () => {
    const cause = 'error sending request for url (https://proxy.example/4chan/wsg/catalog.json): Could not resolve host: proxy.example';
    fakePlatform.httpHandler = () => {
      throw new Error(cause);
    };
    await mount();
    expect(screen.getByText('Could not load the video feed')).toBeTruthy();
    expect(screen.getByText('Could not reach the server. Check your connection.')).toBeTruthy();
    expect(screen.getByText(cause)).toBeTruthy();
    expect(screen.queryByText('No videos found')).toBeNull();
    // No "0 videos" under the failure: there is nothing to count.
    expect(screen.queryByTestId('video-feed-count')).toBeNull();
    serve();
    catalogs.wsg = [video(1)];
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await act(() => flushPlatform());
    expect(slides()).toHaveLength(1);
    expect(screen.getByTestId('video-feed-count').textContent).toBe('1 video');
  });

  it('shows only the newest build when inputs change while one is loading', async () => {
    catalogs.wsg = [video(1)];
    catalogs.gif = [video(2)];
    hold('gif');
    const stores = await mount({ showNsfw: true });
    expect(screen.getByTestId('video-feed-count').textContent).toBe('Loading feed...');
    await act(async () => void stores.settings.getState().setShowNsfw(false));
    await act(() => flushPlatform());
    expect(slides().map((s) => s.getAttribute('data-slide-id'))).toEqual(['wsg-1']);
    // The older build (with /gif/) ends last and is dropped.
    expect(requestedBoards()).toContain('gif');
    holds.get('gif')!.release();
    await act(() => flushPlatform());
    expect(slides().map((s) => s.getAttribute('data-slide-id'))).toEqual(['wsg-1']);
    expect(screen.getByTestId('video-feed-count').textContent).toBe('1 video');
  });
});
