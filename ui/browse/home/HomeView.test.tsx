import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';

const SETTINGS = 'driftwell-settings-v1';
const HISTORY = 'driftwell-history-v1';

let boardsStatus = 200;
const boards = [
  { board: 'g', title: 'Technology', ws_board: 1 },
  { board: 'v', title: 'Video Games', ws_board: 1 },
  { board: 'gif', title: 'Adult GIF', ws_board: 0 },
];
const catalogs: Record<string, unknown[]> = {
  g: [{ no: 1 }, { no: 2, tim: 111, ext: '.jpg', filedeleted: 1 }, { no: 3, tim: 222, ext: '.jpg' }],
  v: [{ no: 4, tim: 444, ext: '.gif' }],
  gif: [{ no: 5, tim: 555, ext: '.webm' }],
};

function requests(kind: 'catalog' | 'boards'): string[] {
  return fakePlatform.requests.map((r) => new URL(r.url)).filter((u) => u.pathname.endsWith(`/${kind}.json`)).map((u) => u.pathname.split('/').at(-2)!);
}

async function mount(settings: Record<string, unknown> = {}, history: unknown[] = []) {
  vi.resetModules();
  fakePlatform.seed(SETTINGS, JSON.stringify({ state: { favoriteBoards: ['v', 'v', 'gif', 'nope'], ...settings }, version: 0 }));
  fakePlatform.seed(HISTORY, JSON.stringify({ state: { entries: history }, version: 0 }));
  fakePlatform.httpHandler = (request) => {
    const path = new URL(request.url).pathname;
    if (path.endsWith('/boards.json')) return boardsStatus === 200 ? Response.json({ boards }) : new Response('x', { status: boardsStatus });
    const board = path.split('/').at(-2)!;
    return Response.json([{ page: 1, threads: catalogs[board] ?? [] }]);
  };
  const { HomeView } = await import('./HomeView');
  const { useBoardStore } = await import('../../data/thread');
  render(
    <MemoryRouter>
      <HomeView />
    </MemoryRouter>,
  );
  await act(() => flushPlatform());
  await act(() => flushPlatform());
  return { board: useBoardStore };
}

const cards = (scope: HTMLElement = document.body) => within(scope).queryAllByTestId('board-card').map((c) => c.getAttribute('data-board'));

// The first transform of the view's module graph can take seconds under a full run.
beforeAll(async () => {
  await import('./HomeView');
}, 60_000);

beforeEach(() => {
  fakePlatform.reset();
  boardsStatus = 200;
});

