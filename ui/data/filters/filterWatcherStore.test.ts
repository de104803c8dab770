import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import type { Post } from '../api';
import type { WatcherMatch } from './filterWatcherStore';

const KEY = 'driftwell-filter-watcher-v1';

async function freshStore() {
  vi.resetModules();
  const mod = await import('./filterWatcherStore');
  const { setMatchWorkerFactory } = await import('./watcher/scanMatcher');
  setMatchWorkerFactory(null);
  await flushPlatform();
  return mod;
}

/** Answers catalog requests from a board -> opening posts table; other boards fail. */
function serveCatalogs(catalogs: Record<string, Post[]>) {
  fakePlatform.httpHandler = (request) => {
    const board = decodeURIComponent(new URL(request.url).pathname.split('/').slice(-2)[0]);
    const posts = catalogs[board];
    if (!posts) return new Response('gone', { status: 404 });
    return new Response(JSON.stringify([{ page: 1, threads: posts }]), { status: 200 });
  };
}

const catalogRequests = () => fakePlatform.requests.filter((r) => r.url.includes('catalog')).map((r) => r.url);

const saved = () => JSON.parse(fakePlatform.storeFile().saved.get(KEY) as string);

const notifications: { title: string; body?: string }[] = [];
class FakeNotification {
  static permission = 'granted';
  constructor(title: string, options?: { body?: string }) {
    notifications.push({ title, body: options?.body });
  }
}

