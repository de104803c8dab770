import { act, fireEvent, render, screen, within } from '@testing-library/react';
import type { ComponentType } from 'react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import { proxyBaseUrl } from '../../core/net/proxyEndpoint';
import { settle } from '../../data/testing/httpScript';
import { posterAvatarColor } from './posterAvatarColor';

const NOW = new Date(2024, 5, 15, 12).getTime();
const HOUR = 3_600_000;

async function stores() {
  vi.resetModules();
  const [history, bookmarks, hidden, blocked, views] = await Promise.all([
    import('../../data/library'),
    import('../../data/library'),
    import('../../data/library'),
    import('../../data/library'),
    Promise.all([import('./HistoryView'), import('./BookmarksView'), import('./HiddenPostsView'), import('./BlockedUsersView')]),
  ]);
  await act(() => flushPlatform());
  return {
    history: history.useHistoryStore,
    bookmarks: bookmarks.useBookmarksStore,
    hidden: hidden.useHiddenPostsStore,
    blocked: blocked.useBlockedUsersStore,
    HistoryView: views[0].HistoryView,
    BookmarksView: views[1].BookmarksView,
    HiddenPostsView: views[2].HiddenPostsView,
    BlockedUsersView: views[3].BlockedUsersView,
  };
}

function show(View: ComponentType) {
  render(
    <MemoryRouter>
      <View />
    </MemoryRouter>,
  );
}

const rows = () => screen.queryAllByTestId('list-row');

beforeEach(() => {
  fakePlatform.reset();
  localStorage.clear();
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
});
afterEach(() => vi.unstubAllGlobals());

describe('empty lists', () => {
  it.each([
    ['HistoryView', 'History', 'No history', 'Threads you visit will appear here'],
    ['BookmarksView', 'Bookmarks', 'No bookmarks yet', 'Bookmark posts in threads to save them here'],
    ['HiddenPostsView', 'Hidden Posts', 'No hidden posts', "Right-click a post and select 'Hide Post' to hide it"],
  ] as const)('%s shows its title and empty state, without a clear-all button', async (view, title, empty, description) => {
    const s = await stores();
    show(s[view]);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe(title);
    expect(screen.getByText(empty)).toBeTruthy();
    expect(screen.getByText(description)).toBeTruthy();
    expect(screen.queryByRole('button')).toBeNull();
  });

  it('the blocked-poster page shows the count 0 in the plural and its own empty block', async () => {
    const s = await stores();
    show(s.BlockedUsersView);
    expect(screen.getByText('0 blocked users')).toBeTruthy();
    expect(screen.getByText('No blocked users')).toBeTruthy();
    expect(screen.getByText('On boards that show poster IDs, right-click a post and choose "Block Poster (ID)" to hide every post with that ID.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Unblock All' })).toBeNull();
  });
});

describe('history', () => {
  it('rows: thread link, post count, time, title cut at 80 whole characters; remove and clear', async () => {
    const s = await stores();
    const entry = (threadNo: number, title: string, ago: number) => ({
      id: `g/${threadNo}`, boardId: 'g', threadNo, lastPostNo: threadNo, totalPosts: 42, timestamp: NOW - ago, title, lastReadPostNo: threadNo,
    });
    s.history.setState({
      entries: [entry(1, `${'x'.repeat(78)}\u{1F431}\u{1F431}\u{1F431}`, 3 * HOUR), entry(2, '', 60_000), entry(3, 'short', 0)],
    });
    show(s.HistoryView);
    const [long, untitled, short] = rows();
    expect(long.textContent).toContain('/g/42 posts3h ago');
    expect(within(long).getByRole('link').textContent).toContain(`${'x'.repeat(78)}\u{1F431}…`);
    expect(within(long).getByRole('link').getAttribute('href')).toBe('/board/g/thread/1');
    expect(untitled.querySelectorAll('a > span')).toHaveLength(1);
    expect(long.querySelector('img, [data-testid="list-picture-placeholder"]')).toBeNull();

    fireEvent.click(within(short).getByTitle('Remove'));
    expect(s.history.getState().entries.map((e) => e.threadNo)).toEqual([1, 2]);
    fireEvent.click(screen.getByRole('button', { name: 'Clear All' }));
    expect(s.history.getState().entries).toEqual([]);
    expect(screen.getByText('No history')).toBeTruthy();
  });

  it('encodes the board id in the thread link', async () => {
    const s = await stores();
    s.history.setState({
      entries: [{ id: 'a/b/1', boardId: 'a/b?', threadNo: 1, lastPostNo: 1, totalPosts: 1, timestamp: NOW, title: 't', lastReadPostNo: 1 }],
    });
    show(s.HistoryView);
    expect(within(rows()[0]).getByRole('link').getAttribute('href')).toBe('/board/a%2Fb%3F/thread/1');
  });
});

