import { act, render } from '@testing-library/react';
import { Suspense, useLayoutEffect } from 'react';
import { MemoryRouter, Route, Routes, useLocation, useNavigate, type NavigateFunction } from 'react-router';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Board } from '../../data/api';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';

const SETTINGS = 'driftwell-settings-v1';

const lists: Record<string, Board[] | 'fail'> = {
  '4chan': [
    { board: 'g', title: 'Technology', ws_board: 1 },
    { board: 'b', title: 'Random', ws_board: 0 },
  ],
  lainchan: [{ board: 'λ', title: 'Programming', ws_board: 1 }, { board: 'g', title: 'Lain Tech', ws_board: 1 }],
  '8kun': [{ board: 'v', title: 'Video Games', ws_board: 1 }],
  endchan: 'fail',
};

/** The hook under a router at `path`, the settings loaded with NSFW on; answers the location as it moves. */
async function mountAt(path: string, stored: Record<string, unknown> = {}, { slowThread = false } = {}) {
  vi.resetModules();
  fakePlatform.reset();
  fakePlatform.seed(SETTINGS, JSON.stringify({ state: { showNsfw: true, selectedSource: '4chan', ...stored }, version: 0 }));
  let release: () => void = () => {};
  const gate = { held: false };
  fakePlatform.httpHandler = async (request) => {
    const url = new URL(request.url);
    if (gate.held) await new Promise<void>((r) => (release = r));
    const list = lists[url.searchParams.get('source') ?? '4chan'] ?? [];
    return list === 'fail' ? new Response('down', { status: 503 }) : Response.json({ boards: list });
  };
  const { useSourceSwitchRoute } = await import('./sourceSwitchRoute');
  const { chooseSource } = await import('../sidebar/sidebarActions');
  const { useSettingsStore } = await import('../../core/settings/settingsStore');
  const seen: string[] = [];
  let navigate: NavigateFunction = () => {};
  // A thread view whose code is still loading: the router keeps the page it
  // had on screen until the view is ready, while its history has moved on.
  const threadView = { ready: !slowThread, done: () => {} };
  const threadLoaded = new Promise<void>((r) => (threadView.done = () => ((threadView.ready = true), r())));
  function ThreadView() {
    if (!threadView.ready) throw threadLoaded;
    return null;
  }
  function Probe() {
    useSourceSwitchRoute();
    const location = useLocation();
    navigate = useNavigate();
    // What is on screen: a render the router holds back is not.
    useLayoutEffect(() => void seen.push(location.pathname), [location]);
    return null;
  }
  render(
    <MemoryRouter initialEntries={['/', path]} initialIndex={1}>
      <Probe />
      <Suspense fallback={null}>
        <Routes>
          <Route path="/board/:board/thread/:thread" element={<ThreadView />} />
          <Route path="*" element={null} />
        </Routes>
      </Suspense>
    </MemoryRouter>,
  );
  await act(() => flushPlatform());
  return {
    path: () => seen[seen.length - 1],
    back: () => act(async () => void navigate(-1)),
    go: (to: string) => act(async () => void navigate(to)),
    gate,
    release: () => release(),
    threadLoaded: () => act(async () => threadView.done()),
    choose: async (id: string) => {
      await act(async () => chooseSource(id));
      await act(() => flushPlatform());
    },
    settings: useSettingsStore,
  };
}

beforeEach(() => fakePlatform.reset());

describe('a source switch on a board page', () => {
  const cases: [string, string, string, string][] = [
    ['a board the new source lists keeps its catalog', '/board/g', 'lainchan', '/board/g'],
    ['a thread of a board the new source lists drops the thread', '/board/g/thread/123', 'lainchan', '/board/g'],
    ['a board the new source lacks goes Home', '/board/g', '8kun', '/'],
    ['a thread of a board the new source lacks goes Home', '/board/b/thread/9', 'lainchan', '/'],
    ['a list that fails to load goes Home', '/board/g', 'endchan', '/'],
    ['a board id written with escapes is matched as the list has it', '/board/%CE%BB/thread/5', 'lainchan', '/board/%CE%BB'],
  ];
  it.each(cases)('%s', async (_name, from, source, to) => {
    const page = await mountAt(from);
    await page.choose(source);
    expect(page.path()).toBe(to);
  });

  it('replaces the history entry rather than adding one', async () => {
    const page = await mountAt('/board/g/thread/123');
    await page.choose('lainchan');
    expect(page.path()).toBe('/board/g');
    // Back goes to the entry before the thread, not to the thread of the other source.
    await page.back();
    expect(page.path()).toBe('/');
  });

  it('waits for the new list before it moves', async () => {
    const page = await mountAt('/board/g/thread/123');
    page.gate.held = true;
    await page.choose('8kun');
    expect(page.path()).toBe('/board/g/thread/123');
    page.release();
    await act(() => flushPlatform());
    expect(page.path()).toBe('/');
  });

  it('a move within the page while the list loads does not lose the switch; a move elsewhere stands', async () => {
    const page = await mountAt('/board/g/thread/123');
    page.gate.held = true;
    await page.choose('8kun');
    await page.go('/board/g/thread/123?highlight=5');
    await page.go('/board/g/thread/124');
    await page.back();
    page.release();
    await act(() => flushPlatform());
    expect(page.path()).toBe('/');

    const moved = await mountAt('/board/g/thread/123');
    moved.gate.held = true;
    await moved.choose('8kun');
    await moved.go('/bookmarks');
    moved.release();
    await act(() => flushPlatform());
    expect(moved.path()).toBe('/bookmarks');
  });

  it('drops a thread opened just before the switch whose view had not yet loaded', async () => {
    const page = await mountAt('/board/g', {}, { slowThread: true });
    await page.go('/board/g/thread/123');
    expect(page.path()).toBe('/board/g'); // still on screen while the thread view loads
    await page.choose('lainchan');
    await page.threadLoaded();
    await act(() => flushPlatform());
    expect(page.path()).toBe('/board/g');
  });

  it('leaves other pages alone, and the stored source arriving is no switch', async () => {
    const page = await mountAt('/settings');
    await page.choose('8kun');
    expect(page.path()).toBe('/settings');
    const board = await mountAt('/board/v/thread/1', { selectedSource: '8kun' });
    expect(board.path()).toBe('/board/v/thread/1');
  });

  it('turning NSFW off on another source moves a board 4chan lacks Home', async () => {
    const page = await mountAt('/board/v', { selectedSource: '8kun' });
    const { toggleNsfw } = await import('../sidebar/sidebarActions');
    await act(async () => toggleNsfw());
    await act(() => flushPlatform());
    expect(page.settings.getState().selectedSource).toBe('4chan');
    expect(page.path()).toBe('/');
  });
});