beforeEach(() => {
  fakePlatform.reset();
  localStorage.clear();
  notifications.length = 0;
  FakeNotification.permission = 'granted';
  vi.stubGlobal('Notification', FakeNotification);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('saved searches', () => {
  it('keeps at most 20 searches of at most 10 boards, oldest first, with trimmed names', async () => {
    const { useFilterWatcherStore: store } = await freshStore();
    const boards = Array.from({ length: 12 }, (_, i) => `b${i}`);
    store.getState().addPattern('first', boards, '  Retro  ');
    for (let i = 1; i < 21; i++) store.getState().addPattern(`p${i}`, ['g'], '   ');
    const { patterns } = store.getState();
    expect(patterns).toHaveLength(20);
    expect(patterns.map((p) => p.pattern).slice(0, 2)).toEqual(['first', 'p1']);
    expect(patterns[0]).toMatchObject({ name: 'Retro', boards: boards.slice(0, 10), enabled: true, matchCount: 0 });
    expect(patterns[0]).not.toHaveProperty('lastMatchAt');
    expect(patterns[1]).not.toHaveProperty('name');
    expect(patterns[0].id).toMatch(/^[0-9a-z]+$/);
    expect(new Set(patterns.map((p) => p.id)).size).toBe(20);

    const id = patterns[0].id;
    store.getState().renamePattern(id, '  New name ');
    expect(store.getState().patterns[0].name).toBe('New name');
    store.getState().renamePattern(id, '  ');
    expect(store.getState().patterns[0]).not.toHaveProperty('name');
    store.getState().togglePattern(id);
    expect(store.getState().patterns[0].enabled).toBe(false);
    store.getState().removePattern('no-such-id');
    store.getState().removePattern(id);
    expect(store.getState().patterns).toHaveLength(19);
  });

  it('persists the searches, the newest 50 matches and the last scan time under its key', async () => {
    const { useFilterWatcherStore: store } = await freshStore();
    store.getState().addPattern('x', ['g']);
    const matches = Array.from({ length: 60 }, (_, i) => ({ id: `m${i}`, seen: i > 0 }) as WatcherMatch);
    store.setState({ matches, lastScanAt: 42, scanning: true });
    await flushPlatform();
    const { state, version } = saved();
    expect(version).toBe(0);
    expect(Object.keys(state)).toEqual(['patterns', 'matches', 'lastScanAt']);
    expect(state.matches.map((m: WatcherMatch) => m.id)).toEqual(matches.slice(0, 50).map((m) => m.id));
    expect(state.lastScanAt).toBe(42);
    expect(store.getState().unseenCount()).toBe(1);
    store.getState().markMatchSeen('m0');
    expect(store.getState().unseenCount()).toBe(0);
    store.getState().clearMatches();
    expect(store.getState().matches).toEqual([]);
  });

  it('a search added before the stored ones load is added to them, not put in their place', async () => {
    const stored = { id: 'old', pattern: 'stored', boards: ['g'], enabled: true, createdAt: 1, matchCount: 3 };
    fakePlatform.seed(KEY, JSON.stringify({ state: { patterns: [stored], matches: [], lastScanAt: 7 }, version: 0 }));
    vi.resetModules();
    const { useFilterWatcherStore: store } = await import('./filterWatcherStore');
    store.getState().addPattern('early', ['v']);
    store.getState().togglePattern('old');
    await flushPlatform();
    expect(store.getState().patterns.map((p) => [p.pattern, p.enabled])).toEqual([
      ['stored', false],
      ['early', true],
    ]);
    expect(store.getState().lastScanAt).toBe(7);
    expect(saved().state.patterns).toHaveLength(2);
  });
});

describe('saved-search scan', () => {
  const op = (no: number, extra: Partial<Post> = {}): Post => ({ no, resto: 0, ...extra }) as Post;

  it('tests subject, a space and the comment as text, case-insensitively, without crossing lines', async () => {
    const { useFilterWatcherStore: store } = await freshStore();
    serveCatalogs({
      g: [op(1, { com: 'Foo<br>bar' }), op(2, { sub: 'A &amp; B', com: 'x' })],
    });
    const cases: [string, number[]][] = [
      ['^foo', []],
      ['foo.bar', []],
      ['foo\\sbar', [1]],
      ['a & b', [2]],
      ['(', []],
      ['^ foo$', []],
    ];
    for (const [pattern] of cases) {
      const refused = store.getState().addPattern(pattern, ['g']);
      if (pattern === '(') {
        // Refused where it is added; one stored so (from before the guard) is kept, and matches nothing.
        expect(refused).toMatch(/^Invalid regular expression: /);
        store.setState((s) => ({ patterns: [...s.patterns, { ...s.patterns[0], id: 'stored-unclosed', pattern: '(' }] }));
      } else {
        expect(refused).toBeNull();
      }
    }
    await store.getState().scanAll();
    const byPattern = (i: number) =>
      store
        .getState()
        .matches.filter((m) => m.patternId === store.getState().patterns[i].id)
        .map((m) => m.threadNo);
    expect(cases.map((_c, i) => [cases[i][0], byPattern(i)])).toEqual(cases);
    // One request for the board however many searches watch it.
    expect(catalogRequests()).toHaveLength(1);
    // The scan runs by itself: its requests are marked as fetched ahead.
    expect(fakePlatform.requests.every((r) => r.headers.get('X-Driftwell-Background') === '1')).toBe(true);
    expect(store.getState().overranPatternIds).toEqual([]);
  });

  it('records new matches once per run, in board, catalog and search order, and counts them', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(5_000_000);
    const { useFilterWatcherStore: store } = await freshStore();
    serveCatalogs({
      v: [op(10, { sub: 'retro games', tim: 123 }), op(11, { com: 'nothing' })],
      g: [op(20, { com: 'retro <b>computers</b>' })],
    });
    store.getState().addPattern('retro', ['g', 'v', 'x'], 'Retro');
    store.getState().addPattern('games|computers', ['v']);
    store.setState({ matches: Array.from({ length: 199 }, (_, i) => ({ id: `old${i}`, seen: true }) as WatcherMatch) });
    await store.getState().scanAll();

    const [retro, games] = store.getState().patterns;
    const s = store.getState();
    expect(catalogRequests().map((u) => u.match(/\/(\w+)\/catalog/)![1])).toEqual(['g', 'v', 'x']);
    expect(s.matches).toHaveLength(200);
    expect(s.matches.slice(0, 3).map((m) => [m.boardId, m.threadNo, m.patternId])).toEqual([
      ['g', 20, retro.id],
      ['v', 10, retro.id],
      ['v', 10, games.id],
    ]);
    expect(s.matches[3].id).toBe('old0');
    expect(s.matches[0]).toMatchObject({ subject: '', snippet: 'retro computers', seen: false, matchedAt: 5_000_000 });
    expect(s.matches[0]).not.toHaveProperty('thumbnailUrl');
    expect(s.matches[1].thumbnailUrl).toMatch(/\/v\/123s\.jpg$/);
    expect([retro.matchCount, games.matchCount, retro.lastMatchAt]).toEqual([2, 1, 5_000_000]);
    expect(s.lastScanAt).toBe(5_000_000);
    expect(s.scanning).toBe(false);
    expect(notifications).toEqual([{ title: '3 saved search hits', body: 'Retro matched No.20' }]);

    // The same threads are not recorded again during this run, also after clearing.
    store.getState().clearMatches();
    vi.setSystemTime(6_000_000);
    await store.getState().scanAll();
    expect(store.getState().matches).toEqual([]);
    expect(store.getState().patterns[0].matchCount).toBe(2);
    expect(store.getState().lastScanAt).toBe(6_000_000);
    expect(notifications).toHaveLength(1);
    await flushPlatform();
    expect(saved().state.matches).toEqual([]);
  });

  it('names one hit by its board and an unnamed search by its pattern; stays quiet without permission', async () => {
    const { useFilterWatcherStore: store } = await freshStore();
    serveCatalogs({ g: [op(123, { sub: 'amiga' })], v: [op(5, { sub: 'amiga' })] });
    store.getState().addPattern('amiga', ['g']);
    await store.getState().scanAll();
    expect(notifications).toEqual([{ title: 'Saved search hit: /g/', body: 'amiga matched No.123' }]);

    FakeNotification.permission = 'denied';
    store.getState().addPattern('amiga', ['v']);
    await store.getState().scanAll();
    expect(notifications).toHaveLength(1);
    expect(store.getState().matches.map((m) => m.threadNo)).toEqual([5, 123]);
  });

  it('skips without a change when nothing is enabled, and a second call while one runs returns at once', async () => {
    const { useFilterWatcherStore: store } = await freshStore();
    store.getState().addPattern('x', ['g']);
    store.getState().togglePattern(store.getState().patterns[0].id);
    await store.getState().scanAll();
    expect(store.getState()).toMatchObject({ lastScanAt: 0, scanning: false });
    expect(catalogRequests()).toEqual([]);

    store.getState().togglePattern(store.getState().patterns[0].id);
    let answer: (r: Response) => void = () => {};
    fakePlatform.httpHandler = () => new Promise<Response>((r) => (answer = r));
    const first = store.getState().scanAll();
    expect(store.getState().scanning).toBe(true);
    await store.getState().scanAll();
    await flushPlatform();
    expect(catalogRequests()).toHaveLength(1);
    answer(new Response('down', { status: 500 }));
    await first;
    // A failed board only drops out: the scan still ends and is timed.
    expect(store.getState().scanning).toBe(false);
    expect(store.getState().lastScanAt).toBeGreaterThan(0);
  });
});