describe('bookmarks', () => {
  it('rows: the post number, the time, the snippet and the thread link; no clear-all; remove', async () => {
    const s = await stores();
    const bookmark = (postNo: number, ago: number, snippet: string) => ({
      id: `g/${postNo}`, boardId: 'g', threadNo: 100, postNo, timestamp: NOW - ago, postSnippet: snippet,
    });
    s.bookmarks.getState().replaceBookmarks([bookmark(105, 3 * HOUR, 'a reply'), bookmark(106, 10 * 24 * HOUR, '')]);
    show(s.BookmarksView);
    const [recent, old] = rows();
    expect(recent.textContent).toContain('/g/No.1053h ago');
    expect(recent.textContent).toContain('a reply');
    expect(old.textContent).toContain('Jun 5');
    expect(within(recent).getByRole('link').getAttribute('href')).toBe('/board/g/thread/100');
    expect(screen.queryByRole('button', { name: /clear|all/i })).toBeNull();
    fireEvent.click(within(old).getByTitle('Remove bookmark'));
    expect(s.bookmarks.getState().bookmarks.map((b) => b.postNo)).toEqual([105]);
    expect(s.bookmarks.getState().isBookmarked(106, 'g')).toBe(false);
  });

  it('a relayed picture loads through the platform fetch into an object URL, never as the raw address', async () => {
    vi.stubGlobal('URL', Object.assign(class extends URL {}, { createObjectURL: () => 'blob:pic/1', revokeObjectURL: () => {} }));
    fakePlatform.httpHandler = (request) => new Response(request.url.includes('/img/') ? 'img' : null, { status: request.url.includes('/img/') ? 200 : 404 });
    const s = await stores();
    const relayed = `${proxyBaseUrl}/img/8kun/b/1s.jpg`;
    const direct = 'https://i.4cdn.org/g/1s.jpg';
    s.bookmarks.getState().replaceBookmarks([
      { id: 'b/1', boardId: 'b', threadNo: 1, postNo: 1, timestamp: NOW, postSnippet: '', thumbnailUrl: relayed },
      { id: 'g/2', boardId: 'g', threadNo: 1, postNo: 2, timestamp: NOW, postSnippet: '', thumbnailUrl: direct },
      { id: 'g/3', boardId: 'g', threadNo: 1, postNo: 3, timestamp: NOW, postSnippet: '' },
    ]);
    show(s.BookmarksView);
    expect(rows()[0].querySelector('img')).toBeNull();
    await act(() => settle());
    expect(rows().map((r) => r.querySelector('img')?.getAttribute('src') ?? null)).toEqual(['blob:pic/1', direct, null]);
    expect(fakePlatform.requests.map((r) => r.url)).toEqual([relayed]);
  });
});

describe('hidden posts', () => {
  it('rows with an always visible "Unhide"; "Unhide All" empties the list', async () => {
    const s = await stores();
    s.hidden.getState().hidePost('g', 7, 5, 'hidden text');
    s.hidden.getState().hidePost('v', 8, 6, '');
    show(s.HiddenPostsView);
    expect(rows()[1].textContent).toContain('/g/No.7just now');
    expect(rows()[1].textContent).toContain('hidden text');
    expect(within(rows()[1]).getByRole('link').getAttribute('href')).toBe('/board/g/thread/5');
    fireEvent.click(within(rows()[0]).getByRole('button', { name: 'Unhide' }));
    expect(s.hidden.getState().hiddenPosts.map((h) => h.postNo)).toEqual([7]);
    fireEvent.click(screen.getByRole('button', { name: 'Unhide All' }));
    expect(s.hidden.getState().hiddenPosts).toEqual([]);
    expect(screen.getByText('No hidden posts')).toBeTruthy();
  });
});

describe('blocked posters', () => {
  it.each([
    ['abc', 234],
    ['12345678', 276],
  ])('posterAvatarColor(%s) has the hue %d', (id, hue) => {
    expect(posterAvatarColor(id)).toBe(`hsl(${hue}, 50%, 45%)`);
  });

  it('rows: avatar, ID, board, date and reason; the count line; unblock one and all', async () => {
    const s = await stores();
    s.blocked.getState().blockUser('Z', 'v');
    s.blocked.getState().blockUser('abc', 'g', 'spam');
    show(s.BlockedUsersView);
    expect(screen.getByText('2 blocked users')).toBeTruthy();
    const [withReason, single] = rows();
    const date = new Date(NOW).toLocaleDateString(undefined, { day: 'numeric', month: 'numeric', year: 'numeric' });
    expect(withReason.textContent).toContain(`/g/ · ${date} · spam`);
    expect(single.textContent).toContain(`/v/ · ${date}`);
    expect(single.textContent).not.toContain(`${date} ·`);
    const avatar = within(withReason).getByTestId('poster-avatar');
    expect([avatar.textContent, avatar.style.backgroundColor]).toEqual(['ab', 'rgb(57, 69, 172)']);
    expect(within(single).getByTestId('poster-avatar').textContent).toBe('Z');

    fireEvent.click(within(withReason).getByRole('button', { name: 'Unblock' }));
    expect(screen.getByText('1 blocked user')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Unblock All' }));
    expect(s.blocked.getState().blocked).toEqual([]);
    expect(screen.getByText('No blocked users')).toBeTruthy();
  });
});