describe('Home', { timeout: 20_000 }, () => {
  it('shows Boards, the favourites once each and the category groups, with previews from each catalog', async () => {
    await mount();
    expect(screen.getByRole('heading', { name: 'Boards' })).toBeTruthy();
    expect(cards(screen.getByRole('region', { name: 'Favorites' }))).toEqual(['v']);
    expect(cards()).toEqual(['v', 'v', 'g']);
    // The first post with a live file gives the picture: no file and a deleted file are passed over.
    const g = document.querySelector('[data-board=g] img');
    expect(g?.getAttribute('src')).toMatch(/\/g\/222s\.jpg$/);
    expect(new Set(requests('catalog'))).toEqual(new Set(['g', 'v']));
  });

  it.each([
    [true, /\/v\/444\.gif$/],
    [false, /\/v\/444s\.jpg$/],
  ])('a GIF preview with autoplay %s shows %s', async (autoplayGifs, src) => {
    await mount({ autoplayGifs });
    expect(document.querySelector('[data-board=v] img')?.getAttribute('src')).toMatch(src);
    expect(within(document.querySelector('[data-board=v]') as HTMLElement).getByTestId('preview-badge').textContent).toBe('GIF');
  });

  it('with text-only mode no catalog is requested and every card shows its letter tile', async () => {
    await mount({ textOnlyMode: true });
    expect(requests('catalog')).toEqual([]);
    expect(document.querySelectorAll('[data-testid=letter-tile]')).toHaveLength(3);
  });

  it('NSFW boards show only while NSFW content is shown, their pictures veiled', async () => {
    await mount({ showNsfw: true });
    expect(cards(screen.getByRole('region', { name: 'Favorites' }))).toEqual(['v', 'gif']);
    const gif = document.querySelector('[data-board=gif]') as HTMLElement;
    expect(within(gif).getAllByText('NSFW').length).toBe(2);
    // Drawn blurred once; the picture itself loads unseen beneath.
    expect(gif.querySelector('[data-testid=blurred-picture]')).not.toBeNull();
    expect(gif.querySelector('img')?.className).toContain('invisible');
  });

  it.each([
    ['a picture', 'g'],
    ['a veiled picture', 'gif'],
  ])('%s that cannot be displayed gives the letter tile with Retry, which loads it again', async (_name, id) => {
    await mount({ showNsfw: true });
    const card = document.querySelector(`[data-board=${id}]`) as HTMLElement;
    const img = card.querySelector('img') as HTMLImageElement;
    const first = img.src;
    fireEvent.error(img);
    fireEvent.click(within(card).getByRole('button', { name: 'Retry' }));
    expect(card.querySelector('img')?.src).not.toBe(first);
    expect(card.querySelector('img')?.src).toContain('dw_retry=1');
  });

  it('the star toggles a favourite without opening the board', async () => {
    await mount();
    const g = document.querySelector('[data-board=g]') as HTMLElement;
    fireEvent.click(within(g).getByRole('button', { name: 'Add /g/ to favorites' }));
    expect(cards(screen.getByRole('region', { name: 'Favorites' }))).toEqual(['v', 'g']);
  });

  it('Retry of a failed board list shows it is under way, and the same failure brings Retry back', async () => {
    boardsStatus = 503;
    await mount();
    const handler = fakePlatform.httpHandler;
    let answer: () => void = () => {};
    fakePlatform.httpHandler = (request) =>
      new URL(request.url).pathname.endsWith('/boards.json') ? new Promise<void>((r) => (answer = r)).then(() => handler(request)) : handler(request);
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await act(() => flushPlatform());
    const busy = screen.getByRole('button', { name: 'Retrying…' }) as HTMLButtonElement;
    expect([busy.disabled, busy.getAttribute('aria-busy')]).toEqual([true, 'true']);
    expect(screen.getByText('Could not load the boards')).toBeTruthy();
    await act(async () => answer());
    await act(() => flushPlatform());
    expect((screen.getByRole('button', { name: 'Retry' }) as HTMLButtonElement).disabled).toBe(false);
    boardsStatus = 200;
  });

  it('a failed board list shows its error with Retry, which loads it', async () => {
    boardsStatus = 503;
    await mount();
    expect(screen.getByText('Could not load the boards')).toBeTruthy();
    // A plain sentence first, the cause on a second line.
    expect(screen.getByText('The server is having trouble. Try again in a moment.')).toBeTruthy();
    expect(screen.getByText('Failed to fetch boards: 503')).toBeTruthy();
    boardsStatus = 200;
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await act(() => flushPlatform());
    expect(screen.queryByText('Could not load the boards')).toBeNull();
    expect(cards()).toContain('g');
  });

  it('continue reading shows the newest history entry, its title or the thread number', async () => {
    await mount({}, [{ id: 'g/9', boardId: 'g', threadNo: 9, lastPostNo: 9, totalPosts: 12, timestamp: 1, thumbnail: '', title: '', lastReadPostNo: 9 }]);
    const card = screen.getByTestId('continue-reading');
    expect(card.textContent).toContain('Thread No.9');
    expect(card.textContent).toContain('/g/ · 12 posts');
    expect(card.getAttribute('href')).toBe('/board/g/thread/9');
  });

  it('a refresh event reloads the list but not the previews', async () => {
    await mount();
    const before = requests('catalog').length;
    window.dispatchEvent(new CustomEvent('driftwell:refresh', { detail: { target: 'global' } }));
    await act(() => flushPlatform());
    expect(requests('boards')).toHaveLength(2);
    expect(requests('catalog')).toHaveLength(before);
  });
});
