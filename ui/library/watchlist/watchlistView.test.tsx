import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import { proxyBaseUrl } from '../../core/net/proxyEndpoint';
import type { WatchlistEntry } from '../../data/library';
import { scriptHttp, settle } from '../../data/testing/httpScript';

const NOW = new Date(2024, 5, 15, 12).getTime();

function watched(threadNo: number, extra: Partial<WatchlistEntry> = {}): WatchlistEntry {
  return {
    id: `g/${threadNo}`,
    boardId: 'g',
    threadNo,
    title: `Thread ${threadNo}`,
    lastSeenReplyCount: 10,
    currentReplyCount: 10,
    addedAt: 0,
    lastCheckedAt: NOW - 5 * 60_000,
    ...extra,
  };
}

async function renderView(threads: WatchlistEntry[]) {
  vi.resetModules();
  const { useWatchlistStore } = await import('../../data/library');
  const { WatchlistView } = await import('./WatchlistView');
  await act(() => flushPlatform());
  useWatchlistStore.setState({ threads });
  render(
    <MemoryRouter initialEntries={['/watchlist']}>
      <Routes>
        <Route path="/watchlist" element={<WatchlistView />} />
        <Route path="/board/:boardId/thread/:threadNo" element={<div data-testid="thread-page" />} />
      </Routes>
    </MemoryRouter>,
  );
  return useWatchlistStore;
}

const rows = () => screen.getAllByTestId('watchlist-row');
const badge = (row: HTMLElement) => within(row).queryByTestId('unread-badge')?.textContent ?? null;

beforeEach(() => {
  fakePlatform.reset();
  localStorage.clear();
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
});

describe('WatchlistView', () => {
  it('with no entries shows only the empty state, and its check asks for nothing', async () => {
    await renderView([]);
    await act(() => settle());
    expect(screen.getByText('No watched threads')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Check for Updates' })).toBeNull();
    expect(fakePlatform.requests).toHaveLength(0);
  });

  it('shows each row in store order with its title, counts, check time, badge and archived mark', async () => {
    await renderView([
      watched(1, { currentReplyCount: 260 }),
      watched(2, { title: '', lastSeenReplyCount: 1, currentReplyCount: 1 }),
      watched(3, { lastSeenReplyCount: 12, currentReplyCount: 9 }),
      watched(4, { archived: true }),
    ]);
    const [unread, untitled, deleted, archived] = rows();
    expect(within(unread).getByText('Thread 1')).toBeTruthy();
    expect(badge(unread)).toBe('250');
    expect(unread.textContent).toContain('/g/260 posts·Checked 5m ago');
    expect(within(untitled).getByText('Thread No.2')).toBeTruthy();
    expect(untitled.textContent).toContain('1 post·');
    expect(badge(untitled)).toBeNull();
    expect(badge(deleted)).toBeNull();
    expect(within(archived).getByText('ARCHIVED')).toBeTruthy();
    expect(within(unread).queryByText('ARCHIVED')).toBeNull();
    expect(within(unread).getByRole('link').getAttribute('href')).toBe('/board/g/thread/1');
  });

  it('opening a row marks it seen; "Stop watching" removes it, the last one turning the page empty', async () => {
    const store = await renderView([watched(1, { currentReplyCount: 14 }), watched(2)]);
    fireEvent.click(within(rows()[0]).getByRole('link'));
    expect(screen.getByTestId('thread-page')).toBeTruthy();
    expect(store.getState().threads[0].lastSeenReplyCount).toBe(14);

    store.setState({ threads: [watched(2)] });
    const again = await renderView(store.getState().threads);
    fireEvent.click(screen.getByTitle('Stop watching'));
    expect(again.getState().threads).toEqual([]);
    expect(screen.getByText('No watched threads')).toBeTruthy();
  });

  it('checks on opening and on every press, and rows follow the answers', async () => {
    const http = scriptHttp();
    await renderView([watched(1), watched(2, { archived: true })]);
    await act(() => settle());
    expect(http.waiting('/thread/').map((r) => r.url.match(/thread\/(\d+)/)![1])).toEqual(['1']);
    await act(() => http.waiting('/thread/1.json')[0].answer({ posts: Array.from({ length: 13 }, (_, i) => ({ no: i + 1 })) }));
    expect(badge(rows()[0])).toBe('3');
    expect(rows()[0].textContent).toContain('Checked just now');

    fireEvent.click(screen.getByRole('button', { name: 'Check for Updates' }));
    fireEvent.click(screen.getByRole('button', { name: 'Check for Updates' }));
    await act(() => settle());
    expect(http.count('/thread/1.json')).toBe(3);
  });

  it('loads a relayed thumbnail through the platform fetch (with the token), and shows a tile until it arrives', async () => {
    let release: () => void = () => {};
    fakePlatform.httpHandler = (request) =>
      request.url.includes('/img/')
        ? new Promise((resolve) => (release = () => resolve(new Response('img', { status: 200 }))))
        : new Response(null, { status: 404 });
    vi.stubGlobal('URL', Object.assign(class extends URL {}, { createObjectURL: () => 'blob:thumb/1', revokeObjectURL: () => {} }));
    const relayed = `${proxyBaseUrl}/img/lainchan/t/1s.png`;
    await renderView([watched(1, { thumbnail: relayed }), watched(2)]);
    expect(screen.getAllByTestId('list-picture-placeholder')).toHaveLength(2);
    await act(() => settle());
    release();
    await act(() => settle());
    const img = rows()[0].querySelector('img')!;
    expect(img.getAttribute('src')).toBe('blob:thumb/1');
    // platformService.fetch is the path that carries the proxy's token.
    expect(fakePlatform.requests.map((r) => r.url)).toContain(relayed);
    vi.unstubAllGlobals();
  });
});
