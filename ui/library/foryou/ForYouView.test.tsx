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
/** Board-list requests held until the test releases them, by source. */
let heldLists: Map<string, () => void>;
let holdLists: Set<string>;
/** Every request fails as the host fails a request it could not send. */
let offline: boolean;
const OFFLINE = 'error sending request for url (https://proxy.example/api/boards.json): Could not resolve host: proxy.example';

const op = (no: number, sub: string, extra: Record<string, unknown> = {}): Op => ({
  no, sub, time: now - 3600, last_modified: now - 60, replies: 10, images: 2, tim: 1700000000000 + no, ext: '.jpg', ...extra,
});

function answerFor(url: URL): Response | Promise<Response> {
  const source = url.searchParams.get('source') ?? '4chan';
  if (offline) throw new Error(OFFLINE);
  if (url.pathname.endsWith('/boards.json')) {
    const list = () => Response.json({ boards: boardLists[source] ?? [] });
    if (!holdLists.has(source)) return list();
    return new Promise((resolve) => heldLists.set(source, () => resolve(list())));
  }
  const board = url.pathname.endsWith('/catalog.json') ? url.pathname.split('/').at(-2)! : url.searchParams.get('board')!;
  const answer = catalogs[`${source}:${board}`] ?? 404;
  const respond = () => (typeof answer === 'number' ? new Response('down', { status: answer }) : Response.json([{ page: 1, threads: answer }]));
  if (!holdBoards.has(board)) return respond();
  return new Promise((resolve) => held.set(board, () => resolve(respond())));
}

const listRequests = (source: string) =>
  fakePlatform.requests.map((r) => new URL(r.url)).filter((u) => u.pathname.endsWith('/boards.json') && (u.searchParams.get('source') ?? '4chan') === source).length;
const catalogRequests = () =>
  fakePlatform.requests.map((r) => new URL(r.url)).filter((u) => !u.pathname.endsWith('/boards.json')).length;

async function mount(settings: Record<string, unknown> = {}, options: { hydrate?: boolean } = {}) {
  vi.resetModules();
  fakePlatform.seed(SETTINGS, JSON.stringify({ state: { favoriteBoards: ['g'], showNsfw: false, ...settings }, version: 0 }));
  fakePlatform.httpHandler = (request) => answerFor(new URL(request.url));
  const { ForYouView } = await import('./ForYouView');
  const stores = {
    settings: (await import('../../core/settings/settingsStore')).useSettingsStore,
    filters: (await import('../../data/filters')).useFiltersStore,
    hidden: (await import('../../data/library')).useHiddenPostsStore,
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
  heldLists = new Map();
  holdLists = new Set();
  offline = false;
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

  it('says "1 thread" for a single shown item and searches the subject', async () => {
    await mount();
    fireEvent.change(screen.getByPlaceholderText('Search For You threads'), { target: { value: 'KETTLE' } });
    expect(shownKeys()).toEqual(['g/2']);
    expect(countText()).toBe('1 thread');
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
    expect(countText()).toBe('1 thread');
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

  it('shows the first catalogs\' cards while another is on its way, then the whole ranked list; a refresh keeps the shown cards until it is done', async () => {
    holdBoards.add('v');
    await mount();
    expect(screen.queryByTestId('foryou-skeleton')).toBeNull();
    expect(shownKeys()).toEqual(['g/1', 'g/2']);
    expect(countText()).toBe('Refreshing...');
    expect(screen.getByText('Updated Not updated yet')).toBeTruthy();
    held.get('v')!();
    await flush();
    expect(shownKeys()).toEqual(['g/1', 'g/2', 'v/10']);
    expect(countText()).toBe('3 threads');
    expect(screen.getByText('Scanned 2 boards')).toBeTruthy();

    catalogs['4chan:g'] = [op(3, 'Fresh thread', { replies: 500 })];
    held.clear();
    fireEvent.click(screen.getByRole('button', { name: 'Refresh For You' }));
    await flush();
    expect(held.has('v')).toBe(true);
    expect(shownKeys()).toEqual(['g/1', 'g/2', 'v/10']);
    held.get('v')!();
    await flush();
    expect(shownKeys()).toEqual(['g/3', 'v/10']);
  });

  it('shows the error state with Retry, and keeps cards and counters after a failed refresh', async () => {
    boardLists['4chan'] = [{ title: 'no id' }];
    await mount();
        expect(screen.getByText('For You is unavailable')).toBeTruthy();
    boardLists['4chan'] = [{ board: 'g', title: 'Technology', ws_board: 1 }];
    const { useBoardStore } = await import('../../data/thread');
    await act(() => useBoardStore.getState().fetchBoards(true, false, '4chan'));
    await flush();
    expect(shownKeys()).toEqual(['g/1', 'g/2']);
    const updated = screen.getByText(/^Updated /).textContent;
    catalogs['4chan:g'] = 500;
    fireEvent.click(screen.getByRole('button', { name: 'Refresh For You' }));
    await flush();
    // Every catalog failing is a failed refresh: the cards and counters stay.
    expect(shownKeys()).toEqual(['g/1', 'g/2']);
    expect(screen.queryByText('No threads found')).toBeNull();
    expect(screen.getByText('Scanned 1 board')).toBeTruthy();
    expect(screen.getByText(/^Updated /).textContent).toBe(updated);
    expect(updated).toMatch(/^Updated \d/);
  });

  it('offline, says the feed could not be loaded, in plain words with the cause under them, and Retry loads it', async () => {
    offline = true;
    await mount();
    expect(screen.getByText('For You is unavailable')).toBeTruthy();
    expect(screen.getByText('Could not reach the server. Check your connection.')).toBeTruthy();
    expect(screen.getByText(OFFLINE)).toBeTruthy();
    expect(screen.queryByText('No threads found')).toBeNull();
    expect(screen.queryByText(/^Updated /)).toBeNull();
    offline = false;
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await flush();
    expect(shownKeys()).toEqual(['g/1', 'g/2', 'v/10']);
  });

  it('a load whose every catalog fails is a failure, not an empty result', async () => {
    catalogs['4chan:g'] = 503;
    catalogs['4chan:v'] = 503;
    await mount();
    expect(screen.getByText('For You is unavailable')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Retry' })).toBeTruthy();
    expect(screen.queryByText('No threads found')).toBeNull();
    // One catalog that answers is a load that worked.
    catalogs['4chan:v'] = [];
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await flush();
    expect(screen.getByText('No threads found')).toBeTruthy();
    expect(screen.getByText('Try adding favorite boards or enabling more content sources.')).toBeTruthy();
  });

  it('switching source shows the skeleton until the new list arrives, and asks for that list once', async () => {
    const stores = await mount();
    holdLists = new Set(['8kun']);
    await act(async () => void stores.settings.getState().setSelectedSource('8kun'));
    await flush();
    expect(screen.getByTestId('foryou-skeleton')).toBeTruthy();
    expect(screen.queryByText('No threads found')).toBeNull();
    expect(listRequests('8kun')).toBe(1);
    heldLists.get('8kun')!();
    await flush();
    expect(shownKeys()).toEqual(['tech/30']);
    expect(listRequests('8kun')).toBe(1);
  });

  it('keeps items when a refresh fails outright', async () => {
    await mount();
    const { useBoardStore } = await import('../../data/thread');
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
