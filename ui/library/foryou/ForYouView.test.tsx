import { act, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';

const SETTINGS = 'driftwell-settings-v1';
const now = Math.floor(Date.now() / 1000);

type Op = { no: number; [k: string]: unknown };
let boardLists: Record<string, unknown>;
let catalogs: Record<string, Op[] | number>;
/** Catalog requests held until the test releases them, by board. */
let held: Map<string, () => void>;
let holdBoards: Set<string>;

const op = (no: number, sub: string, extra: Record<string, unknown> = {}): Op => ({
  no, sub, time: now - 3600, last_modified: now - 60, replies: 10, images: 2, tim: 1700000000000 + no, ext: '.jpg', ...extra,
});

function answerFor(url: URL): Response | Promise<Response> {
  const source = url.searchParams.get('source') ?? '4chan';
  if (url.pathname.endsWith('/boards.json')) return Response.json({ boards: boardLists[source] ?? [] });
  const board = url.pathname.endsWith('/catalog.json') ? url.pathname.split('/').at(-2)! : url.searchParams.get('board')!;
  const answer = catalogs[`${source}:${board}`] ?? 404;
  const respond = () => (typeof answer === 'number' ? new Response('down', { status: answer }) : Response.json([{ page: 1, threads: answer }]));
  if (!holdBoards.has(board)) return respond();
  return new Promise((resolve) => held.set(board, () => resolve(respond())));
}

const catalogRequests = () =>
  fakePlatform.requests.map((r) => new URL(r.url)).filter((u) => !u.pathname.endsWith('/boards.json')).length;

async function mount(settings: Record<string, unknown> = {}, options: { hydrate?: boolean } = {}) {
  vi.resetModules();
  fakePlatform.seed(SETTINGS, JSON.stringify({ state: { favoriteBoards: ['g'], showNsfw: false, ...settings }, version: 0 }));
  fakePlatform.httpHandler = (request) => answerFor(new URL(request.url));
  const { ForYouView } = await import('./ForYouView');
  const stores = {
    settings: (await import('../../core/settings/settingsStore')).useSettingsStore,
    filters: (await import('../../data/filtersStore')).useFiltersStore,
    hidden: (await import('../../data/hiddenPostsStore')).useHiddenPostsStore,
  };
  render(
    <MemoryRouter initialEntries={['/foryou']}>
      <ForYouView />
    </MemoryRouter>,
  );
  if (options.hydrate !== false) await act(() => flushPlatform());
  return stores;
}

const shownKeys = () => [...document.querySelectorAll('[data-foryou-item]')].map((e) => e.getAttribute('data-foryou-item'));
const countText = () => screen.getByTestId('foryou-count').textContent;
const flush = () => act(() => flushPlatform());

beforeAll(async () => {
  await import('./ForYouView');
}, 60_000);

beforeEach(async () => {
  fakePlatform.reset();
  const { clearForYouCatalogCache } = await import('./forYouRanking');
  clearForYouCatalogCache();
  held = new Map();
  holdBoards = new Set();
  boardLists = {
    '4chan': [
      { board: 'g', title: 'Technology', ws_board: 1 },
      { board: 'v', title: 'Video Games', ws_board: 1 },
      { board: 'b', title: 'Random', ws_board: 0 },
    ],
    '8kun': [{ board: 'tech', title: 'Technology', is_nsfw: false }],
  };
  catalogs = {
    '4chan:g': [op(1, 'Rust thread', { replies: 300 }), op(2, 'Kettle general')],
    '4chan:v': [op(10, 'Game night')],
    '4chan:b': [op(20, 'Random stuff', { replies: 900 })],
    '8kun:tech': [op(30, 'Eightkun tech')],
  };
});

describe('For You view', { timeout: 20_000 }, () => {
  it('waits for the settings before it shows or requests anything', async () => {
    await mount({}, { hydrate: false });
    expect(screen.getByTestId('foryou-skeleton')).toBeTruthy();
    expect(fakePlatform.requests.filter((r) => !r.url.includes('/auth/'))).toHaveLength(0);
    await flush();
    expect(shownKeys()).toEqual(['g/1', 'g/2', 'v/10']);
  });

  it('shows the ranked cards with board chips, counters and links', async () => {
    await mount();
    expect(screen.getByRole('heading', { name: 'For You' })).toBeTruthy();
    expect(countText()).toBe('3 threads');
    expect(screen.getByText('Scanned 2 boards')).toBeTruthy();
    expect(screen.getByText('Ranked 3 candidates')).toBeTruthy();
    expect(screen.queryByText('Updated Not updated yet')).toBeNull();
    expect(screen.getAllByText('/g/', { selector: 'a' })[0].getAttribute('href')).toBe('/board/g');
    expect(document.querySelector('a[href="/board/g/thread/1"]')).toBeTruthy();
    expect(screen.queryByText('Random stuff')).toBeNull(); // NSFW board, NSFW off
  });

  it('says "1 threads" for a single shown item and searches the subject', async () => {
    await mount();
    fireEvent.change(screen.getByPlaceholderText('Search For You threads'), { target: { value: 'KETTLE' } });
    expect(shownKeys()).toEqual(['g/2']);
    expect(countText()).toBe('1 threads');
    fireEvent.change(screen.getByPlaceholderText('Search For You threads'), { target: { value: 'nothing like it' } });
    expect(screen.getByText('No threads found')).toBeTruthy();
    expect(screen.getByText('No threads match your search query.')).toBeTruthy();
    fireEvent.click(screen.getByText('Clear search', { selector: 'button' }));
    expect(shownKeys()).toHaveLength(3);
  });

  it('reloads with force on refresh events meant for it and focuses search', async () => {
    await mount();
    const before = catalogRequests();
    for (const target of ['thread', 'catalog']) window.dispatchEvent(new CustomEvent('driftwell:refresh', { detail: { target } }));
    await flush();
    expect(catalogRequests()).toBe(before);
    let expected = before;
    for (const detail of [{ target: 'global' }, { target: 'foryou' }, {}]) {
      window.dispatchEvent(new CustomEvent('driftwell:refresh', { detail }));
      await flush();
      expected += 2; // forced: both cached catalogs again
      expect(catalogRequests()).toBe(expected);
    }
    fireEvent.click(screen.getByRole('button', { name: 'Refresh For You' }));
    await flush();
    expect(catalogRequests()).toBe(expected + 2);
    window.dispatchEvent(new CustomEvent('driftwell:search', { detail: { target: 'global' } }));
    expect(document.activeElement).toBe(screen.getByPlaceholderText('Search For You threads'));
  });

  it('drops a card at once for a hidden post or a hide rule, without loading', async () => {
    const stores = await mount();
    const before = fakePlatform.requests.length;
    await act(async () => void stores.hidden.getState().hidePost('g', 1, 1, ''));
    expect(shownKeys()).toEqual(['g/2', 'v/10']);
    await act(async () => {
      await stores.filters.getState().addFilter({ enabled: true, type: 'keyword', action: 'hide', pattern: 'Game night' });
    });
    expect(shownKeys()).toEqual(['g/2']);
    expect(countText()).toBe('1 threads');
    await act(async () => {
      await stores.filters.getState().addFilter({ enabled: true, type: 'keyword', action: 'highlight', pattern: 'Kettle' });
    });
    expect(screen.getByText('Highlighted')).toBeTruthy();
    expect(fakePlatform.requests.length).toBe(before);
  });

  it('blurs cards of NSFW boards only while blurNsfw is on', async () => {
    const stores = await mount({ showNsfw: true, blurNsfw: true });
    expect(shownKeys()).toContain('b/20');
    const card = (no: number) => document.querySelector(`[data-foryou-item="${no === 20 ? 'b' : 'g'}/${no}"]`)!;
    expect(card(20).textContent).toContain('Click to reveal');
    expect(card(1).textContent).not.toContain('Click to reveal');
    await act(async () => void stores.settings.getState().setBlurNsfw(false));
    expect(card(20).textContent).not.toContain('Click to reveal');
  });

  it('shows the error state with Retry, and keeps cards and counters after a failed refresh', async () => {
    boardLists['4chan'] = [{ title: 'no id' }];
    await mount();
        expect(screen.getByText('For You is unavailable')).toBeTruthy();
    boardLists['4chan'] = [{ board: 'g', title: 'Technology', ws_board: 1 }];
    const { useBoardStore } = await import('../../data/boardStore');
    await act(() => useBoardStore.getState().fetchBoards(true, false, '4chan'));
    await flush();
    expect(shownKeys()).toEqual(['g/1', 'g/2']);
    const updated = screen.getByText(/^Updated /).textContent;
    catalogs['4chan:g'] = 500;
    fireEvent.click(screen.getByRole('button', { name: 'Refresh For You' }));
    await flush();
    // The failed catalog only leaves the board out: nothing ranked, so nothing shown.
    expect(screen.getByText('No threads found')).toBeTruthy();
    expect(screen.getByText('Try adding favorite boards or enabling more content sources.')).toBeTruthy();
    expect(screen.getByText('Scanned 1 boards')).toBeTruthy();
    expect(updated).toMatch(/^Updated \d/);
  });

  it('keeps items when a refresh fails outright', async () => {
    await mount();
    const { useBoardStore } = await import('../../data/boardStore');
    act(() => useBoardStore.setState({ boards: [{ title: 'broken' } as never] }));
    await flush();
    expect(shownKeys()).toEqual(['g/1', 'g/2', 'v/10']);
    expect(screen.queryByText('For You is unavailable')).toBeNull();
    expect(screen.getByText('Scanned 2 boards')).toBeTruthy();
  });

  it('drops NSFW cards at once when NSFW is turned off, and a slower older load never puts them back', async () => {
    const stores = await mount({ showNsfw: true, blurNsfw: false });
    expect(shownKeys()).toContain('b/20');
    holdBoards = new Set(['b']);
    // A forced load that waits on /b/ ...
    window.dispatchEvent(new CustomEvent('driftwell:refresh', { detail: {} }));
    await flush();
    expect(held.has('b')).toBe(true);
    // ... then NSFW goes off: /b/ leaves the screen before anything has reloaded.
    await act(async () => void stores.settings.getState().setShowNsfw(false));
    expect(shownKeys()).not.toContain('b/20');
    await flush();
    expect(shownKeys()).toEqual(['g/1', 'g/2', 'v/10']);
    held.get('b')!();
    await flush();
    expect(shownKeys()).toEqual(['g/1', 'g/2', 'v/10']);
    expect(screen.getByText('Scanned 2 boards')).toBeTruthy();
    expect(countText()).toBe('3 threads');
  });

  it('empties the feed at once when the source changes, then shows the new source', async () => {
    const stores = await mount();
    holdBoards = new Set(['tech']);
    await act(async () => void stores.settings.getState().setSelectedSource('8kun'));
    expect(shownKeys()).toEqual([]);
    expect(screen.getByTestId('foryou-skeleton')).toBeTruthy();
    await flush();
    held.get('tech')!();
    await flush();
    expect(shownKeys()).toEqual(['tech/30']);
  });
});
