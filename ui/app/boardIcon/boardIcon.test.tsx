import { act, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes, Link } from 'react-router';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';

type CatalogPost = { no: number; tim?: number; filedeleted?: number };
let catalogs: Record<string, CatalogPost[] | number>;

function catalogRequests(): string[] {
  return fakePlatform.requests
    .map((r) => new URL(r.url))
    .filter((u) => u.pathname.endsWith('/catalog.json'))
    .map((u) => `${u.searchParams.get('mode')}:${u.pathname.split('/').at(-2)}`);
}

async function freshModules() {
  vi.resetModules();
  fakePlatform.httpHandler = (request) => {
    const board = new URL(request.url).pathname.split('/').at(-2) ?? '';
    const answer = catalogs[board] ?? 404;
    if (typeof answer === 'number') return new Response('no', { status: answer });
    return Response.json([{ page: 1, threads: answer }]);
  };
  return {
    ...(await import('./loadBoardIconUrl')),
    ...(await import('./BoardIcon')),
  };
}

beforeEach(() => {
  fakePlatform.reset();
  catalogs = {
    g: [{ no: 1 }, { no: 2, tim: 111, filedeleted: 1 }, { no: 3, tim: 222 }, { no: 4, tim: 333 }],
    b: [{ no: 5, tim: 555 }],
    empty: [{ no: 6 }, { no: 7, tim: 777, filedeleted: 1 }],
  };
});

describe('loadBoardIconUrl', () => {
  it('fetches each board once: loads in flight are shared, found URLs are kept for the run', async () => {
    const { loadBoardIconUrl, boardIconCache } = await freshModules();
    const [a, b] = await Promise.all([loadBoardIconUrl('g', false), loadBoardIconUrl('g', false)]);
    expect(a).toMatch(/\/g\/222s\.jpg$/);
    expect(b).toBe(a);
    expect(await loadBoardIconUrl('g', false)).toBe(a);
    expect(catalogRequests()).toEqual(['appstore:g']);
    expect([...boardIconCache.keys()]).toEqual(['appstore:4chan:g']);

    // Another NSFW mode is another key and another load.
    await loadBoardIconUrl('g', true);
    expect(catalogRequests()).toEqual(['appstore:g', 'minimal:g']);
    expect(boardIconCache.has('standard:4chan:g')).toBe(true);
  });

  it.each([
    ['no post with a live file', 'empty'],
    ['a failed catalog', 'missing'],
  ])('%s gives null, keeps nothing and asks again next time', async (_name, board) => {
    const { loadBoardIconUrl, boardIconCache } = await freshModules();
    expect(await loadBoardIconUrl(board, false)).toBeNull();
    expect(await loadBoardIconUrl(board, false)).toBeNull();
    expect(catalogRequests()).toEqual([`appstore:${board}`, `appstore:${board}`]);
    expect(boardIconCache.size).toBe(0);
  });
});

describe('BoardIcon', () => {
  it('two icons of the same board share one request and show its thumbnail', async () => {
    const { BoardIcon } = await freshModules();
    render(
      <>
        <BoardIcon boardId="g" showNsfw={false} />
        <BoardIcon boardId="g" showNsfw={false} />
      </>,
    );
    await act(() => flushPlatform());
    const images = document.querySelectorAll('img');
    expect([...images].map((i) => i.getAttribute('src')?.replace(/^.*\//, ''))).toEqual(['222s.jpg', '222s.jpg']);
    expect(catalogRequests()).toEqual(['appstore:g']);
  });

  it.each([
    ['blur on, NSFW board', 'b', { ws_board: 0 }, true, true],
    ['blur on, work-safe board', 'g', { ws_board: 1 }, true, false],
    ['blur off, NSFW board', 'b', { ws_board: 0 }, false, false],
  ])('%s: veiled %s', async (_name, boardId, rating, blurNsfw, veiled) => {
    const { BoardIcon } = await freshModules();
    render(<BoardIcon boardId={boardId} board={{ board: boardId, title: boardId, ...rating }} showNsfw blurNsfw={blurNsfw} />);
    await act(() => flushPlatform());
    expect(document.querySelector('img')).not.toBeNull();
    expect(!!screen.queryByTestId('nsfw-veil')).toBe(veiled);
  });

  it('shows the first characters of the id while there is no picture', async () => {
    const { BoardIcon } = await freshModules();
    render(
      <>
        <BoardIcon boardId="empty" showNsfw={false} />
        <BoardIcon boardId="x" showNsfw={false} />
      </>,
    );
    await act(() => flushPlatform());
    expect(screen.getAllByTestId('board-icon').map((e) => e.textContent)).toEqual(['em', 'x']);
  });

  it('an image that fails turns into a retry tile; a retry asks again with dw_retry and opens no board', async () => {
    const { BoardIcon } = await freshModules();
    render(
      <MemoryRouter initialEntries={['/']}>
        <Routes>
          <Route
            path="/"
            element={
              <Link to="/board/g" data-testid="row">
                <BoardIcon boardId="g" showNsfw={false} />
              </Link>
            }
          />
          <Route path="/board/g" element={<div data-testid="board-page" />} />
        </Routes>
      </MemoryRouter>,
    );
    await act(() => flushPlatform());
    fireEvent.error(document.querySelector('img')!);
    const retry = screen.getByTitle('Retry /g/ icon');
    fireEvent.click(retry);
    expect(screen.queryByTestId('board-page')).toBeNull();
    expect(document.querySelector('img')?.getAttribute('src')).toMatch(/222s\.jpg\?dw_retry=1$/);
    expect(catalogRequests()).toEqual(['appstore:g']);
  });

  it('in text-only mode asks for no catalog and shows the letters', async () => {
    const { BoardIcon } = await freshModules();
    const { useSettingsStore } = await import('../../core/settings/settingsStore');
    useSettingsStore.setState({ textOnlyMode: true });
    render(<BoardIcon boardId="g" showNsfw={false} />);
    await act(() => flushPlatform());
    expect(catalogRequests()).toEqual([]);
    expect(document.querySelector('img')).toBeNull();
    expect(screen.getByTestId('board-icon').textContent).toBe('g');
  });
});
